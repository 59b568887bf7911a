/*
 * Ages, moves and spawns particles held in one vector whose capacity caps how many can live. Play
 * must come first, since it reserves that room and seeds the generator that Emit draws from.
 * Update then passes the frame time to Simulate, which retires and moves the old particles before
 * emitting new ones, so newcomers stay unmoved until the next step.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Engine.h"

namespace eng {

void ParticleSystem::Play() {
    // Enough room for the live ones, the burst, plus everything the rate can keep alive at once.
    float life = std::max(lifetime, 0.0f);
    // With nothing alive, no burst, rate 10 and lifetime 1 this gives 0 + 0 + 10 + 1 = 11.
    size_t need = particles_.size() + static_cast<size_t>(std::max(burstCount, 0)) +
                  static_cast<size_t>(std::ceil(std::max(emissionRate, 0.0f) * life)) + 1;
    need = std::min<size_t>(need, 100000);
    if (particles_.capacity() < need) particles_.reserve(need);
    // The low bit keeps the state non-zero even for seed 0; xorshift would stay at zero for ever.
    rng_ = (static_cast<uint64_t>(seed) << 1) | 1;
    emitting_ = true;
    elapsed_ = 0;
    emitCarry_ = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop() {
    emitting_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Update() {
    if (!Engine::HasCurrent()) return;
    Simulate(static_cast<float>(Engine::Current().time().deltaTime));
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move, dropping the expired by swapping the last one into their place.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            // `i` stays put so that the particle just swapped in is aged too.
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_) return;
    float emitTime = dt;
    if (!looping) {
        // With duration 1, elapsed 0.9 and dt 0.25, only 0.1 seconds emit.
        emitTime = std::clamp(duration - elapsed_, 0.0f, dt);
    }
    elapsed_ += dt;
    emitCarry_ += std::max(emissionRate, 0.0f) * emitTime;
    int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    Emit(n);
    if (!looping && elapsed_ >= duration) emitting_ = false;
}

void ParticleSystem::Emit(int count) {
    if (count <= 0 || lifetime <= 0) return;
    const GameObject* o = gameObject();
    Vec3 origin = o ? o->position() : Vec3{0, 0, 0};
    Quat turn = o ? o->rotation() : Quat{};
    const float spread = std::clamp(spreadAngle, 0.0f, 180.0f) * std::numbers::pi_v<float> / 180;
    // Stopping at capacity means push_back never reallocates; the surplus is dropped, not owed.
    for (int i = 0; i < count && particles_.size() < particles_.capacity(); ++i) {
        // A direction in the cone around +y, uniform over the cap of the unit sphere.
        float cosMax = std::cos(spread);
        // Equal steps in height cover equal areas of a sphere, hence the uniform draw in the
        // cosine, not the angle.
        float c = 1 - NextUnit() * (1 - cosMax);
        float s = std::sqrt(std::max(0.0f, 1 - c * c));
        float phi = NextUnit() * 2 * std::numbers::pi_v<float>;
        Vec3 dir = turn.Rotate({s * std::cos(phi), c, s * std::sin(phi)});
        particles_.push_back({origin, dir * startSpeed, 0, lifetime});
    }
}

float ParticleSystem::NextUnit() {
    // xorshift64*: small, fast and plenty for scattering sparks.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 2685821657736338717ull;
    // 24 bits fit a float exactly, so the result cannot round up to 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 24);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    return Lerp(startSize, endSize, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

Rgba ParticleSystem::ColorOf(const Particle& p) const {
    return Lerp(startColor, endColor, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

}  // namespace eng
