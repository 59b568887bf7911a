#pragma once
// Pulsing transparency for a UI label: the alpha climbs to 1 at IncreaseSpeed, then falls to 0 at
// DecreaseSpeed, over and over; the colour itself stays.

#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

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
