/*
 * Runs one group of battery bases at its grid place, from filling it to sending it off the board.
 * DoSpawnGroupBatteries deals the colours, DoCheckBatteriesPairs counts them to set lamps and
 * covers and to score a fit, and DoFullyFittedBattery plays the departure and counts down the
 * boxed neighbours. A boxed group leaves through DoOpenWoodenBox instead, once its cost is used
 * up. Both departures take the group out of the level's live list before asking the level manager
 * for a replacement at the same place. IsFitted, IsCompleted and IsWoodenBoxClosed keep each of
 * these steps from running twice.
 */
#include "puzzle/BatteryGroupController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LightController.h"
#include "puzzle/PuzzleKit.h"
#include "puzzle/PuzzleViews.h"
#include "puzzle/ShakeAside.h"
#include "puzzle/UIBoxLockController.h"
#include "rules/Deal.h"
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

// Without a saver the game counts as still running, so the departing routines go on to ask for a
// replacement.
bool IsGameEnd() {
    GameSaver* gs = Registry::Saver();
    return gs && gs->isGameEnd;
}

void Play(const eng::Handle<eng::ParticleSystem>& particle) {
    if (eng::ParticleSystem* p = particle.Get()) p->Play();
}

// The base i of a group, or nullptr.
BatteryBaseController* BaseAt(const std::vector<eng::Handle<BatteryBaseController>>& bases, int i) {
    if (i < 0 || static_cast<size_t>(i) >= bases.size()) return nullptr;
    return bases[static_cast<size_t>(i)].Get();
}

// The parameters are taken by value because the coroutine resumes after the call that started it
// has returned.
eng::Routine PlayLater(float seconds, PuzzleSounds::Sfx clip, double volume) {
    co_await eng::WaitForSeconds(seconds);
    PlaySfx(clip, volume);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BatteryGroupController: filling and the rule check

void BatteryGroupController::DoSpawnGroupBatteries(bool isEmpty) {
    LevelSaver* ls = Levels();
    if (!ls) return;
    LevelContent& content = ls->NowLevelContentRef();
    // The level's group size decides how many colours are dealt; if it is not set, the number of
    // bases does.
    const int perGroup =
        content.groupsSize > 0 ? content.groupsSize : static_cast<int>(batteryBaseControllersList.size());
    const eng::Vec2 position(static_cast<float>(PositionX), static_cast<float>(PositionY));

    // The level's preset colours for this place, if it has any; used once.
    std::shared_ptr<const std::vector<int>> presetColors;
    bool presetUsed = false;
    if (!isEmpty && content.predebutBasesList)
        for (const LevelBatteryBasePredebutContent& entry : *content.predebutBasesList)
            if (entry.position == position) {
                // Sharing ownership of the colour list keeps it alive for the deal and for the
                // lookup at the end, whatever happens to the entry meanwhile.
                presetColors = entry.batteriesColorIndexList;
                presetUsed = true;
                break;
            }

    // The colours come from the rules' deal, so a play-out on the board model deals what the
    // game deals; a group that starts empty draws none.
    std::vector<int> colors;
    if (!isEmpty) {
        puzzle::LevelDealRandom random(ls->LevelRandom());
        colors = puzzle::DealColors(random, perGroup, presetColors.get());
    }
    for (int i = 0; i < static_cast<int>(batteryBaseControllersList.size()); ++i) {
        BatteryBaseController* base = BaseAt(batteryBaseControllersList, i);
        if (!base) continue;
        // A group that starts empty has an empty colour list and takes this path for every base.
        // So does a base beyond the number of colours dealt.
        if (isEmpty || static_cast<size_t>(i) >= colors.size()) {
            base->DoFitBattery();
            continue;
        }
        eng::GameObject* obj = ls->SpawnNewLevel(LevelType::BATTERY);
        BatteryController* battery = obj ? obj->GetComponent<BatteryController>() : nullptr;
        if (!battery) {
            // No battery template: the base stays empty but can still be played.
            base->DoFitBattery();
            continue;
        }
        obj->SetParent(content.levelObj.Get(), false);
        // The battery starts 3 aside and 10 above its base, so it has a way to travel when it is
        // connected.
        obj->SetPosition(base->gameObject()->position() + eng::Vec3(3, 10, 0));
        battery->Init(colors[static_cast<size_t>(i)]);
        // The base has to know its battery before DoConnectBattery, which is given none and works
        // with the one the base holds.
        base->DoSetNowConnectedBattery(battery);
        base->DoConnectBattery();
    }

    // A later group at this place draws its colours.
    if (presetUsed && content.predebutBasesList) {
        PredebutList& list = *content.predebutBasesList;
        // The entry is looked up afresh by place and by the very list that was dealt, rather than
        // through an iterator kept across the spawning. If a place has two entries, only the one
        // just used goes and the next group there gets the other.
        auto used = std::find_if(list.begin(), list.end(), [&](const LevelBatteryBasePredebutContent& entry) {
            return entry.position == position && entry.batteriesColorIndexList == presetColors;
        });
        if (used != list.end()) list.erase(used);
    }
}

// Counts the colours in the group and shows the result on lamps and covers. Then it either
// schedules the failure sparks or marks the group fitted and scores it. The departure itself is
// not started here but in DoFullyFittedBattery.
void BatteryGroupController::DoCheckBatteriesPairs() {
    if (IsFitted) return;
    LevelSaver* ls = Levels();
    const int groupsSize = ls ? ls->NowLevelContentRef().groupsSize : -1;
    const int n = groupsSize > 0 ? groupsSize : static_cast<int>(batteryBaseControllersList.size());

    std::vector<int> colors;
    colors.reserve(batteryBaseControllersList.size());
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) {
            BatteryController* battery = base->NowConnectedBatteryController.Get();
            // A base without a battery still adds an entry, marked as empty, so it is not mistaken
            // for a colour. A base that no longer exists adds nothing.
            colors.push_back(battery ? battery->NowColorIndex : puzzle::kBoardEmpty);
        }
    const puzzle::GroupCount count = puzzle::CountGroup(colors);

    BatteryBaseController* lastBase =
        batteryBaseControllersList.empty() ? nullptr : batteryBaseControllersList.back().Get();
    auto lamp = [lastBase](int i) -> LightController* {
        if (!lastBase || i < 0 || static_cast<size_t>(i) >= lastBase->LightsList.size()) return nullptr;
        return lastBase->LightsList[static_cast<size_t>(i)].Get();
    };

    // As many lamps light as there are batteries of the commonest colour; in a cover level the
    // first that many bases shut, whichever of them hold the matching batteries.
    for (int i = 0; i < n; ++i) {
        // With colours 2, 5, 2 the commonest colour appears twice, so lamps 0 and 1 light and lamp
        // 2 goes dark. In a cover level bases 0 and 1 shut, although base 1 holds the odd battery.
        const bool on = puzzle::CoverShut(i, count);
        if (LightController* l = lamp(i)) on ? l->DoTurnOnLight() : l->DoTurnOffLight();
        if (!HasCover) continue;
        if (BatteryBaseController* base = BaseAt(batteryBaseControllersList, i))
            on ? base->DoCloseCover() : base->DoOpenCover();
    }
    // This comes after the loop so that an emptied group still has its lamps turned off and its
    // covers opened, but plays no failure.
    if (count.total == 0) return;

    if (!puzzle::IsFittedCount(count, n)) {
        // Restarting the routine begins its wait again, so several checks in quick succession end
        // in one burst of sparks instead of one for each check.
        StopRoutine(kFitFailRoutine);
        StartRoutine(kFitFailRoutine, FitFailRoutine());
        return;
    }

    // Set before any scoring, so a further check of this group returns at once and the fit is
    // scored a single time.
    IsFitted = true;
    BatteryController* lastBattery = lastBase ? lastBase->NowConnectedBatteryController.Get() : nullptr;
    GameSaver* gs = Registry::Saver();
    PuzzleFlow* gm = gs ? ViewOf<PuzzleFlow>(gs->GameManager) : nullptr;
    // What a fit scores is the rules': the place's goal, then the colour's.
    const auto scores =
        puzzle::FitScores(IsGoldenBasesGroup, lastBattery ? lastBattery->NowColorIndex : count.maxColor, n);
    auto score = [this, gm](const puzzle::FitScore& s) {
        if (gm) gm->DoScored(gameObject(), s.amount, false, s.goal);
    };
    // The place leaves the level's golden list before the score is reported, so whatever reacts to
    // the score already finds it gone.
    if (IsGoldenBasesGroup && ls)
        RemovePosition(ls->NowLevelContentRef().hasGoldenBasesPositionList.get(),
                       eng::Vec2(static_cast<float>(PositionX), static_cast<float>(PositionY)));
    score(scores[0]);
    if (IsGoldenBasesGroup) {
        Haptic(eng::HapticType::MediumImpact);
        PlaySfx(PuzzleSounds::Sfx::GoldenBaseRemoved, 0.2);
    }
    score(scores[1]);
}

// A landing is read from the colliders: one base with its collider switched off is enough. A
// completed group and a broken box have theirs off too, so they also answer true, while a box that
// is still shut has them on. A base without a collider is passed over.
bool BatteryGroupController::HasBaseLanding() const {
    for (const auto& h : batteryBaseControllersList)
        if (const BatteryBaseController* base = h.Get())
            if (const eng::BoxCollider* collider = base->BatteryBaseCollider.Get();
                collider && !collider->enabled())
                return true;
    return false;
}

eng::Routine BatteryGroupController::FitFailRoutine() {
    co_await eng::WaitForSeconds(1.5f);
    for (const auto& h : batteryBaseControllersList) {
        BatteryBaseController* base = h.Get();
        // Looked at after the wait, so a base whose battery was taken away in the meantime gives
        // no sparks.
        if (!base || !base->NowConnectedBatteryController) continue;
        Play(base->BatteryHeadFailParticle);
        Play(base->BatteryBottomFailParticle);
    }
    Haptic(eng::HapticType::Selection);
    PlaySfx(PuzzleSounds::Sfx::FitFailElectricityBattery, 0.05);
}

// ---------------------------------------------------------------------------------------------
// The fitted sequence

void BatteryGroupController::DoFullyFittedBattery() {
    // Without this guard a second call would count the neighbours' boxes down again and start a
    // second departure.
    if (IsCompleted) return;
    IsCompleted = true;
    // It rises, shakes and flies off over the groups behind it: under them, so they stay in view.
    DoDrawAsLeaving();
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) {
            // A completed group takes no more touches, and HasBaseLanding reports true for it from
            // here on.
            if (eng::BoxCollider* collider = base->BatteryBaseCollider.Get()) collider->SetEnabled(false);
            base->DoCloseCover();
        }
    // Each fitted group counts once for every boxed neighbour; groups that are not boxed ignore it.
    if (LevelSaver* ls = Levels()) {
        // Each neighbour is looked up just before it is used, because a box that breaks removes
        // its group from the live list during this loop. Places without a group give nothing and
        // are skipped.
        for (const puzzle::Place p : puzzle::NeighbourPlaces({PositionX, PositionY}))
            if (BatteryGroupController* neighbour = ls->GetNowBatteryGroup(p.x, p.y))
                neighbour->DoOpenWoodenBox();
        // The last exchange's loss waited for this count; a box it broke may have won instead.
        if (LevelManager* manager = ls->GetLevelManager()) manager->DoCheckOutOfMoves();
    }
    StartRoutine(kFittedRoutine, FittedRoutine());
}

eng::Routine BatteryGroupController::FittedRoutine() {
    eng::Tweens& tweens = Tweens();
    Haptic(eng::HapticType::HeavyImpact);
    PlaySfx(PuzzleSounds::Sfx::FullyFitElectricityBattery, 0.2);
    // The echo runs beside the sequence on the group, where the group's own tween cancels cannot
    // reach it and a level torn down in the meantime takes it along.
    StartRoutine(kFittedEchoRoutine, PlayLater(1.5f, PuzzleSounds::Sfx::FullyFitElectricityBattery, 0.2));
    // Any movement still running on the group would pull against the rise, so it is cancelled
    // first.
    tweens.Cancel(gameObject());
    tweens.MoveLocalY(gameObject(), 10, 0.3f).SetEase(eng::Ease::InOutSine);

    for (size_t i = 0; i < batteryBaseControllersList.size(); ++i) {
        BatteryBaseController* base = batteryBaseControllersList[i].Get();
        if (!base) continue;
        base->DoShineBatteryAnimation();
        base->DoBaseLightingAnimation();
        base->DoPopBaseAnimation();
        co_await eng::WaitForSeconds(0.3f);
        // The base is fetched again because it may have been destroyed during the wait.
        if (BatteryBaseController* b = batteryBaseControllersList[i].Get())
            if (ElectricArc* arc = b->ElectricArcParticle.Get()) arc->SetEnabled(true);
    }

    co_await eng::WaitForSeconds(0.3f);
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) {
            base->DoPopBaseAnimation();
            base->DoBaseLightingAnimation();
        }

    co_await ShakeGroupRoutine();

    tweens.Cancel(gameObject());
    const eng::Vec3 p = gameObject()->localPosition();
    tweens.MoveLocal(gameObject(), {p.x, p.y, 100}, 0.75f).SetEase(eng::Ease::InSine);
    co_await eng::WaitForSeconds(0.75f);

    LevelSaver* ls = Levels();
    // The group leaves the list before its replacement is requested, so a lookup of this place
    // cannot return the one that has just flown off.
    if (ls) std::erase(ls->NowTotalLevelGroupList, eng::Handle<BatteryGroupController>(this));
    if (ls && !IsGameEnd())
        if (LevelManager* manager = ls->GetLevelManager())
            manager->DoSpawnNewGroup(PositionX, PositionY, false);
    gameObject()->SetActive(false);
}

// Swings the group about its vertical axis and returns when the 0.7 s are over, so the caller can
// await it as one step. It cancels the group's other tweens first, so the rise must be finished by
// then.
eng::Routine BatteryGroupController::ShakeGroupRoutine() {
    eng::Tweens& tweens = Tweens();
    eng::GameObject* obj = gameObject();
    tweens.Cancel(obj);
    // Seven swings of 0.1 s, each from where the last one ended: one tween along the whole path
    // keeps the swings back to back without a frame's gap between them.
    static constexpr float kAngles[] = {-5, 5, -5, 5, -5, 5, 0};
    static constexpr int kSwings = static_cast<int>(std::size(kAngles));
    const eng::Vec3 start = obj->localEulerAngles();
    // Angles above 180 are brought to their negative equal, so 350 becomes -10 and the first swing
    // goes the short way to -5 instead of almost a full turn.
    float from = start.y > 180 ? start.y - 360 : start.y;
    eng::Handle<eng::GameObject> target = obj;
    tweens.Value(obj, 0.0f, static_cast<float>(kSwings), 0.1f * kSwings, [target, start, from](float t) {
        eng::GameObject* o = target.Get();
        if (!o) return;
        // The whole part of t picks the swing and the rest is the progress in it: at t = 2.25 it
        // is swing 2, from 5 to -5, a quarter done, which gives 2.5. At the end t is 7, so the
        // clamp keeps the last swing, whose progress is then 1 and whose angle is 0.
        const int swing = std::min(static_cast<int>(t), kSwings - 1);
        const float a = swing == 0 ? from : kAngles[swing - 1];
        const float angle = eng::Lerp(a, kAngles[swing], t - static_cast<float>(swing));
        o->SetLocalEulerAngles({start.x, angle, start.z});
    });
    co_await eng::WaitForSeconds(0.1f * kSwings);
}

// ---------------------------------------------------------------------------------------------
// Golden groups and wooden boxes

void BatteryGroupController::DoTurnGoldenBasesGroup() {
    if (IsGoldenBasesGroup) return;
    IsGoldenBasesGroup = true;
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) base->DoChangeBaseType(1);
}

// Shuts the whole group in a box and hangs up a sign with the number still to be counted down.
// DoOpenWoodenBox does that counting.
void BatteryGroupController::DoCloseWoodenBox() {
    if (IsWoodenBoxClosed) return;
    IsWoodenBoxClosed = true;
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) {
            if (eng::GameObject* box = base->WoodenBoxObj.Get()) box->SetActive(true);
            if (eng::GameObject* cover = base->CoverObj.Get()) cover->SetActive(false);
            // The bases stay locked while boxed; the finger's touch is only felt so that a tap on
            // the box can answer (BatteryBaseController::DoShakeLockedAnimation).
            if (eng::BoxCollider* collider = base->BatteryBaseCollider.Get()) collider->SetEnabled(true);
        }

    LevelSaver* ls = Levels();
    NowWoodenBoxCost = ls ? ls->NowLevelContentRef().woodenBoxCost : 0;
    eng::GameObject* signTemplate = ls ? ls->UIBoxLockTemplate.Get() : nullptr;
    // Without a sign template the box is still shut and has its cost; the code that opens it copes
    // with a missing sign.
    if (!signTemplate) return;
    // The sign stands above the middle of the group.
    float zFirst = 0, zLast = 0;
    if (BatteryBaseController* first = BaseAt(batteryBaseControllersList, 0))
        zFirst = first->gameObject()->localPosition().z;
    if (BatteryBaseController* last =
            BaseAt(batteryBaseControllersList, static_cast<int>(batteryBaseControllersList.size()) - 1))
        zLast = last->gameObject()->localPosition().z;
    eng::GameObject* signObj = eng::Engine::Current().scene().Instantiate(signTemplate, gameObject());
    // With the first base at z = 0 and the last at z = 6 the sign stands at 3 + 1.5 = 4.5. The
    // positions are local, as the sign is a child of the group and moves with it.
    signObj->SetLocalPosition({4.5f, 6, (zFirst + zLast) / 2 + 1.5f});
    signObj->SetLocalRotation(eng::Quat::Identity());
    signObj->SetLocalScale(eng::Vec3::One());
    UIBoxLockController* sign = signObj->GetComponent<UIBoxLockController>();
    NowUIBoxLockController = sign;
    if (!sign) return;
    sign->SetGoalAmount(NowWoodenBoxCost);
    sign->Init();
}

// Called once for each neighbouring group that is completed. The rules' count gives both what is
// left and whether the box breaks now; the sparks play either way.
void BatteryGroupController::DoOpenWoodenBox() {
    if (!IsWoodenBoxClosed) return;
    const puzzle::BoxCount counted = puzzle::CountBoxDown(NowWoodenBoxCost);
    NowWoodenBoxCost = counted.left;
    for (const auto& h : batteryBaseControllersList)
        if (BatteryBaseController* base = h.Get()) {
            Play(base->BatteryHeadParticle);
            Play(base->BatteryBottomParticle);
            Play(base->BatteryHeadFailParticle);
            Play(base->BatteryBottomFailParticle);
        }

    UIBoxLockController* sign = NowUIBoxLockController.Get();
    if (counted.broken) {
        // Cleared at once, so another neighbour completed while the box is flying off cannot break
        // or score it again.
        IsWoodenBoxClosed = false;
        // The broken box flies off with its empty bases, which must never be chosen on the way.
        for (const auto& h : batteryBaseControllersList)
            if (BatteryBaseController* base = h.Get())
                if (eng::BoxCollider* collider = base->BatteryBaseCollider.Get()) collider->SetEnabled(false);
        DoDrawAsLeaving();
        if (sign) sign->DoUnlock();
        if (LevelSaver* ls = Levels()) {
            RemovePosition(ls->NowLevelContentRef().hasWoodenBoxGroupsPositionList.get(),
                           eng::Vec2(static_cast<float>(PositionX), static_cast<float>(PositionY)));
            // From now on there is no live group here until the replacement is laid out.
            std::erase(ls->NowTotalLevelGroupList, eng::Handle<BatteryGroupController>(this));
        }
        StartRoutine(kOpenBoxRoutine, OpenWoodenBoxRoutine());
        GameSaver* gs = Registry::Saver();
        if (PuzzleFlow* gm = gs ? ViewOf<PuzzleFlow>(gs->GameManager) : nullptr)
            gm->DoScored(gameObject(), 1, false, LevelGoalType::WOODEN_BOX);
        Haptic(eng::HapticType::HeavyImpact);
        PlaySfx(PuzzleSounds::Sfx::BoxBreak, 0.2);
    } else if (sign) {
        // A short spin of the sign for each neighbour counted.
        sign->IsPropRotating = true;
        eng::Handle<UIBoxLockController> signH = sign;
        // The sign may be gone when the half second is over, so the callback holds a handle and
        // checks it.
        Tweens().DelayedCall(sign->gameObject(), 0.5f, [signH] {
            if (UIBoxLockController* s = signH.Get()) s->IsPropRotating = false;
        });
    }
    // Reached whether the box broke or not, so the sign shows the new count in both cases.
    if (sign) sign->SetGoalAmount(NowWoodenBoxCost);
}

// Sends the broken box off to the side. It waits 0.75 s, rises while BoxShakeRoutine swings it,
// starts sideways at 2 s and is switched off at 3.5 s. The replacement is requested at 2.5 s,
// while the old box is still in flight, which is why DoOpenWoodenBox has already taken this group
// off the live list.
eng::Routine BatteryGroupController::OpenWoodenBoxRoutine() {
    eng::Tweens& tweens = Tweens();
    co_await eng::WaitForSeconds(0.75f);
    StartRoutine(kBoxShakeRoutine, BoxShakeRoutine());
    const eng::Vec3 p = gameObject()->localPosition();
    const float a = eng::Random::Range(-1.0f, 1.0f);
    const float b = eng::Random::Range(-1.0f, 1.0f);
    const float c = eng::Random::Range(-1.0f, 1.0f);
    // The random parts vary the rise, which ends between 9 and 11 higher and up to 1 off in x and
    // z.
    tweens.MoveLocal(gameObject(), {p.x + a, p.y + b + 10, p.z + c}, 0.75f).SetEase(eng::Ease::InSine);
    co_await eng::WaitForSeconds(1.25f);
    tweens.MoveLocalX(gameObject(), -100, 1.0f).SetEase(eng::Ease::InSine);
    co_await eng::WaitForSeconds(0.5f);
    // Tested here and not at the start, because the game may have ended during the waits.
    if (!IsGameEnd())
        if (LevelSaver* ls = Levels())
            if (LevelManager* manager = ls->GetLevelManager())
                manager->DoSpawnNewGroup(PositionX, PositionY, false);
    co_await eng::WaitForSeconds(1.0f);
    // The swinging has no end of its own and must be stopped. By now 1.5 s have passed since the 1
    // s sideways flight began, so that movement is over.
    StopRoutine(kBoxShakeRoutine);
    gameObject()->SetActive(false);
}

eng::Routine BatteryGroupController::BoxShakeRoutine() {
    // Runs until stopped, swinging right and left by fresh amounts each time.
    for (bool right = true;; right = !right) {
        // The same time is used for the turn and for the wait after it, so each swing ends as the
        // next begins.
        const float t = eng::Random::Range(0.25f, 0.5f);
        const float sign = right ? 1.0f : -1.0f;
        const float aboutX = sign * eng::Random::Range(5.0f, 10.0f);
        const float aboutZ = sign * eng::Random::Range(2.5f, 5.0f);
        const float aboutY = gameObject()->localEulerAngles().y;
        Tweens().RotateLocal(gameObject(), {aboutX, aboutY, aboutZ}, t).SetEase(eng::Ease::InOutSine);
        co_await eng::WaitForSeconds(t);
    }
}

void BatteryGroupController::DoShakeLockedAnimation() {
    // Once the box has broken the wobble is refused, so it cannot disturb the group's flight.
    if (!IsWoodenBoxClosed) return;
    puzzle::ShakeAside(gameObject(), lockedShake_, BatteryBaseController::kLockedShakeDistance,
                       BatteryBaseController::kLockedShakeSeconds);
}

void BatteryGroupController::DoDrawAsLeaving() {
    // An existing layer component is reused, so calling this again does not add a second one.
    eng::DrawLayer* layer = gameObject()->GetComponent<eng::DrawLayer>();
    if (!layer) layer = gameObject()->AddComponent<eng::DrawLayer>();
    layer->layer = kLeavingDrawLayer;
}

// After cloning, the copied handles still name the original's bases and sign; the map points them
// at the clone's own.
void BatteryGroupController::RemapReferences(const eng::CloneMap& map) {
    for (auto& base : batteryBaseControllersList) map.Fix(base);
    map.Fix(NowUIBoxLockController);
}
