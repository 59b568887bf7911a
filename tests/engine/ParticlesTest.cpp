/*
 * Drives particle systems through engine frames and checks emission, expiry, motion, looks and
 * repeatability. Each test takes a silent system from MakeSystem, sets its fields and then calls
 * Play, which emits the burst at once and sizes the store. Running frames afterwards emits at the
 * rate, ages the particles and removes expired ones. Emitting and playing are separate states: a
 * system that no longer emits still plays while particles live.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TestSupport.h"
#include "engine/Particles.h"

namespace {

using eng::ParticleSystem;

class ParticlesTest : public test::EngineTest {
  protected:
    // With no rate and no burst the system emits nothing, so a test turns on just the source it
    // measures.
    ParticleSystem* MakeSystem(eng::Vec3 at = {0, 0, 0}) {
        eng::GameObject* o = scene().CreateObject("Sparks");
        o->SetPosition(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->emissionRate = 0;
        ps->burstCount = 0;
        ps->lifetime = 1;
        ps->duration = 1;
        return ps;
    }
};

TEST_F(ParticlesTest, BurstEmitsItsCountAtPlayFromTheObject) {
    ParticleSystem* ps = MakeSystem({1, 2, 3});
    ps->burstCount = 25;
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 25);
    for (const eng::Particle& p : ps->particles()) {
        EXPECT_FLOAT_EQ(p.position.x, 1);
        EXPECT_FLOAT_EQ(p.position.y, 2);
        EXPECT_FLOAT_EQ(p.position.z, 3);
    }
    // Playing again adds another burst to the live ones.
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 50);
}

TEST_F(ParticlesTest, RateEmitsOverTheDurationThenStops) {
    ParticleSystem* ps = MakeSystem();
    ps->emissionRate = 30;
    // Longer than the time until the last count, so nothing expires and the count equals what was
    // emitted: 30 x 0.5 = 15, then 30 once the one-second duration is over.
    ps->lifetime = 5;
    ps->duration = 1;
    ps->Play();
    RunSeconds(0.5);
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    RunSeconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 30, 1);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // the emitted ones are still alive
    // Read after emission ended; the loop's three seconds below also run this system, and its
    // store must keep its size.
    int capacity = ps->capacity();
    // A looping one goes on; its store never grows past what Play sized.
    ParticleSystem* loop = MakeSystem();
    loop->emissionRate = 60;
    loop->lifetime = 0.5f;
    loop->looping = true;
    loop->Play();
    int loopCapacity = loop->capacity();
    RunSeconds(3);
    EXPECT_TRUE(loop->isEmitting());
    // Births and deaths balance at rate times lifetime, 60 x 0.5 = 30, however long it loops.
    EXPECT_NEAR(loop->particleCount(), 30, 2);
    EXPECT_EQ(loop->capacity(), loopCapacity);
    EXPECT_EQ(ps->capacity(), capacity);
}

TEST_F(ParticlesTest, ParticlesExpireAtTheirLifetime) {
    ParticleSystem* ps = MakeSystem();
    ps->burstCount = 10;
    ps->lifetime = 0.5f;
    // Emission ends well before the particles do, so at 0.6 seconds neither keeps the system
    // playing.
    ps->duration = 0.1f;
    ps->Play();
    RunSeconds(0.4);
    EXPECT_EQ(ps->particleCount(), 10);
    RunSeconds(0.2);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticlesTest, StopLetsLiveParticlesFinishAndClearRemovesThem) {
    ParticleSystem* ps = MakeSystem();
    ps->emissionRate = 60;
    ps->looping = true;
    ps->lifetime = 0.6f;
    ps->Play();
    RunSeconds(0.5);
    int live = ps->particleCount();
    // Nothing has expired yet at 0.5 seconds with a lifetime of 0.6, so this is all that was
    // emitted, 60 x 0.5.
    EXPECT_NEAR(live, 30, 1);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    // At 0.75 seconds the particles born in the first 0.15 are past their lifetime, about 9 of the
    // 30.
    RunSeconds(0.25);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), live);  // the oldest are gone, no new ones came
    RunSeconds(1);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    RunSeconds(0.5);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    // Clear removes the particles but does not stop emission, unlike Stop, which does the reverse.
    EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticlesTest, SpeedSpreadAndGravityShapeTheMotion) {
    ParticleSystem* ps = MakeSystem();
    ps->burstCount = 200;
    ps->startSpeed = 4;
    ps->spreadAngle = 30;
    ps->gravity = {0, -10, 0};
    ps->lifetime = 10;
    ps->Play();
    // Height over speed is the cosine of the tilt from +y, so staying within 30 degrees means at
    // least about 0.866. This has to be read before any frame runs, as gravity then bends the
    // velocities.
    const float cosMax = std::cos(30 * std::numbers::pi_v<float> / 180);
    bool anyTilted = false;
    for (const eng::Particle& p : ps->particles()) {
        float speed = eng::Length(p.velocity);
        EXPECT_NEAR(speed, 4, 1e-4f);
        EXPECT_GE(p.velocity.y / speed, cosMax - 1e-4f);  // inside the cone about +y
        anyTilted |= p.velocity.y / speed < 0.99f;
    }
    // Without this, a system that ignored the spread and shot straight up would pass the cone
    // check.
    EXPECT_TRUE(anyTilted);
    float vy = ps->particles()[0].velocity.y;
    Frames(30);  // half a second
    // Gravity of -10 over half a second takes 5 off. The lifetime of 10 keeps the first entry the
    // same particle.
    EXPECT_NEAR(ps->particles()[0].velocity.y, vy - 5, 1e-3f);
    // Turning the object turns the jet.
    ParticleSystem* sideways = MakeSystem();
    sideways->gameObject()->SetEulerAngles({0, 0, -90});
    sideways->burstCount = 20;
    sideways->spreadAngle = 0;
    sideways->startSpeed = 1;
    sideways->Play();
    eng::Vec3 v = sideways->particles()[0].velocity;
    // The turn takes the jet from +y onto the x axis; the absolute value accepts either direction
    // along it.
    EXPECT_NEAR(std::abs(v.x), 1, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
}

TEST_F(ParticlesTest, SizeAndColourFollowAge) {
    ParticleSystem* ps = MakeSystem();
    ps->burstCount = 1;
    ps->lifetime = 1;
    ps->startSize = 2;
    ps->endSize = 0;
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = {0, 0, 1, 0};
    ps->Play();
    // A quarter of the lifetime, so each value is a quarter of the way from start to end: size 2
    // to 1.5, red 1 to 0.75, blue 0 to 0.25.
    RunSeconds(0.25);
    const eng::Particle& p = ps->particles()[0];
    EXPECT_NEAR(ps->SizeOf(p), 1.5f, 0.01f);
    EXPECT_NEAR(ps->ColorOf(p).r, 0.75f, 0.01f);
    EXPECT_NEAR(ps->ColorOf(p).b, 0.25f, 0.01f);
    EXPECT_NEAR(ps->ColorOf(p).a, 0.75f, 0.01f);
}

TEST_F(ParticlesTest, SameSeedSameParticlesOtherSeedOthers) {
    auto run = [&](uint32_t seed) {
        ParticleSystem* ps = MakeSystem();
        ps->seed = seed;
        ps->burstCount = 5;
        ps->emissionRate = 40;
        ps->spreadAngle = 60;
        ps->looping = true;
        ps->Play();
        Frames(20);
        // A copy, because the system and its particles are destroyed before the lambda returns.
        std::vector<eng::Particle> out = ps->particles();
        scene().Destroy(ps->gameObject());
        scene().FlushDestroyed();
        return out;
    };
    std::vector<eng::Particle> a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    // Guards against comparing next to nothing: 5 from the burst and about 13 from 20 frames at 40
    // a second are expected.
    ASSERT_GT(a.size(), 10u);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared exactly, without tolerance, since the same seed and the same frames must repeat
        // every step.
        EXPECT_EQ(a[i].position.x, b[i].position.x);
        EXPECT_EQ(a[i].position.y, b[i].position.y);
        EXPECT_EQ(a[i].velocity.z, b[i].velocity.z);
        EXPECT_EQ(a[i].age, b[i].age);
        // Only a and b are known to be equally long, so the index is checked before c is read; one
        // differing particle is enough.
        differs |= i < c.size() && a[i].velocity.x != c[i].velocity.x;
    }
    EXPECT_TRUE(differs);
}

}  // namespace
