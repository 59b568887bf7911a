/*
 * Moves the ring's height scale up and down by frame time, turning at each limit.
 */
#include "economy/SummonGlowRingController.h"

#include "engine/Engine.h"

void SummonGlowRingController::Update() {
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

// The limit is tested before the step, so the scale can pass it for one frame: 0.99 + 0.02 gives
// 1.01, and the next frame sets 1 and turns.
void SummonGlowRingController::Step(float dt) {
    eng::GameObject* ring = GlowRingObj.Get();
    if (!ring) return;
    eng::Vec3 s = ring->localScale();
    if (isRise) {
        if (s.y < limitScaleY.y) {
            s.y += shineSpeed * dt;
        } else {
            s.y = limitScaleY.y;
            isRise = false;
        }
    } else {
        if (s.y > limitScaleY.x) {
            s.y -= shineSpeed * dt;
        } else {
            s.y = limitScaleY.x;
            isRise = true;
        }
    }
    ring->SetLocalScale(s);
}

void SummonGlowRingController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(GlowRingObj);
}
