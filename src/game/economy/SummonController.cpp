/*
 * Lifts the fighting body two units in local space and passes the summon request on to it.
 */
#include "economy/SummonController.h"

#include "economy/CharacterController.h"
#include "economy/MergeHandler.h"
#include "engine/Engine.h"

eng::GameObject* SummonController::FighterObj() const {
    CharacterController* fighter = ConnectedCharacterController.Get();
    return fighter ? fighter->gameObject() : nullptr;
}

void SummonController::Init() {
    if (eng::GameObject* fighter = FighterObj()) fighter->SetLocalPosition({0, 2, 0});
}

void SummonController::DoSummonCharacter() {
    if (CharacterController* fighter = ConnectedCharacterController.Get()) fighter->DoSummonCharacter();
}

// Until this runs, a copy's handle may still name the template's fighter, and summoning would act
// on that one.
void SummonController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(ConnectedCharacterController);
}
