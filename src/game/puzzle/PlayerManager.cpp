#include "puzzle/PlayerManager.h"

#include <cmath>

#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerController.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/PuzzleViews.h"
#include "puzzle/TargetSaver.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"

namespace {

// Where an exchanged battery flies to, above the base it is heading for.
constexpr eng::Vec3 kExchangeFlightOffset{3, 10, 0};
// Depths past the near plane of the two ends of the finger's ray.
constexpr float kRayStartDepth = 10;
constexpr float kRayEndDepth = 20;
constexpr float kMinRayLength = 1e-5f;
constexpr float kRadToDeg = 57.29577951308232f;

BatteryGroupController* GroupOf(BatteryBaseController* base) {
    return base ? base->NowConnectedBatteryGroupController.Get() : nullptr;
}

}  // namespace

void PlayerManager::Init() {
    playerSaver = GetComponent<PlayerSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

// ---------------------------------------------------------------------------------------------
// Frame and lifecycle

bool PlayerManager::PlacesPointer() const {
    GameSaver* gs = Registry::Saver();
    if (!gs) return false;
    return (gs->isGameReady && !gs->isGameStart) ||
           (gs->isGameStart && !gs->isGameStartBlocked && !gs->isGameEnd);
}

void PlayerManager::UpdateThis() {
    GameSaver* gs = Registry::Saver();
    if (!gs) return;
    if (releaseWaiting_) {
        // The release of a quick click, or of a drag whose last move has not been stepped yet:
        // the pointer is placed where the finger lifted in this step, its touches come in this
        // step's physics, and the choice follows in the next one.
        if (PointerContactsKnown() || !PlacesPointer()) {
            FinishRelease(chooseOnRelease_);
        } else if (!pointerPlaced_ || placedAt_ != releasedAt_) {
            PlacePointerAt(releasedAt_);
        }
    }
    if (gs->isGameReady && !gs->isGameStart) {
        if (gs->isDrag) DoMoveMouseDragCharacterPreview();
    } else if (gs->isGameStart && !gs->isGameStartBlocked && !gs->isGameEnd) {
        if (gs->isDrag) DoMoveMouseDragCharacterPreview();
        DoPlayerObjFollow();
    }
    UpdateDrag();
    UpdateWaitingTap();
    DoFingerFollowerMove();
}

eng::Rigidbody* PlayerManager::PlayerBody() const {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps) return nullptr;
    if (PlayerController* controller = ps->NowPlayerController.Get())
        if (eng::Rigidbody* body = controller->PlayerRigid.Get()) return body;
    eng::GameObject* player = ps->GetNowPlayerObj();
    return player ? player->GetComponent<eng::Rigidbody>() : nullptr;
}

void PlayerManager::OnGameStart(eng::GameObject*) {
    if (eng::Rigidbody* body = PlayerBody()) body->isKinematic = false;
}

void PlayerManager::OnGameEnd(eng::GameObject*) {
    eng::Rigidbody* body = PlayerBody();
    if (!body) return;
    body->drag = 10;
    body->velocity = body->velocity * 0.01f;
    body->angularVelocity = body->angularVelocity * 0.01f;
}

void PlayerManager::OnGameReset(eng::GameObject*) {
    lastMousePosition = {};
    // A release still waiting belongs to the round that has just ended.
    if (releaseWaiting_) FinishRelease(false);
    CancelDrag();
    DropWaitingTap(false);
    if (PlayerSaver* ps = playerSaver.Get()) ps->ResetAllObjs();
}

void PlayerManager::OnInputDown(eng::GameObject*) {
    // A new press settles the quick click before it with what its pointer has met so far.
    if (releaseWaiting_) FinishRelease(chooseOnRelease_);
    // A tap still waiting for a busy base gives way to the new touch, with the sign that it went.
    DropWaitingTap(true);
    pointerPlaced_ = false;
    PlayerSaver* ps = playerSaver.Get();
    if (eng::GameObject* mouse = ps ? ps->PlayerMouseObj.Get() : nullptr) mouse->SetActive(true);
    ArmDrag();
}

void PlayerManager::OnInputUp(eng::GameObject*) {
    GameSaver* gs = Registry::Saver();
    // During a retry's start animation the game has started but the pointer is not placed: a lift
    // then would act on where the pointer was left, not on what is under the finger.
    const bool choose = gs && GameOn();
    releasedAt_ = eng::Engine::Current().input().pointerPosition();
    if (IsDragRelease()) {
        FinishDrag();
        return;
    }
    CancelDrag();
    if (!PointerContactsKnown() && PlacesPointer()) {
        releaseWaiting_ = true;
        chooseOnRelease_ = choose;
        return;
    }
    FinishRelease(choose);
}

namespace {
// Physics steps completed so far: during a fixed step's callbacks its physics is still to come.
long PhysicsStepsDone() {
    const eng::Time& t = eng::Engine::Current().time();
    return std::lround(t.fixedTime / eng::Time::kFixedDeltaTime) - (t.inFixedStep ? 1 : 0);
}
}  // namespace

bool PlayerManager::PointerContactsKnown() const {
    // A base that came free after the last step has not been felt by the pointer yet, but the
    // lift asks the bases directly (BaseTouchedAt), so it need not wait for that.
    return pointerPlaced_ && placedAt_ == releasedAt_ && PhysicsStepsDone() > placedAfterSteps_;
}

void PlayerManager::FinishRelease(bool choose) {
    releaseWaiting_ = false;
    PlayerSaver* ps = playerSaver.Get();
    if (eng::GameObject* mouse = ps ? ps->PlayerMouseObj.Get() : nullptr) mouse->SetActive(false);
    GameSaver* gs = Registry::Saver();
    if (choose && gs && GameOn()) DoMouseChooseBatteryBase();
}

// ---------------------------------------------------------------------------------------------
// Choosing and exchanging

void PlayerManager::SetHoverRing(BatteryBaseController* base, float alpha) const {
    if (!base) return;
    // The pointer leaves the base it was lifted over as soon as it is hidden; the chosen base
    // keeps showing that it is chosen all the same.
    PlayerSaver* ps = playerSaver.Get();
    if (ps && ps->NowChooseBatteryBase.Get() == base) return;
    base->SetRingAlpha(alpha);
}

void PlayerManager::DoMouseClickingBatteryBase(BatteryBaseController* base) {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps || !base) return;
    BatteryBaseController* previous = ps->NowClickedBatteryBase.Get();
    if (previous && previous != base) SetHoverRing(previous, BatteryBaseController::kRingIdle);
    ps->NowClickedBatteryBase = base;
    SetHoverRing(base, BatteryBaseController::kRingHover);
}

void PlayerManager::DoMouseLeaveBatteryBase(BatteryBaseController* base) {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps || !base) return;
    SetHoverRing(base, BatteryBaseController::kRingIdle);
    if (ps->NowClickedBatteryBase.Get() == base) ps->NowClickedBatteryBase = nullptr;
}

void PlayerManager::DoMouseStayBatteryBase(BatteryBaseController* base) {
    PlayerSaver* ps = playerSaver.Get();
    if (ps && base && !ps->NowClickedBatteryBase) DoMouseClickingBatteryBase(base);
}

void PlayerManager::DoMouseChooseBatteryBase() {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps) return;
    BatteryBaseController* clicked = ps->NowClickedBatteryBase.Get();
    eng::GameObject* mouse = ps->PlayerMouseObj.Get();
    if (mouse && pointerPlaced_) {
        // On the seam of two bases the pointer touches both, and the contact that began last is
        // not always the nearer base: the nearer one takes the lift.
        if (BatteryBaseController* nearest = BaseTouchedAt(mouse->position())) clicked = nearest;
        if (!clicked || clicked->CheckIsLocked()) {
            if (BatteryBaseController* busy = BaseTouchedAt(mouse->position(), true)) {
                if (busy->ComesFree()) {
                    // Remembered, and acted on when the base is done (UpdateWaitingTap); the
                    // chosen battery stays up meanwhile.
                    waitingTap_ = busy;
                    waitingSince_ = eng::Engine::Current().time().time;
                    return;
                }
                busy->DoShakeBusyAnimation();
            }
        }
    }
    ActOnLift(clicked);
}

void PlayerManager::ActOnLift(BatteryBaseController* clicked) {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps) return;
    BatteryBaseController* chosen = ps->NowChooseBatteryBase.Get();
    if (clicked && !clicked->CheckIsLocked()) {
        if (chosen && clicked != chosen) {
            ps->NowChooseBatteryBase = clicked;
            clicked->DoChooseBattery();
            DoExchangeBattery(chosen, clicked);
            return;
        }
        if (!chosen) {
            ps->NowChooseBatteryBase = clicked;
            clicked->DoChooseBattery();
            return;
        }
        // Lifted over the chosen base again: put it back.
    } else if (!chosen) {
        return;
    }
    ps->NowChooseBatteryBase = nullptr;
    chosen->DoFitBattery();
}

void PlayerManager::DoExchangeBattery(BatteryBaseController* lastBatteryBase,
                                      BatteryBaseController* nowBatteryBase) {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps || !lastBatteryBase || !nowBatteryBase || lastBatteryBase == nowBatteryBase) return;
    BatteryBaseController* last = lastBatteryBase;
    BatteryBaseController* now = nowBatteryBase;
    BatteryController* a = last->NowConnectedBatteryController.Get();
    BatteryController* b = now->NowConnectedBatteryController.Get();

    ps->NowChooseBatteryBase = nullptr;
    ps->NowClickedBatteryBase = nullptr;

    for (BatteryBaseController* base : {last, now}) {
        if (eng::BoxCollider* collider = base->BatteryBaseCollider.Get()) collider->SetEnabled(false);
        if (BatteryGroupController* group = GroupOf(base)) group->IsChanging = true;
    }

    now->DoSetNowConnectedBattery(a);
    last->DoSetNowConnectedBattery(b);

    // The groups are checked (and fits scored) before anything moves.
    if (BatteryGroupController* group = GroupOf(now)) group->DoCheckBatteriesPairs();
    if (BatteryGroupController* group = GroupOf(last)) group->DoCheckBatteriesPairs();

    // Each exchange flies on its own: a second exchange started while one is in the air must not
    // cut the first short, or its bases would never be carried in and would stay locked.
    StartRoutine(kExchangeRoutine, ExchangeRoutine(last, now));

    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    // The last move ends the level as lost unless the exchange has just won it.
    if (LevelManager* manager = ls ? ls->GetLevelManager() : nullptr) manager->DoDecreaseMoves(1);
}

eng::Routine PlayerManager::ExchangeRoutine(eng::Handle<BatteryBaseController> last,
                                            eng::Handle<BatteryBaseController> now) {
    auto& tweens = eng::Engine::Current().tweens();
    // Each battery heads for the base that now holds it.
    for (BatteryBaseController* base : {now.Get(), last.Get()}) {
        if (!base) continue;
        base->SetRingAlpha(BatteryBaseController::kRingChosen);
        BatteryController* battery = base->NowConnectedBatteryController.Get();
        if (!battery) continue;
        eng::GameObject* obj = battery->gameObject();
        tweens.Cancel(obj);
        tweens.Move(obj, base->gameObject()->position() + kExchangeFlightOffset, kExchangeFlightSeconds)
            .SetEase(eng::Ease::InOutSine);
    }
    co_await eng::WaitForSeconds(kExchangeFlightSeconds);
    if (BatteryBaseController* base = now.Get()) base->DoConnectBattery();
    if (BatteryBaseController* base = last.Get()) base->DoConnectBattery();
}

// ---------------------------------------------------------------------------------------------
// Which base a touch is over, drags and taps that wait

BatteryBaseController* PlayerManager::DraggedBase() const {
    return dragging_ ? dragBase_.Get() : nullptr;
}

BatteryBaseController* PlayerManager::WaitingTapBase() const {
    return waitingTap_.Get();
}

bool PlayerManager::GameOn() const {
    GameSaver* gs = Registry::Saver();
    return gs && gs->isGameStart && !gs->isGameStartBlocked && !gs->isGameEnd;
}

float PlayerManager::PointerRadius() const {
    PlayerSaver* ps = playerSaver.Get();
    eng::GameObject* mouse = ps ? ps->PlayerMouseObj.Get() : nullptr;
    const eng::SphereCollider* sphere = mouse ? mouse->GetComponent<eng::SphereCollider>() : nullptr;
    return sphere ? sphere->WorldRadius() : 0;
}

BatteryBaseController* PlayerManager::BaseTouchedAt(eng::Vec3 point, bool busy) const {
    // The same boxes the pointer's trigger meets, asked directly: a busy base's trigger is off,
    // and a base that has just come free is not felt until the next physics step.
    const float radius = PointerRadius();
    BatteryBaseController* best = nullptr;
    float bestDistance = 0;
    for (BatteryBaseController* base :
         eng::Engine::Current().scene().FindObjectsOfType<BatteryBaseController>()) {
        const eng::BoxCollider* box = base->BatteryBaseCollider.Get();
        if (!box || !box->OverlapsSphere(point, radius)) continue;
        if (busy ? !base->IsBusy() : base->CheckIsLocked() || !box->enabled()) continue;
        const float distance = eng::Length(box->bounds().center - point);
        if (!best || distance < bestDistance) {
            best = base;
            bestDistance = distance;
        }
    }
    return best;
}

void PlayerManager::ArmDrag() {
    CancelDrag();
    PlayerSaver* ps = playerSaver.Get();
    if (!ps || !GameOn()) return;
    const eng::Vec2 screen = eng::Engine::Current().input().pointerPosition();
    const std::optional<eng::Vec3> at = TouchPointAt(screen);
    BatteryBaseController* base = at ? BaseTouchedAt(*at) : nullptr;
    if (!base || !base->NowConnectedBatteryController) return;
    // With another battery already up, the press is that exchange's second touch, as it always was.
    BatteryBaseController* chosen = ps->NowChooseBatteryBase.Get();
    if (chosen && chosen != base) return;
    dragBase_ = base;
}

void PlayerManager::CancelDrag() {
    dragBase_.Reset();
    dragging_ = false;
}

void PlayerManager::UpdateDrag() {
    BatteryBaseController* base = dragBase_.Get();
    GameSaver* gs = Registry::Saver();
    PlayerSaver* ps = playerSaver.Get();
    if (!base || !gs || !gs->isDrag || !ps) return;
    eng::Engine& engine = eng::Engine::Current();
    const eng::Vec2 screen = engine.input().pointerPosition();
    if (!dragging_) {
        if (engine.input().pointerTravel() < kDragStartDistance) return;
        if (!GameOn() || base->CheckIsLocked() || !base->NowConnectedBatteryController) {
            CancelDrag();
            return;
        }
        dragging_ = true;
        if (ps->NowChooseBatteryBase.Get() != base) {
            ps->NowChooseBatteryBase = base;
            base->DoChooseBattery();
        }
    }
    BatteryController* battery = base->NowConnectedBatteryController.Get();
    eng::Vec3 origin, direction;
    if (!battery || !TouchRay(screen, origin, direction) || std::abs(direction.y) < kMinRayLength) return;
    // Where the finger's ray crosses the plane a little above the board: the battery is drawn
    // right under the finger, over the bases it passes.
    const float height = base->gameObject()->position().y + kDragLift;
    const float along = (height - origin.y) / direction.y;
    if (along < 0) return;
    eng::GameObject* obj = battery->gameObject();
    engine.tweens().Cancel(obj);
    obj->SetPosition(origin + direction * along);
    obj->SetLocalEulerAngles({0, 0, 20});
}

bool PlayerManager::IsDragRelease() const {
    if (!dragBase_ || !GameOn()) return false;
    // Pressed, moved and lifted between two frames, it is a drag all the same.
    return dragging_ || eng::Engine::Current().input().pointerTravel() >= kDragStartDistance;
}

void PlayerManager::FinishDrag() {
    BatteryBaseController* base = dragBase_.Get();
    CancelDrag();
    releaseWaiting_ = false;
    PlayerSaver* ps = playerSaver.Get();
    if (!ps) return;
    if (eng::GameObject* mouse = ps->PlayerMouseObj.Get()) mouse->SetActive(false);
    if (!base) return;
    const std::optional<eng::Vec3> at = TouchPointAt(releasedAt_);
    BatteryBaseController* target = at ? BaseTouchedAt(*at) : nullptr;
    if (target && target != base && !base->CheckIsLocked() && base->NowConnectedBatteryController) {
        ps->NowChooseBatteryBase = target;
        target->DoChooseBattery();
        DoExchangeBattery(base, target);
        return;
    }
    // Put back. A busy base it was lifted over says that it takes nothing now; a shut one says
    // so itself as the pointer leaves it.
    if (!target && at)
        if (BatteryBaseController* busy = BaseTouchedAt(*at, true)) busy->DoShakeBusyAnimation();
    if (ps->NowChooseBatteryBase.Get() == base) {
        ps->NowChooseBatteryBase = nullptr;
        base->DoFitBattery();
    }
}

void PlayerManager::UpdateWaitingTap() {
    if (!waitingTap_) return;
    BatteryBaseController* base = waitingTap_.Get();
    if (!base || !GameOn()) {
        DropWaitingTap(false);
        return;
    }
    if (!base->CheckIsLocked()) {
        waitingTap_.Reset();
        ActOnLift(base);
        return;
    }
    const double waited = eng::Engine::Current().time().time - waitingSince_;
    if (!base->ComesFree() || waited > kBusyTapWaitSeconds) DropWaitingTap(true);
}

void PlayerManager::DropWaitingTap(bool shake) {
    BatteryBaseController* base = waitingTap_.Get();
    waitingTap_.Reset();
    if (shake && base && GameOn()) base->DoShakeBusyAnimation();
}

// ---------------------------------------------------------------------------------------------
// The pointer, the finger picture and the player object

eng::Camera* PlayerManager::MainCamera() {
    return mainCamera_.Get(eng::Engine::Current().scene());
}

void PlayerManager::DoMoveMouseDragCharacterPreview() {
    // The input's pointer is the first touch when there is one, else the mouse.
    PlacePointerAt(eng::Engine::Current().input().pointerPosition());
}

bool PlayerManager::TouchRay(eng::Vec2 screen, eng::Vec3& origin, eng::Vec3& direction) {
    GameSaver* gs = Registry::Saver();
    PuzzleCamera* rig = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    eng::Camera* camera = MainCamera();
    if (!rig || !camera) return false;
    eng::GameObject* start = rig->RaycastStart();
    eng::GameObject* end = rig->RaycastEnd();
    if (!start || !end) return false;

    eng::Vec3 viewport = eng::ScreenToViewportPoint(screen);
    viewport.z = camera->nearClipPlane + kRayEndDepth;
    end->SetPosition(eng::ViewportToWorldPoint(*camera, viewport));
    viewport.z = camera->nearClipPlane + kRayStartDepth;
    start->SetPosition(eng::ViewportToWorldPoint(*camera, viewport));

    const eng::Vec3 delta = end->position() - start->position();
    const float length = eng::Length(delta);
    origin = start->position();
    direction = length > kMinRayLength ? delta * (1.0f / length) : eng::Vec3::Zero();
    return true;
}

std::optional<eng::Vec3> PlayerManager::TouchPointAt(eng::Vec2 screen) {
    GameSaver* gs = Registry::Saver();
    PuzzleCamera* rig = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    eng::Vec3 origin, direction;
    if (!rig || !TouchRay(screen, origin, direction)) return std::nullopt;
    auto hit = eng::Physics::Raycast(origin, direction, eng::Physics::kInfinity, rig->RaycastLayer());
    if (!hit) return std::nullopt;
    return hit->point;
}

void PlayerManager::PlacePointerAt(eng::Vec2 screen) {
    PlayerSaver* ps = playerSaver.Get();
    if (!ps) return;
    eng::Vec3 origin, direction;
    if (!TouchRay(screen, origin, direction)) return;
    GameSaver* gs = Registry::Saver();
    PuzzleCamera* rig = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    auto hit = eng::Physics::Raycast(origin, direction, eng::Physics::kInfinity, rig->RaycastLayer());
    // Placed, or kept where it was when the ray finds nothing: either way the next physics step
    // tells what it touches.
    pointerPlaced_ = true;
    placedAt_ = screen;
    placedAfterSteps_ = PhysicsStepsDone();
    if (!hit) return;
    if (eng::GameObject* mouse = ps->PlayerMouseObj.Get()) mouse->SetPosition(hit->point);
}

void PlayerManager::DoFingerFollowerMove() {
    GameSaver* gs = Registry::Saver();
    if (!gs || !gs->isDrag) return;
    PuzzleScreens* gui = ViewOf<PuzzleScreens>(gs->GUIHandler);
    PuzzleCamera* rig = ViewOf<PuzzleCamera>(gs->CameraHandler);
    eng::Image* finger = gui ? gui->FingerImage() : nullptr;
    eng::Canvas* canvas = rig ? rig->Canvas() : nullptr;
    if (!finger || !canvas) return;

    eng::Engine& engine = eng::Engine::Current();
    const eng::Vec2 canvasPoint = engine.canvasScaler().ScreenToCanvas(engine.input().pointerPosition());
    // Canvas points start at the canvas's bottom-left corner; its own local space at its pivot.
    const auto* rect = canvas->GetComponent<eng::RectTransform>();
    const eng::Vec2 size = rect ? rect->size() : eng::Canvas::kReferenceResolution;
    const eng::Vec2 pivot = rect ? rect->pivot : eng::Vec2(0.5f, 0.5f);
    const eng::Vec3 local{canvasPoint.x - pivot.x * size.x, canvasPoint.y - pivot.y * size.y, 0};
    finger->gameObject()->SetPosition(canvas->gameObject()->TransformPoint(local));
}

void PlayerManager::DoPlayerObjFollow() {
    GameSaver* gs = Registry::Saver();
    PlayerSaver* ps = playerSaver.Get();
    if (!gs || !ps) return;
    if (eng::GameObject* player = ps->GetNowPlayerObj()) {
        for (eng::GameObject* follower : {ps->FixedPlayerObj.Get(), ps->PlayerCameraObj.Get()})
            if (follower) follower->SetPosition(player->position());
    }
    TargetSaver* targets = gs->GetTargetSaver();
    eng::GameObject* lookAt = targets ? targets->NowLockLookAtTargetObj.Get() : nullptr;
    eng::GameObject* node = ps->PlayerLookAtNodeObj.Get();
    if (lookAt && node) {
        const eng::Vec3 d = lookAt->position() - node->position();
        float angle = std::atan2(d.x, d.z) * kRadToDeg;
        if (angle < 0) angle += 360;
        if (angle >= 360) angle -= 360;
        node->SetLocalEulerAngles({0, angle, 0});
    }
    const eng::Vec2 pointer = eng::Engine::Current().input().pointerPosition();
    lastMousePosition = {pointer.x, pointer.y, 0};
}

eng::GameObject* PlayerManager::DoSpawnPlayer(const LevelContent& content) {
    PlayerSaver* ps = playerSaver.Get();
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    if (!ps) return nullptr;
    PlayerType type = PlayerType::NONE;
    if (ls && !Registry::TestMode()) {
        const int level = ls->GetNowLevel();
        if (ls->GetLevelTemplateSource(level) != LevelTemplateSource::Fallback)
            type = ls->ResolveLevelTemplate(level).playerType;
    }
    eng::GameObject* player = ps->SpawnNewPlayer(type);
    player->SetParent(content.levelObj.Get());
    if (eng::GameObject* spawn = ps->PlayerSpawnPointObj.Get()) player->SetPosition(spawn->position());
    return player;
}

void PlayerManager::DoRandomSpawnPlayer() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    if (!ls) return;
    LevelContent& content = ls->NowLevelContentRef();
    // Without a level root the object would outlive the level; there is nothing to place it in.
    if (!content.levelObj.Get()) return;
    content.playerObj = DoSpawnPlayer(content);
}

// ---------------------------------------------------------------------------------------------
// Fever skill and camera shake

void PlayerManager::DoFeverSkill() {
    GameSaver* gs = Registry::Saver();
    if (!gs || !gs->isFeverActive || gs->isFeverSkilling) return;
    gs->isFeverSkilling = true;
    if (PuzzleScreens* gui = ViewOf<PuzzleScreens>(gs->GUIHandler)) {
        gui->SetFeverTimePercent(0);
        if (eng::Button* button = gui->FeverTimeButton()) button->interactable = false;
        if (eng::GameObject* obj = gui->FeverTimeButtonObj()) obj->SetActive(false);
    }
    StartRoutine(kFeverSkillRoutine, FeverSkillRoutine());
}

eng::Routine PlayerManager::FeverSkillRoutine() {
    co_await eng::WaitForSeconds(1);
    PlayerSaver* ps = playerSaver.Get();
    eng::GameObject* player = ps ? ps->GetNowPlayerObj() : nullptr;
    eng::ParticleSystem* burst = ps ? ps->PlayerFeverSkillParticle.Get() : nullptr;
    // Without a player object the burst goes off where it stands.
    eng::Vec3 at = player ? player->position() : burst ? burst->gameObject()->position() : eng::Vec3();
    DoFeverSkillEnd(at);
}

void PlayerManager::DoFeverSkillEnd(eng::Vec3 endPosition) {
    GameSaver* gs = Registry::Saver();
    if (gs) gs->isFeverSkilling = false;
    PlayerSaver* ps = playerSaver.Get();
    if (eng::ParticleSystem* burst = ps ? ps->PlayerFeverSkillParticle.Get() : nullptr) {
        burst->gameObject()->SetPosition(endPosition);
        burst->Play();
    }
    StartCameraShake();
    if (PuzzleFlow* gm = gs ? ViewOf<PuzzleFlow>(gs->GameManager) : nullptr) gm->DoFeverTimeDisable();
}

void PlayerManager::StartCameraShake() {
    if (IsRoutineRunning(kCameraShakeRoutine)) {
        // Put the camera back before the new shake remembers its rotation, or the old shake's last
        // roll would be kept for good.
        if (eng::GameObject* obj = shakeCameraObj_.Get()) obj->SetLocalRotation(shakeRestoreRotation_);
        StopRoutine(kCameraShakeRoutine);
    }
    StartRoutine(kCameraShakeRoutine, CameraShakeRoutine());
}

eng::Routine PlayerManager::CameraShakeRoutine() {
    GameSaver* gs = Registry::Saver();
    PuzzleCamera* rig = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    if (!rig || rig->GetVCamList().empty()) co_return;
    eng::VirtualCamera* vcam = rig->GetVCamList().front().Get();
    if (!vcam) co_return;
    shakeCameraObj_ = vcam->gameObject();
    shakeRestoreRotation_ = vcam->gameObject()->localRotation();
    const eng::Time& time = eng::Engine::Current().time();
    float elapsed = 0;
    while (elapsed < kCameraShakeSeconds) {
        eng::GameObject* obj = shakeCameraObj_.Get();
        if (!obj) co_return;
        const float roll = eng::Random::Range(-1.0f, 1.0f) * kCameraShakeDegrees;
        obj->SetLocalRotation(eng::Quat::AngleAxis(roll, {0, 0, 1}) * shakeRestoreRotation_);
        elapsed += static_cast<float>(time.deltaTime);
        co_await eng::NextFrame();
    }
    if (eng::GameObject* obj = shakeCameraObj_.Get()) obj->SetLocalRotation(shakeRestoreRotation_);
}
