/*
 * Puts a copy of the board's character template on the pad's slot, unless a live character already
 * stands there. The slot, the copy and the pad are linked before the copy is initialised and
 * spawned, because spawning moves it to the slot it is linked to.
 */
#include "economy/PredebutController.h"

#include "economy/MergeHandler.h"
#include "economy/UICharacterController.h"
#include "economy/UISlotController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

void PredebutController::DoSpawnNewCharacter() {
    UISlotController* slot = ConnectedSlotController.Get();
    if (!slot) return;
    UICharacterController* standing = slot->NowFitUICharacterController.Get();
    // A character already destroyed but still reached through the handle does not hold the slot.
    if (standing && !standing->gameObject()->IsDestroyed()) return;
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    eng::GameObject* templ = board ? board->UICharacterTemplate.Get() : nullptr;
    if (!templ) {
        eng::Log::Warning("[PredebutController] no board character template; nothing summoned");
        return;
    }
    eng::GameObject* parent = MergeHandler::LevelTargets();
    // Without level targets the copy hangs under the pad itself, so it still has a parent.
    if (!parent) parent = gameObject();
    eng::GameObject* obj = eng::Engine::Current().scene().Instantiate(templ, parent);
    obj->SetLocalPosition({0, 0, 0});
    obj->SetLocalScale(eng::Vec3::One());
    auto* character = obj->GetComponent<UICharacterController>();
    if (!character) {
        eng::Log::Warning("[PredebutController] the board character template has no character script");
        eng::Engine::Current().scene().Destroy(obj);
        return;
    }
    // Must come before DoSpawnCharacter, which without a slot would neither move the character nor
    // start its wobble.
    character->NowFitSlotController = slot;
    slot->NowFitUICharacterController = character;
    NowUICharacterController = character;
    character->Init(StartStarAmount);
    character->DoSpawnCharacter();
}
