#pragma once
// Pulsing transparency for a world picture: the alpha climbs to 1 at IncreaseSpeed, then falls to 0 at
// DecreaseSpeed, over and over; the colour itself stays.

#include "engine/Object.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class SpriteShineController : public BaseGameScript {
    ENGINE_COMPONENT(SpriteShineController)
  public:
    SpriteShineController() { WantCallbacks(eng::kCallbackUpdate); }
    float IncreaseSpeed = 5;
    float DecreaseSpeed = 2;
    eng::Handle<eng::SpriteRenderer> sprite;
    bool isIncrease = false;

    void Update() override;
    void Step(float dt);
    void RemapReferences(const eng::CloneMap& map) override { map.Fix(sprite); }
};
