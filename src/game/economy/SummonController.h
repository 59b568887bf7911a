#pragma once
// The summon template inside a board character: it holds the character's fighting body, and the
// breathing glow ring under a summon.

#include "platform/Math.h"
#include "platform/Object.h"
#include "shell/BaseGameScript.h"

class UICharacterController;
class CharacterController;

class SummonController : public BaseGameScript {
    ENGINE_COMPONENT(SummonController)
  public:
    eng::Handle<UICharacterController> ConnectedUICharacterController;
    eng::Handle<CharacterController> ConnectedCharacterController;  // the fighting character

    // Puts the fighting character just above the board character.
    void Init() override;
    // Lets the fighting character go into the level, off the board.
    void DoSummonCharacter();
    eng::GameObject* FighterObj() const;
    void DoDisplayNowStars(int) {}
    void RemapReferences(const eng::CloneMap& map) override;
};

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
