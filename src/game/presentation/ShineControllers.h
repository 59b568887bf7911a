#pragma once
// Pulsing transparency for a world picture or a UI label: the alpha climbs to 1 at
// IncreaseSpeed, then falls to 0 at DecreaseSpeed, over and over; the colour itself stays.

#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "shell/BaseGameScript.h"

// One frame of the pulse: the new alpha, and whether it is now rising.
struct ShinePulse {
    static float Step(float alpha, bool& isIncrease, float increaseSpeed, float decreaseSpeed, float dt);
};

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

class TextShineController : public BaseGameScript {
    ENGINE_COMPONENT(TextShineController)
  public:
    TextShineController() { WantCallbacks(eng::kCallbackUpdate | eng::kCallbackStart); }
    float IncreaseSpeed = 5;
    float DecreaseSpeed = 2;
    eng::Handle<eng::Text> text;  // the label on the same object, found at start
    bool isIncrease = false;

    void Start() override { text = GetComponent<eng::Text>(); }
    void Update() override;
    void Step(float dt);
};
