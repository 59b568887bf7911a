#pragma once
// A battery group: one cell of the level's grid, a row of bases from first to last. The puzzle's
// rule lives here: a group is fitted when every base holds a battery and all are one colour. The
// lamps on the last base show how many batteries share the commonest colour. A fitted group
// scores at once, plays its fitted sequence, flies off and is replaced at the same place. A
// golden group counts for the golden-base goal; a wooden box keeps a group shut until enough of
// its neighbours have been fitted.

#include <vector>

#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class BatteryBaseController;
class UIBoxLockController;

class BatteryGroupController : public BaseGameScript {
    ENGINE_COMPONENT(BatteryGroupController)
  public:
    static constexpr const char* kFitFailRoutine = "DoFitFailAnimation";
    static constexpr const char* kFittedRoutine = "DoFullyFittedBatteryAnimation";
    static constexpr const char* kFittedEchoRoutine = "DoFullyFittedBatteryEcho";
    static constexpr const char* kShakeRoutine = "DoShakeGroupAnimation";
    static constexpr const char* kOpenBoxRoutine = "DoOpenWoodenBoxAnimation";
    static constexpr const char* kBoxShakeRoutine = "DoBoxShakeAnimation";
    // The draw layer of a group on its way off the board (fitted, or out of its broken box): it
    // shows over the floor but under the groups still in play, whose view it never blocks.
    static constexpr int kLeavingDrawLayer = -1;

    bool IsGoldenBasesGroup = false;
    bool IsWoodenBoxClosed = false;
    bool IsCompleted = false;
    bool IsChanging = false;
    bool IsFitted = false;
    bool HasCover = false;
    std::vector<eng::Handle<BatteryBaseController>> batteryBaseControllersList;
    int PositionX = -1, PositionY = -1;
    eng::Handle<UIBoxLockController> NowUIBoxLockController;
    int NowWoodenBoxCost = 0;

    void DoSpawnGroupBatteries(bool isEmpty);
    void DoCheckBatteriesPairs();
    // Whether one of the group's bases is still out of play: after an exchange, and while the group
    // is laid out, a base takes no touch until what it now holds (a battery, or nothing) has settled.
    bool HasBaseLanding() const;
    void DoFullyFittedBattery();
    void DoTurnGoldenBasesGroup();
    void DoCloseWoodenBox();
    void DoOpenWoodenBox();
    // A tap on the box: it rattles (see BatteryBaseController::DoShakeLockedAnimation).
    void DoShakeLockedAnimation();
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    eng::Routine FitFailRoutine();
    eng::Routine FittedRoutine();
    eng::Routine ShakeGroupRoutine();
    eng::Routine OpenWoodenBoxRoutine();
    eng::Routine BoxShakeRoutine();
    // From now on the group draws under the groups in play.
    void DoDrawAsLeaving();

    eng::TweenRef lockedShake_;
};
