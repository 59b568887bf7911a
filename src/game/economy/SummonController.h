#pragma once
// The summon template inside a board character: it holds the character's fighting body.

#include "engine/Math.h"
#include "engine/Object.h"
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
