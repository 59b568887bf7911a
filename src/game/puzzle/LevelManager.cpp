#include "puzzle/LevelManager.h"

#include <array>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleViews.h"
#include "rules/BoardModel.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"

void LevelManager::Init() {
    // Fetched before the events are registered, since the ready and reset handlers work through
    // it.
    levelSaver = GetComponent<LevelSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

void LevelManager::UpdateThis() {
    GameSaver* gs = Registry::Saver();
    if (!gs || !gs->isGameStart || gs->isGameStartBlocked || gs->isGameEnd) return;
    DoLevelLeftProgress();
}

void LevelManager::OnGameReady(eng::GameObject*) {
    if (LevelSaver* ls = levelSaver.Get()) ls->InitThisLevel();
}

void LevelManager::OnGameReset(eng::GameObject*) {
    GameSaver* gs = Registry::Saver();
    if (PuzzleSounds* audio = gs ? ViewOf<PuzzleSounds>(gs->AudiosHandler) : nullptr) audio->StopAllSfx();
    // The light-bulb finale belongs to the play-through being abandoned: its steps and the bulb's
    // flicker would otherwise light the next level's scene.
    StopRoutine(kEndingRoutine);
    LevelSaver* ls = levelSaver.Get();
    if (ls) {
        auto& tweens = eng::Engine::Current().tweens();
        if (eng::Light* light = ls->EndingGlobalLight.Get()) tweens.Cancel(light->gameObject());
        if (eng::GameObject* on = ls->EndingOnLightBulbObj.Get()) tweens.Cancel(on);
        ls->ResetAllObjs();
    }
    // The level that comes next is built at the ready, half a second on; its theme goes on now,
    // or the frames in between show the last level's colours (or, at start-up, the first theme's).
    PuzzleTheme* theme = gs ? ViewOf<PuzzleTheme>(gs->ThemeHandler) : nullptr;
    if (ls && theme && ls->GetNowLevel() >= 1) theme->DoChangeLevelThemeForLevel(ls->GetNowLevel());
}

void LevelManager::DoLevelLeftProgress() {
    // Only levels with a goal marker show their progress along the track; none of this game's do.
    LevelSaver* ls = levelSaver.Get();
    if (!ls || !ls->nowLevelContent.goalObj.Get()) return;
}

void LevelManager::DoRandomSpawnLevel() {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return;
    int level = ls->GetNowLevel();
    // Test mode, or no scheduled and no drawn row, plays the fallback level (see LevelSaver).
    LevelTemplateContent row = ls->ResolveLevelTemplate(level);
    eng::GameObject* root = ls->SpawnNewLevel(row.levelType);
    // When the row's level type gives no root, the NONE type is spawned in its place.
    if (!root) root = ls->SpawnNewLevel(LevelType::NONE);
    LevelContent content = LevelContent::FromTemplate(level, row, root);
    eng::GameObject* zone = eng::Engine::Current().scene().CreateObject("Battery Zone Obj", root);
    // Group positions are worked out relative to the zone, so it sits at its root's origin.
    zone->SetLocalPosition({0, 0, 0});
    content.zoneObj = zone;
    // Stored once zoneObj is set, because DoSpawnNewGroup parents its groups to the zone in this
    // copy.
    ls->nowLevelContent = content;
}

void LevelManager::DoSpawnNewLevel() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = levelSaver.Get();
    if (!ls || (gs && gs->isGameEnd)) return;
    DoSpawnLevelBatteryBases(ls->nowLevelContent.widthSize, ls->nowLevelContent.heightSize);
}

void LevelManager::DoSpawnLevelBatteryBases(int widthSize, int heightSize) {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return;
    for (int x = 0; x < widthSize; ++x)
        for (int y = 0; y < heightSize; ++y) {
            // On a level with covers the last group of the grid is passed on as empty: for 3 by 2
            // that is x = 2, y = 1. Without covers no group is.
            bool lastOfCoverLevel = ls->nowLevelContent.hasCover && x == widthSize - 1 && y == heightSize - 1;
            DoSpawnNewGroup(x, y, lastOfCoverLevel);
        }
}

// Builds one group in a fixed order: the group is placed and listed, its bases are attached, box
// and golden marks are applied, and batteries come last, because a closed box means there are none
// to deal.
void LevelManager::DoSpawnNewGroup(int positionX, int positionY, bool isEmpty) {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return;
    eng::GameObject* groupObj = ls->SpawnNewLevel(LevelType::BATTERY_GROUP);
    auto* group = groupObj ? groupObj->GetComponent<BatteryGroupController>() : nullptr;
    if (!group) return;  // the scene has no group template
    LevelContent& c = ls->nowLevelContent;
    groupObj->SetParent(c.zoneObj.Get(), false);
    // For a 3 by 2 grid of 4-base groups the rows are 5 * 4 + 6 = 26 apart, so group (0, 0) lands
    // at x = 0 - 16 - 5 = -21 and z = 0 - 2 - 13 = -15, and group (2, 1) at x = 11, z = 11.
    groupObj->SetLocalPosition(
        level_layout::GroupPosition(positionX, positionY, c.widthSize, c.heightSize, c.groupsSize));
    group->PositionX = positionX;
    group->PositionY = positionY;
    group->HasCover = c.hasCover;
    group->Init();
    ls->NowTotalLevelGroupList.push_back(group);

    const int n = c.groupsSize;
    for (int i = 0; i < n; ++i) {
        eng::GameObject* baseObj = ls->SpawnNewLevel(LevelType::BATTERY_BASE);
        auto* base = baseObj ? baseObj->GetComponent<BatteryBaseController>() : nullptr;
        // A base that cannot be spawned is skipped, so the group's list may be shorter than
        // groupsSize.
        if (!base) continue;
        baseObj->SetParent(groupObj, false);
        baseObj->SetLocalPosition(level_layout::BasePosition(i));
        // The link back to the group and the group's own list are both in place before the base's
        // Init runs.
        base->NowConnectedBatteryGroupController = group;
        group->batteryBaseControllersList.push_back(base);
        base->Init();
        // First base 2, middle ones 1, the last 0 (a lone base counts as the first).
        base->DoChangeWallType(i == 0 ? 2 : i == n - 1 ? 0 : 1);
    }
    // Tells whether this grid position is on a list; a level without the list has no such
    // positions.
    auto holds = [positionX, positionY](const std::shared_ptr<PositionList>& list) {
        if (!list) return false;
        for (const auto& p : *list)
            if (p.x == positionX && p.y == positionY) return true;
        return false;
    };
    if (holds(c.hasWoodenBoxGroupsPositionList)) group->DoCloseWoodenBox();
    // Checked before the boxed group returns below, so a position on both lists gets both marks.
    if (holds(c.hasGoldenBasesPositionList)) group->DoTurnGoldenBasesGroup();
    // A boxed group keeps its full size and gets no batteries.
    if (group->IsWoodenBoxClosed) return;
    group->DoSpawnGroupBatteries(isEmpty);
    auto& tweens = eng::Engine::Current().tweens();
    // The group grows from nothing to full size in half a second. Tweens already on the object are
    // cancelled first, or they could fight over its scale. A boxed group has returned by now and
    // skips this.
    groupObj->SetLocalScale(eng::Vec3::Zero());
    tweens.Cancel(groupObj);
    tweens.Scale(groupObj, eng::Vec3::One(), 0.5f).SetEase(eng::Ease::OutCubic);
}

bool LevelManager::DoDecreaseMoves(int stepsAmount) {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return false;
    const int left = puzzle::MovesAfter(ls->NowMoveSteps, stepsAmount);
    ls->SetNowMoveSteps(left);
    if (left > 0) return true;
    DoCheckOutOfMoves();
    return false;
}

bool LevelManager::IsBoxCountPending() const {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return false;
    for (const auto& h : ls->NowTotalLevelGroupList) {
        const BatteryGroupController* g = h.Get();
        // Fitted but not yet completed: its fitted sequence, which counts the boxes, is to come.
        if (!g || !g->IsFitted || g->IsCompleted) continue;
        for (const puzzle::Place p : puzzle::NeighbourPlaces({g->PositionX, g->PositionY}))
            if (const BatteryGroupController* n = ls->GetNowBatteryGroup(p.x, p.y); n && n->IsWoodenBoxClosed)
                return true;
    }
    return false;
}

void LevelManager::DoCheckOutOfMoves() {
    LevelSaver* ls = levelSaver.Get();
    GameSaver* gs = Registry::Saver();
    if (!ls || !gs) return;
    const bool on = gs->isGameStart && !gs->isGameEnd;
    if (!puzzle::IsLost(ls->NowMoveSteps, on, on && ls->NowMoveSteps <= 0 && IsBoxCountPending())) return;
    if (PuzzleFlow* gm = ViewOf<PuzzleFlow>(gs->GameManager)) gm->DoEndGame(false);
}

void LevelManager::DoResetAllBases() {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return;
    // A new deal costs one move per grid position, 6 on a 3 by 2 grid. With 6 or fewer left the
    // moves drop to zero and the old groups stay on the board.
    if (!DoDecreaseMoves(ls->nowLevelContent.widthSize * ls->nowLevelContent.heightSize)) return;
    // The live list is emptied before the new groups are added, so lookups by position cannot find
    // the old ones. The copy is what lets those still be switched off; they are deactivated here,
    // not destroyed.
    auto groups = ls->NowTotalLevelGroupList;
    ls->NowTotalLevelGroupList.clear();
    for (auto& g : groups)
        if (BatteryGroupController* group = g.Get()) group->gameObject()->SetActive(false);
    DoSpawnNewLevel();
}

void LevelManager::DoLevelEnding() {
    // Ends a run still in progress, so that two endings do not overlap.
    StopRoutine(kEndingRoutine);
    StartRoutine(kEndingRoutine, DoLevelEndingAnimation());
}

eng::Routine LevelManager::DoLevelEndingAnimation() {
    auto& tweens = eng::Engine::Current().tweens();
    LevelSaver* ls = levelSaver.Get();
    if (!ls) co_return;
    eng::Handle<eng::Light> lightH = ls->EndingGlobalLight;
    if (eng::Light* light = lightH.Get()) {
        light->intensity = 1;
        tweens.Cancel(light->gameObject());
        tweens
            .Value(light->gameObject(), 1.0f, 0.25f, 0.5f,
                   [lightH](float v) {
                       if (auto* l = lightH.Get()) l->intensity = v;
                   })
            .SetEase(eng::Ease::InOutSine);
    }
    if (eng::GameObject* off = ls->EndingOffLightBulbObj.Get()) off->SetActive(true);
    if (eng::GameObject* on = ls->EndingOnLightBulbObj.Get()) on->SetActive(false);
    if (eng::Component* pump = ls->EndingPipeHosePump.Get()) pump->SetEnabled(true);
    co_await eng::WaitForSeconds(1.5f);

    ls = levelSaver.Get();
    if (!ls) co_return;
    GameHandler::DoHaptic(eng::HapticType::Success);
    GameSaver* gs = Registry::Saver();
    if (PuzzleSounds* audio = gs ? ViewOf<PuzzleSounds>(gs->AudiosHandler) : nullptr)
        audio->PlayPuzzleSfx(PuzzleSounds::Sfx::SuccessLightOn, 0.2, true);
    if (eng::Component* pump = ls->EndingPipeHosePump.Get()) pump->SetEnabled(true);
    eng::GameObject* onBulb = ls->EndingOnLightBulbObj.Get();
    eng::GameObject* offBulb = ls->EndingOffLightBulbObj.Get();
    if (onBulb) onBulb->SetActive(true);
    if (offBulb) offBulb->SetActive(false);
    if (!onBulb) co_return;
    // The bulb flickers before it stays lit: off at 0.1 s, on at 0.3, off at 0.4, on for good at 0.5.
    // The calls hang on the bulb itself; switching it off between them does not end them.
    tweens.Cancel(onBulb);
    eng::Handle<eng::GameObject> bulb = onBulb;
    auto set = [bulb](bool on) {
        return [bulb, on] {
            if (eng::GameObject* b = bulb.Get()) b->SetActive(on);
        };
    };
    tweens.DelayedCall(onBulb, 0.1f, set(false));
    tweens.DelayedCall(onBulb, 0.3f, set(true));
    tweens.DelayedCall(onBulb, 0.4f, set(false));
    tweens.DelayedCall(onBulb, 0.5f, set(true));
}

LevelType LevelManager::DoGetRandomLevelType(int level) {
    LevelSaver* ls = levelSaver.Get();
    if (!ls) return LevelType::NONE;
    // Only a lookup: reseeding a stream here would deal the level being played differently.
    if (ls->IsLevelHasScheduleContent(level)) return ls->GetNowLevelScheduleTemplateContent(level).levelType;
    // Reached only when the level has no scheduled row, so a schedule takes precedence over a
    // saved draw. With neither, the answer is NONE.
    if (ls->IsLevelHasSavedRandomTemplate(level))
        return ls->GetNowLevelSavedRandomTemplateContent(level).levelType;
    return LevelType::NONE;
}
