#pragma once
// Simple CPU particles: a system emits from its object's position along the object's +y, within
// a cone, and moves its particles each frame under gravity. Each system has its own seeded
// generator, so a run with the same settings and frame times always comes out the same, and the
// particle store is sized once at Play (no allocation while it runs).
//
// The renderer draws live particles as soft round spots facing the camera.

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;       // seconds since it was emitted
    float lifetime = 1;  // seconds it lives
};

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem)
  public:
    ParticleSystem() { WantCallbacks(kCallbackUpdate); }

    // Settings, read at Play (capacity) and each frame (everything else).
    float emissionRate = 10;  // particles per second while emitting
    int burstCount = 0;       // particles emitted at once when it starts playing
    float lifetime = 1;       // seconds
    float startSpeed = 2;     // world units per second
    float spreadAngle = 25;   // degrees from the emission axis, 0: a straight jet
    float startSize = 0.3f;   // world units across
    float endSize = 0;        // at the end of a particle's life
    Rgba startColor{1, 1, 1, 1};
    Rgba endColor{1, 1, 1, 0};
    Vec3 gravity{0, -4, 0};  // world units per second², added to every particle's velocity
    bool looping = false;    // emit for ever instead of for `duration`
    float duration = 1;      // seconds of emission when not looping
    bool additive = true;    // drawn adding light, else blended over
    bool playOnAwake = false;
    uint32_t seed = 1;  // the generator's start, reset by Play

    void Awake() override {
        if (playOnAwake) Play();
    }
    void Update() override;

    // Starts emitting from the beginning: the burst now, then the rate. Live particles stay.
    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes every live particle (emission goes on if playing).
    void Clear();
    // Moves the simulation on by `seconds`; what Update does with the frame's time.
    void Simulate(float seconds);

    // Emitting, or with particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    int capacity() const { return static_cast<int>(particles_.capacity()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // A particle's size and colour for its age.
    float SizeOf(const Particle& p) const;
    Rgba ColorOf(const Particle& p) const;

  private:
    void Emit(int count);
    float NextUnit();  // uniform in [0, 1)

    std::vector<Particle> particles_;  // live ones, in no particular order
    bool emitting_ = false;
    float elapsed_ = 0;    // since Play
    float emitCarry_ = 0;  // fraction of a particle owed by the rate
    uint64_t rng_ = 0;
};

// An electric arc: a jagged line between two points of the object's local space, made anew every
// frame. `generations` is how many times each segment is halved with its middle jolted aside,
// `chaos` how far a jolt goes as a share of the segment's length. Drawn by the renderer while
// enabled; the same seed and frame give the same arc.
class ElectricArc : public Component {
    ENGINE_COMPONENT(ElectricArc)
  public:
    Vec3 start{0, 0, -1}, end{0, 0, 1};
    int generations = 4;  // 0..8
    float chaos = 0.15f;
    float width = 0.25f;  // world units
    Rgba color{0.55f, 0.85f, 1.0f, 1};
    uint32_t seed = 1;
};

}  // namespace eng
