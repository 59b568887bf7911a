#include "puzzle/BatteryBaseController.h"

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LightController.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/PuzzleKit.h"
#include "puzzle/PuzzleViews.h"
#include "puzzle/ShakeAside.h"
#include "rules/BoardModel.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "utilities/Vesk2Library.h"

namespace {

using puzzle::Haptic;
using puzzle::Levels;
using puzzle::PlaySfx;
using puzzle::Tweens;

void Show(const eng::Handle<eng::GameObject>& obj, bool on) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(on);
}

void Show(const eng::Handle<eng::MeshRenderer>& mesh, bool on) {
    if (eng::MeshRenderer* m = mesh.Get()) m->SetEnabled(on);
}

void Play(const eng::Handle<eng::ParticleSystem>& particle) {
    if (eng::ParticleSystem* p = particle.Get()) p->Play();
}

void SetMaterial(const eng::Handle<eng::MeshRenderer>& mesh, const std::shared_ptr<eng::Material>& material) {
    if (eng::MeshRenderer* m = mesh.Get()) m->material = material;
}

// Turns a pivot about one of its local axes (0 x, 1 y, 2 z), keeping the other two angles.
void RotateAbout(eng::GameObject* node, int axis, float degrees, float seconds, eng::Ease ease) {
    if (!node) return;
    eng::Vec3 to = node->localEulerAngles();
    (axis == 0 ? to.x : axis == 1 ? to.y : to.z) = degrees;
    Tweens().Cancel(node);
    Tweens().RotateLocal(node, to, seconds).SetEase(ease);
}

PlayerManager* Player() {
    GameSaver* gs = Registry::Saver();
    PlayerSaver* ps = gs ? gs->GetPlayerSaver() : nullptr;
    return ps ? ps->GetPlayerManager() : nullptr;
}

bool IsMouse(const eng::Collider* other) {
    return other && other->gameObject() && other->gameObject()->tag() == "Mouse";
}
}  // namespace

void BatteryBaseController::Init() {
    originalPosition = gameObject()->position();
    if (eng::GameObject* mesh = BatteryBaseMeshObj.Get()) originalBaseMeshScale = mesh->localScale();
    Show(LightBaseObj, false);
    if (eng::BoxCollider* collider = BatteryBaseCollider.Get()) collider->SetEnabled(false);
    BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    Show(CoverObj, group && group->HasCover);
    DoChangeBaseType(0);
    BaseGameScript::Init();
}

void BatteryBaseController::DoChangeWallType(int typeIndex) {
    if (typeIndex < 0 || typeIndex > 2) return;
    const bool first = typeIndex == 2, last = typeIndex == 0;
    Show(WallBottomMesh, true);
    Show(WallRightMesh, first);
    Show(WallLeftMesh, last);
    Show(WallPlusMesh, true);
    Show(WallMinusMesh, true);
    Show(WoodenWallTopObj, last);
    Show(WoodenWallBottomObj, first);
    Show(LightBaseObj, last);
    if (!last) return;

    // The lamps stand evenly spaced across the 10-unit-wide holder, one per base of the group.
    // A base that already has its lamps keeps them rather than getting a second row.
    eng::GameObject* holder = LightBaseObj.Get();
    eng::GameObject* lampTemplate = LightTemplate.Get();
    if (!holder || !lampTemplate || !LightsList.empty()) return;
    LevelSaver* ls = Levels();
    int count = ls ? ls->NowLevelContentRef().groupsSize : 0;
    if (count <= 0)
        if (BatteryGroupController* group = NowConnectedBatteryGroupController.Get())
            count = static_cast<int>(group->batteryBaseControllersList.size());
    eng::Scene& scene = eng::Engine::Current().scene();
    for (int i = 1; i <= count; ++i) {
        eng::GameObject* lampObj = scene.Instantiate(lampTemplate, holder);
        lampObj->SetLocalPosition(
            {10.0f / static_cast<float>(count + 1) * static_cast<float>(i), 0.35f, 2.5f});
        LightController* lamp = lampObj->GetComponent<LightController>();
        if (!lamp) continue;
        LightsList.push_back(lamp);
        lamp->Init();
    }
}

void BatteryBaseController::DoChangeBaseType(int typeIndex) {
    LevelSaver* ls = Levels();
    if (!ls) return;
    const std::shared_ptr<eng::Material>& material =
        typeIndex == 1 ? ls->BaseGoldenWallMaterial : ls->BaseWallMaterial;
    if (!material) return;  // a scene without the material keeps the walls as they are
    for (const auto* wall : {&WallBottomMesh, &WallMinusMesh, &WallPlusMesh, &WallRightMesh, &WallLeftMesh})
        SetMaterial(*wall, material);
    SetMaterial(LightCubeMesh, material);
    for (const auto& mesh : CoverMeshsList) SetMaterial(mesh, material);
}

void BatteryBaseController::DoSetNowConnectedBattery(BatteryController* battery) {
    BatteryController* current = NowConnectedBatteryController.Get();
    if (battery && battery != current) {
        const BatteryBaseController* from = battery->NowConnectedBatteryBaseController.Get();
        if (from && from != this) DoBowFlightAnimation(battery, from);
        NowConnectedBatteryController = battery;
        battery->NowConnectedBatteryBaseController = this;
        battery->gameObject()->SetParent(gameObject(), true);
    } else if (!battery && current) {
        NowConnectedBatteryController.Reset();
        if (current->NowConnectedBatteryBaseController.Get() == this)
            current->NowConnectedBatteryBaseController.Reset();
    }
}

void BatteryBaseController::DoBowFlightAnimation(BatteryController* battery,
                                                 const BatteryBaseController* from) {
    // The exchange flies both batteries along straight lines over the same stretch of board, in
    // opposite directions, so they would meet halfway. The one heading up the board (further
    // along z, or along x on the same row) bows up and the other dips; an arch over the flight's
    // own time, so it starts and ends where the straight flight does.
    eng::GameObject* mesh = battery->BatteryMeshObj.Get();
    if (!mesh) return;
    const eng::Vec3 to = gameObject()->position(), at = from->gameObject()->position();
    const bool upTheBoard = std::abs(to.z - at.z) > 1e-3f ? to.z > at.z : to.x > at.x;
    const float bow = upTheBoard ? kFlightBow : -kFlightBow;
    eng::Handle<eng::GameObject> meshH = mesh;
    eng::Handle<BatteryController> batteryH = battery;
    const eng::Vec3 rest = battery->MeshRestPosition();
    Tweens().Cancel(mesh);
    Tweens().Value(
        mesh, 0.0f, 1.0f, PlayerManager::kExchangeFlightSeconds, [meshH, batteryH, rest, bow](float t) {
            eng::GameObject* m = meshH.Get();
            BatteryController* b = batteryH.Get();
            if (!m || !b) return;
            // Straight up in the world, whichever way the battery is turned.
            const eng::Vec3 up =
                b->gameObject()->rotation().Inverse().Rotate({0, bow * std::sin(3.14159265f * t), 0});
            m->SetLocalPosition(t >= 1 ? rest : rest + up);
        });
}

void BatteryBaseController::DoChooseBattery() {
    if (eng::Animator* animator = BatteryBaseAnimator.Get()) animator->SetInteger(kAnimationStatus, 0);
    StopRoutine(kConnectRoutine);
    StopRoutine(kFitRoutine);
    SetRingAlpha(kRingChosen);
    BatteryController* battery = NowConnectedBatteryController.Get();
    if (!battery) return;
    eng::GameObject* obj = battery->gameObject();
    Tweens().Cancel(obj);
    Tweens().MoveLocal(obj, {2, 0, 0}, 0.5f).SetEase(eng::Ease::OutElastic);
    Tweens().RotateLocal(obj, {0, 0, 20}, 0.4f).SetEase(eng::Ease::OutElastic);
    Haptic(eng::HapticType::LightImpact);
    PlaySfx(PuzzleSounds::Sfx::PopOutBattery, 0.15);
}

void BatteryBaseController::DoConnectBattery() {
    if (eng::Animator* animator = BatteryBaseAnimator.Get()) animator->SetInteger(kAnimationStatus, 0);
    StopRoutine(kConnectRoutine);
    StopRoutine(kFitRoutine);
    SetRingAlpha(kRingIdle);
    if (BatteryGroupController* group = NowConnectedBatteryGroupController.Get())
        group->DoCheckBatteriesPairs();
    StartRoutine(kConnectRoutine, ConnectRoutine());
}

eng::Routine BatteryBaseController::ConnectRoutine() {
    if (!NowConnectedBatteryController) {
        DoFitBattery();
        co_return;
    }
    co_await eng::WaitForSeconds(0.1f);
    DoMoveOverBaseAnimation();
    co_await eng::WaitForSeconds(0.3f);
    DoPlaceBatteryAnimation();
    co_await eng::WaitForSeconds(0.6f);
    DoFitBattery();
}

void BatteryBaseController::DoFitBattery() {
    StopRoutine(kConnectRoutine);
    StopRoutine(kFitRoutine);
    SetRingAlpha(kRingIdle);
    if (BatteryGroupController* group = NowConnectedBatteryGroupController.Get())
        group->DoCheckBatteriesPairs();
    StartRoutine(kFitRoutine, FitRoutine());
}

eng::Routine BatteryBaseController::FitRoutine() {
    if (NowConnectedBatteryController) {
        DoPutInBatteryAnimation();
        co_await eng::WaitForSeconds(0.15f);
        DoShakeBaseAnimation();
        co_await eng::WaitForSeconds(0.3f);
        DoPopBaseAnimation();
        DoShineBatteryAnimation();
        co_await eng::WaitForSeconds(0.5f);
        if (BatteryController* battery = NowConnectedBatteryController.Get()) battery->DoMoveBackToBase();
    }
    BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    if (group && group->IsFitted) {
        group->DoFullyFittedBattery();
        co_return;
    }
    if (eng::BoxCollider* collider = BatteryBaseCollider.Get()) collider->SetEnabled(true);
    // A base that finishes early (one an exchange left empty, or one put back just before its
    // group's exchange) must not free the group while another of its bases is still landing: that
    // base takes no touch until it has, and the group would read as free to choose from.
    if (group && !group->HasBaseLanding()) group->IsChanging = false;
}

void BatteryBaseController::DoCloseCover() {
    if (IsCoverClosed) return;
    // The lock holds from now on; the lid only starts to move a second later.
    IsCoverClosed = true;
    StopRoutine(kOpenCoverRoutine);
    StopRoutine(kCloseCoverRoutine);
    StartRoutine(kCloseCoverRoutine, CloseCoverRoutine());
}

eng::Routine BatteryBaseController::CloseCoverRoutine() {
    co_await eng::WaitForSeconds(1.0f);
    RotateAbout(GearRotateNodeObj.Get(), 0, 90, 1.5f, eng::Ease::InOutSine);
    RotateAbout(CoverRotateNodeObj.Get(), 2, 0, 1.5f, eng::Ease::InOutSine);
    co_await eng::WaitForSeconds(1.5f);
    PlaySfx(PuzzleSounds::Sfx::CoverClose, 0.2);
}

void BatteryBaseController::DoOpenCover() {
    if (!IsCoverClosed) return;
    IsCoverClosed = false;
    StopRoutine(kOpenCoverRoutine);
    StopRoutine(kCloseCoverRoutine);
    StartRoutine(kOpenCoverRoutine, OpenCoverRoutine());
}

eng::Routine BatteryBaseController::OpenCoverRoutine() {
    co_await eng::WaitForSeconds(1.0f);
    PlaySfx(PuzzleSounds::Sfx::CoverOpen, 0.2);
    RotateAbout(GearRotateNodeObj.Get(), 0, 0, 1.0f, eng::Ease::OutElastic);
    RotateAbout(CoverRotateNodeObj.Get(), 2, 80, 1.0f, eng::Ease::OutElastic);
    co_await eng::WaitForSeconds(1.0f);
}

void BatteryBaseController::DoMoveOverBaseAnimation() {
    BatteryController* battery = NowConnectedBatteryController.Get();
    if (!battery) return;
    eng::GameObject* obj = battery->gameObject();
    Tweens().Cancel(obj);
    Tweens().MoveLocal(obj, {3, 10, 0}, 0.3f).SetEase(eng::Ease::InOutSine);
    Tweens().RotateLocal(obj, {0, 0, 60}, 0.3f).SetEase(eng::Ease::InOutSine);
}

void BatteryBaseController::DoPlaceBatteryAnimation() {
    BatteryController* battery = NowConnectedBatteryController.Get();
    if (!battery) return;
    eng::GameObject* obj = battery->gameObject();
    Tweens().Cancel(obj);
    Tweens().MoveLocal(obj, {2, 0, 0}, 0.5f).SetEase(eng::Ease::OutSine);
    Tweens().RotateLocal(obj, {0, 0, 20}, 0.6f).SetEase(eng::Ease::InSine);
}

void BatteryBaseController::DoPutInBatteryAnimation() {
    if (eng::Animator* animator = BatteryBaseAnimator.Get()) animator->SetInteger(kAnimationStatus, 1);
    BatteryController* battery = NowConnectedBatteryController.Get();
    if (!battery) return;
    eng::GameObject* obj = battery->gameObject();
    Tweens().Cancel(obj);
    Tweens().MoveLocal(obj, {0, 0, 0}, 0.25f).SetEase(eng::Ease::InCubic);
    Tweens().RotateLocal(obj, {0, 0, 0}, 0.25f).SetEase(eng::Ease::InCubic);
    Haptic(eng::HapticType::LightImpact);
    PlaySfx(PuzzleSounds::Sfx::FitBattery, 0.3);
}

void BatteryBaseController::DoPopBaseAnimation() {
    eng::GameObject* mesh = BatteryBaseMeshObj.Get();
    if (!mesh) return;
    Tweens().Cancel(mesh);
    mesh->SetLocalScale(originalBaseMeshScale);
    Tweens().Scale(mesh, originalBaseMeshScale * 1.1f, 0.15f);
    // The way back is queued behind the way out, so it starts the frame the first one ends.
    Tweens().Scale(mesh, originalBaseMeshScale, 0.15f).SetDelay(0.15f);
}

void BatteryBaseController::DoShakeBaseAnimation() {
    eng::GameObject* base = gameObject();
    Tweens().Cancel(base);
    PlaySfx(PuzzleSounds::Sfx::FitSuccessElectricityBattery, 0.1);
    eng::Handle<eng::GameObject> obj = base;
    auto setWorldX = [obj](float x) {
        if (eng::GameObject* o = obj.Get()) {
            eng::Vec3 p = o->position();
            p.x = x;
            o->SetPosition(p);
        }
    };
    const float home = originalPosition.x, aside = home - 0.5f;
    Tweens().Value(base, base->position().x, aside, 0.1f, setWorldX);
    eng::Handle<BatteryBaseController> self = this;
    Tweens().Value(base, aside, home, 0.1f, setWorldX).SetDelay(0.1f).SetOnComplete([self] {
        if (BatteryBaseController* b = self.Get()) b->DoBaseLightingAnimation();
    });
}

void BatteryBaseController::DoShineBatteryAnimation() {
    BatteryController* battery = NowConnectedBatteryController.Get();
    eng::MeshRenderer* body = battery ? battery->BatteryBodyMesh.Get() : nullptr;
    if (!body) return;
    body->OwnMaterial().SetFloat(BatteryController::kShinyPosition, 0);
    eng::Handle<eng::MeshRenderer> bodyH = body;
    Tweens().Cancel(body->gameObject());
    Tweens().Value(body->gameObject(), 0.0f, 1.0f, 0.5f, [bodyH](float v) {
        if (eng::MeshRenderer* m = bodyH.Get())
            m->OwnMaterial().SetFloat(BatteryController::kShinyPosition, v);
    });
}

void BatteryBaseController::DoBaseLightingAnimation() {
    Play(BatteryHeadParticle);
    Play(BatteryBottomParticle);
    if (ElectricArc* arc = ElectricArcParticle.Get()) {
        arc->generations = eng::Random::Range(1, 9);
        arc->chaos = eng::Random::Range(0.1f, 0.2f);
    }
}

bool BatteryBaseController::CheckIsLocked() const {
    GameSaver* gs = Registry::Saver();
    // A base whose group is gone has nothing left to play.
    const BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    if (!gs || !group) return true;
    // Out of moves, the level may still be waiting for its last box count: no more exchanges.
    const LevelSaver* ls = gs->GetLevelSaver();
    const bool movesLeft = !ls || ls->NowMoveSteps > 0;
    return puzzle::BaseLocked(gs->isGameStart && !gs->isGameEnd && movesLeft, IsCoverClosed, group->IsFitted,
                              group->IsChanging, group->IsCompleted, group->IsWoodenBoxClosed);
}

void BatteryBaseController::DoShakeLockedAnimation() {
    GameSaver* gs = Registry::Saver();
    BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    if (!gs || !gs->isGameStart || gs->isGameEnd || !group) return;
    if (group->IsFitted || group->IsChanging || group->IsCompleted) return;
    if (group->IsWoodenBoxClosed) {
        // The box holds the whole group: it is the box that rattles.
        group->DoShakeLockedAnimation();
        return;
    }
    if (!IsCoverClosed) return;
    if (puzzle::ShakeAside(gameObject(), lockedShake_, kLockedShakeDistance, kLockedShakeSeconds))
        PlaySfx(PuzzleSounds::Sfx::CoverClose, 0.2);
}

bool BatteryBaseController::IsBusy() const {
    GameSaver* gs = Registry::Saver();
    const BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    if (!gs || !group || !gs->isGameStart || gs->isGameEnd || IsCoverClosed || group->IsWoodenBoxClosed)
        return false;
    const LevelSaver* ls = gs->GetLevelSaver();
    if (ls && ls->NowMoveSteps <= 0) return false;
    return group->IsChanging || group->IsFitted || group->IsCompleted;
}

bool BatteryBaseController::ComesFree() const {
    const BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
    return IsBusy() && !group->IsFitted && !group->IsCompleted;
}

void BatteryBaseController::DoShakeBusyAnimation() {
    if (puzzle::ShakeAsideOnTop(gameObject(), lockedShake_, kLockedShakeDistance, kLockedShakeSeconds))
        PlaySfx(PuzzleSounds::Sfx::CoverClose, 0.2);
}

void BatteryBaseController::SetRingAlpha(float alpha) {
    if (eng::SpriteRenderer* ring = ChoiceRingSprite.Get())
        Vesk2Library::ChangeSpriteRendererColor(ring, alpha);
}

void BatteryBaseController::OnTriggerEnter(eng::Collider* other) {
    if (CheckIsLocked() || !IsMouse(other)) return;
    if (PlayerManager* player = Player()) player->DoMouseClickingBatteryBase(this);
}

void BatteryBaseController::OnTriggerStay(eng::Collider* other) {
    // The finger can rest on a base without a contact beginning there: the pointer touches two
    // bases at their seam and leaves the one it reported, or the base comes free under it.
    if (!IsMouse(other) || CheckIsLocked()) return;
    if (PlayerManager* player = Player()) player->DoMouseStayBatteryBase(this);
}

void BatteryBaseController::OnTriggerExit(eng::Collider* other) {
    // The pointer is hidden when the finger lifts, which ends its contact: a lift over a shut base
    // is a tap on it, and the base answers with a wobble rather than nothing at all.
    if (IsMouse(other) && !other->gameObject()->activeInHierarchy() && CheckIsLocked())
        DoShakeLockedAnimation();
    if (CheckIsLocked()) {
        // The finger leaving a shut base takes its ring away; a base whose battery is in flight
        // keeps its full ring until the battery lands (the pointer is hidden as the finger lifts,
        // which also counts as leaving).
        BatteryGroupController* group = NowConnectedBatteryGroupController.Get();
        if (!(group && group->IsChanging && !group->IsFitted)) SetRingAlpha(kRingIdle);
        return;
    }
    if (!IsMouse(other)) return;
    if (PlayerManager* player = Player()) player->DoMouseLeaveBatteryBase(this);
}

void BatteryBaseController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(BatteryBaseMeshObj);
    map.Fix(BatteryBaseAnimator);
    map.Fix(BatteryBaseCollider);
    map.Fix(MinusButtonMesh);
    map.Fix(PlusButtonMesh);
    map.Fix(SpringMesh);
    map.Fix(WallBottomMesh);
    map.Fix(WallMinusMesh);
    map.Fix(WallPlusMesh);
    map.Fix(WallRightMesh);
    map.Fix(WallLeftMesh);
    map.Fix(BatteryHeadParticle);
    map.Fix(BatteryBottomParticle);
    map.Fix(ElectricArcParticle);
    map.Fix(ChoiceRingSprite);
    map.Fix(BatteryHeadFailParticle);
    map.Fix(BatteryBottomFailParticle);
    map.Fix(NowConnectedBatteryController);
    map.Fix(NowConnectedBatteryGroupController);
    map.Fix(LightBaseObj);
    for (auto& lamp : LightsList) map.Fix(lamp);
    map.Fix(LightTemplate);
    map.Fix(LightCubeMesh);
    map.Fix(CoverObj);
    map.Fix(GearRotateNodeObj);
    map.Fix(CoverRotateNodeObj);
    for (auto& mesh : CoverMeshsList) map.Fix(mesh);
    map.Fix(WoodenBoxObj);
    map.Fix(WoodenObstacleObj);
    map.Fix(WoodenWallBottomObj);
    map.Fix(WoodenWallTopObj);
}
