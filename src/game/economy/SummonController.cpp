/*
 * Positions a board character's fighting body and passes the order to leave the board on to it.
 * Separately, a ring's height swings between two limits, with Update passing the frame time to
 * Step. Either part does nothing while its reference is empty.
 */
#include "economy/SummonController.h"

#include "economy/CharacterController.h"
#include "economy/MergeHandler.h"
#include "platform/Engine.h"

eng::GameObject* SummonController::FighterObj() const {
    CharacterController* fighter = ConnectedCharacterController.Get();
    return fighter ? fighter->gameObject() : nullptr;
}

void SummonController::Init() {
    if (eng::GameObject* fighter = FighterObj()) fighter->SetLocalPosition({0, 2, 0});
}

void SummonController::DoSummonCharacter() {
    if (CharacterController* fighter = ConnectedCharacterController.Get()) fighter->DoSummonCharacter();
}

void SummonController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(ConnectedCharacterController);
}

void SummonGlowRingController::Update() {
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

void SummonGlowRingController::Step(float dt) {
    eng::GameObject* ring = GlowRingObj.Get();
    if (!ring) return;
    eng::Vec3 s = ring->localScale();
    // The direction turns one step after a limit is reached. With the default limits and speed,
    // rising from 0.98 with dt 0.1 gives 1.08, and the next step sets 1 and starts the fall.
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
