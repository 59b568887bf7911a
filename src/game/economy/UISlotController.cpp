/*
 * Turns the finger's trigger contacts into one enter and one exit per visit, with IsEnterMouse as
 * the guard. An enter goes to the standing character, or to the board when the slot is empty, and
 * then either asks for the gift's reward or skips the current gift and clicks the board. An exit
 * tells the board and then the character.
 */
#include "economy/UISlotController.h"

#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/UICharacterController.h"
#include "economy/UIGiftController.h"
#include "engine/Physics.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace {
bool IsFinger(const eng::Collider* other) {
    return other && other->gameObject() && other->gameObject()->tag() == "Mouse";
}
}  // namespace

void UISlotController::Init() {
    if (eng::MeshRenderer* cube = SlotCubeMesh.Get()) {
        // The colour must be read before the cube is first turned green, or DoTurnBackColor would
        // have the wrong colour to restore.
        OriginalCubeColor = cube->OwnMaterial().color;
        if (IsHideCube) cube->gameObject()->SetActive(false);
    }
}

void UISlotController::DoTurnGreenColor() {
    if (eng::MeshRenderer* cube = SlotCubeMesh.Get()) cube->OwnMaterial().color = {0, 1, 0, 1};
}

void UISlotController::DoTurnBackColor() {
    if (eng::MeshRenderer* cube = SlotCubeMesh.Get()) cube->OwnMaterial().color = OriginalCubeColor;
}

void UISlotController::DoMouseEnter() {
    IsEnterMouse = true;
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    AdHandler* ads = gs ? gs->GetAdHandler() : nullptr;
    UICharacterController* c = NowFitUICharacterController.Get();
    // A destroyed character counts as none, so its slot is treated as empty.
    if (c && c->gameObject()->IsDestroyed()) c = nullptr;
    if (!c) {
        if (board) board->DoMouseEnterEmptySlot(this);
    } else {
        c->DoMouseEnter();
    }
    // A gift on this slot ends the press here: it is not skipped and the board gets no click.
    if (NowFitUIGiftController.Get()) {
        if (ads) ads->DoSendPlayerGiftReward();
        return;
    }
    if (ads) ads->DoSkipNowUIGift();
    if (board) board->DoClickUICharacter();
}

void UISlotController::DoMouseExit() {
    IsEnterMouse = false;
    GameSaver* gs = Registry::Saver();
    if (MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr) board->DoMouseExitSlot(this);
    if (UICharacterController* c = NowFitUICharacterController.Get()) c->DoMouseExit();
}

void UISlotController::OnTriggerEnter(eng::Collider* other) {
    if (IsFinger(other) && !IsEnterMouse) DoMouseEnter();
}

// Catches a finger that is inside while the flag is still false; the flag then keeps the enter
// from repeating for as long as the finger stays.
void UISlotController::OnTriggerStay(eng::Collider* other) {
    if (IsFinger(other) && !IsEnterMouse) DoMouseEnter();
}

void UISlotController::OnTriggerExit(eng::Collider* other) {
    if (IsFinger(other) && IsEnterMouse) DoMouseExit();
}

void UISlotController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(BackgroundSelectedObj);
    map.Fix(CooldownImage);
    map.Fix(SlotCubeMesh);
}
