#pragma once
// The breathing glow ring under a summon: its height scale rises and falls between two limits.

#include "engine/Math.h"
#include "engine/Object.h"
#include "shell/BaseGameScript.h"

class SummonGlowRingController : public BaseGameScript {
    ENGINE_COMPONENT(SummonGlowRingController)
  public:
    SummonGlowRingController() { WantCallbacks(eng::kCallbackUpdate); }

    eng::Handle<eng::GameObject> GlowRingObj;
    float shineSpeed = 1;            // height scale per second
    eng::Vec2 limitScaleY{0.5f, 1};  // lowest and highest height scale
    bool isRise = false;

    void Update() override;
    // One frame of `dt` seconds of the breathing.
    void Step(float dt);
    void RemapReferences(const eng::CloneMap& map) override;
};
