/*
 * Builds a board character and plays its wobble. Init shows the stars and the stored skin, then
 * makes the summon copy; DoSpawnCharacter afterwards lists the character with the board and moves
 * it to its slot. Enter and exit calls reach the board only once it is spawned. Landing and
 * gaining a star both start the wobble, which is just a flag and a timer that Update plays out.
 */
#include "economy/UICharacterController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "economy/MergeHandler.h"
#include "economy/SummonController.h"
#include "economy/UISlotController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
// Looked up afresh on each call, so callers must cope with null when there is no saver or no board
// yet.
MergeHandler* Board() {
    GameSaver* gs = Registry::Saver();
    return gs ? gs->GetMergeHandler() : nullptr;
}
}  // namespace

void UICharacterController::Init(int starAmount) {
    NowStarAmount = starAmount;
    if (eng::MeshRenderer* body = CharacterMesh.Get()) body->OwnMaterial();
    DoDisplayStars(NowStarAmount);
    DoDisplayCharacter();
    if (eng::GameObject* templ = SummonCharacterTemplate.Get()) {
        eng::GameObject* summon = eng::Engine::Current().scene().Instantiate(templ, gameObject());
        summon->SetLocalPosition({0, 0, 0});
        summon->SetLocalScale(eng::Vec3::One());
        if (auto* controller = summon->GetComponent<SummonController>()) {
            controller->ConnectedUICharacterController = this;
            controller->Init();
            NowSummonCharacterController = controller;
            if (eng::GameObject* fighter = controller->FighterObj()) fighter->SetActive(true);
        }
        summon->SetActive(true);
    }
    if (eng::MeshRenderer* body = CharacterMesh.Get()) {
        // The remainder keeps the sign of the angle, so negative results are shifted into 0 to
        // 360: -30 becomes 330, and 725 becomes 5.
        float z = std::fmod(body->gameObject()->eulerAngles().z, 360.0f);
        originalRotation = z < 0 ? z + 360 : z;
    }
}

void UICharacterController::DoSpawnCharacter() {
    isSpawned = true;
    // Each call adds an entry to the board's list, so this is meant to run once per character.
    if (MergeHandler* board = Board()) board->NowAllUICharactersList.push_back(this);
    DoBackToSlotPosition();
}

void UICharacterController::DoBackToSlotPosition() {
    UISlotController* slot = NowFitSlotController.Get();
    if (!slot) return;
    gameObject()->SetPosition(slot->gameObject()->position());
    DoWobblingAnimation();
}

// Starting again mid-wobble is fine: the angle is worked out from the resting angle and the timer,
// so no tilt builds up.
void UICharacterController::DoWobblingAnimation() {
    isWobbling = true;
    elapsedTime = 0;
}

void UICharacterController::DoMouseEnter() {
    if (!isSpawned) return;
    if (MergeHandler* board = Board()) board->DoMouseEnterMergeTarget(this);
}

void UICharacterController::DoMouseExit() {
    if (!isSpawned) return;
    if (MergeHandler* board = Board()) board->DoMouseExitMergeTarget(this);
}

void UICharacterController::DoUpgradeStar(bool) {
    MergeHandler* board = Board();
    // Without a board the limit falls back to 11. At the limit nothing changes and no wobble
    // plays.
    const int limit = board ? board->LimitStarAmount : 11;
    if (NowStarAmount >= limit) return;
    ++NowStarAmount;
    DoDisplayStars(NowStarAmount);
    DoWobblingAnimation();
}

void UICharacterController::DoDisplayStars(int n) {
    if (eng::TextMesh* label = StarAmountText.Get()) label->text = std::to_string(n);
    MergeHandler* board = Board();
    const auto* materials = board ? &board->NowPlayerStarMaterialsList : nullptr;
    // The label has already changed by now, so a count without a colour still shows its number.
    // Counts start at 1 and the list at 0: three stars use entry 2.
    if (!materials || n < 1 || static_cast<size_t>(n) > materials->size()) {
        eng::Log::Warning("[UICharacterController] no star colour for " + std::to_string(n) +
                          " stars; the character keeps its look");
        return;
    }
    const std::shared_ptr<eng::Material>& material = (*materials)[n - 1];
    if (eng::MeshRenderer* body = CharacterMesh.Get()) body->material = material;
    for (auto& h : SkinMeshsList)
        if (eng::MeshRenderer* mesh = h.Get()) mesh->material = material;
}

void UICharacterController::DoDisplayCharacter() {
    auto* ds = TechHandler::DatastoreHandler();
    const int skin = ds ? ds->GameDatabase().ShopNowChooseItemIndex : 0;
    if (auto* body = CharacterMesh.Get()) body->SetEnabled(skin == 0);
    for (size_t i = 0; i < SkinMeshsList.size(); ++i)
        if (auto* mesh = SkinMeshsList[i].Get())
            mesh->gameObject()->SetActive(skin >= 1 && static_cast<size_t>(skin - 1) == i);
}

// A sine of wobbleInterval half-swings whose strength falls from 1 to 0.25. With the defaults,
// halfway through, the fade is 1 - 0.75 * 0.875 = 0.34 and the sine is -1, so the body leans about
// 8.6 degrees below its resting angle. A whole number of half-swings ends at rest, and a
// rotationTime of 0 goes straight there.
float UICharacterController::WobbleAngle(float elapsed) const {
    const float t = rotationTime > 0 ? std::clamp(elapsed / rotationTime, 0.0f, 1.0f) : 1.0f;
    const float fade = 1 - 0.75f * (1 - std::pow(1 - t, 3.0f));
    return originalRotation +
           wobbleAmount * std::sin(t * static_cast<float>(wobbleInterval) * std::numbers::pi_v<float>) * fade;
}

void UICharacterController::Update() {
    if (!isWobbling) return;
    elapsedTime += static_cast<float>(eng::Engine::Current().time().deltaTime);
    if (eng::MeshRenderer* body = CharacterMesh.Get())
        body->gameObject()->SetEulerAngles({0, 0, WobbleAngle(elapsedTime)});
    // The angle was set just above with the time clamped to its end, so the body is already at its
    // final angle when the wobble stops.
    if (elapsedTime >= rotationTime) {
        isWobbling = false;
        elapsedTime = 0;
    }
}

// Points a copy's handles at its own parts; otherwise it could recolour and turn the template's
// body.
void UICharacterController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(CharacterMesh);
    map.Fix(StarAmountText);
    for (auto& h : SkinMeshsList) map.Fix(h);
}
