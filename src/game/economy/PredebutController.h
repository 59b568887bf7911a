#pragma once
// The stored form of a board character, and the summoning pad that turns one into a character on
// its slot.

#include "engine/Object.h"
#include "shell/BaseGameScript.h"

class UISlotController;
class UICharacterController;

struct PredebutContent {
    int startStarAmount = 1;
    int slotIndex = 0;
};

class PredebutController : public BaseGameScript {
    ENGINE_COMPONENT(PredebutController)
  public:
    int StartStarAmount = 1;
    eng::Handle<UISlotController> ConnectedSlotController;
    eng::Handle<UICharacterController> NowUICharacterController;

    void Init() override { DoSpawnNewCharacter(); }
    // A character on the pad's slot, unless the slot is missing or already taken.
    void DoSpawnNewCharacter();
};
