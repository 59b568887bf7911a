#pragma once
// One place on the merge board. The finger's trigger entering it starts a drag of the character
// standing there, or marks it as the empty place a dragged character may be dropped on.

#include "engine/Object.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class UICharacterController;
class UIGiftController;

class UISlotController : public BaseGameScript {
    ENGINE_COMPONENT(UISlotController)
  public:
    UISlotController() { WantCallbacks(eng::kCallbackTrigger); }

    bool IsEnterMouse = false;
    bool IsHideCube = false;  // hide the slot's cube at start
    eng::Handle<UICharacterController> NowFitUICharacterController;
    eng::Handle<eng::GameObject> BackgroundSelectedObj;
    eng::Handle<eng::GameObject> CooldownImage;
    eng::Handle<eng::MeshRenderer> SlotCubeMesh;
    eng::Rgba OriginalCubeColor{1, 1, 1, 1};
    eng::Handle<UIGiftController> NowFitUIGiftController;

    void Init() override;
    void DoTurnGreenColor();
    void DoTurnBackColor();
    void DoMouseEnter();
    void DoMouseExit();

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerStay(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    void RemapReferences(const eng::CloneMap& map) override;
};
