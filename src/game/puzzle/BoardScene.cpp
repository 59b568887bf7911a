/*
 * Turns the running level's components into a plain board model, so that a choice can be worked
 * out without touching the scene. ReadBoard walks the level saver's groups and their bases, copies
 * their state and keeps a handle beside each copied piece, so a place in the model leads back to
 * its component. RefOf goes the other way, from component to place. The result is a snapshot:
 * later changes in the scene do not reach it.
 */
#include "puzzle/BoardScene.h"

#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "shell/GameSaver.h"

namespace puzzle {

BaseRef SceneBoard::RefOf(const BatteryBaseController* base) const {
    // A handle whose object is gone also gives null, so without this check a null base could match
    // it and get a real place.
    if (!base) return {};
    for (size_t g = 0; g < bases.size(); ++g)
        for (size_t i = 0; i < bases[g].size(); ++i)
            if (bases[g][i].Get() == base) return {static_cast<int>(g), static_cast<int>(i)};
    return {};
}

bool BatteryInView(const BatteryBaseController& base) {
    const eng::GameObject* cover = base.CoverObj.Get();
    const eng::GameObject* lid = base.CoverRotateNodeObj.Get();
    if (!cover || !cover->activeInHierarchy() || !lid) return true;
    float angle = lid->localEulerAngles().z;
    // Brings angles above 180 below zero, so a lid slightly past shut does not pass for open: 350
    // becomes -10 and is out of view, 30 stays 30 and is in view.
    if (angle > 180) angle -= 360;
    return angle > 20;
}

SceneBoard ReadBoard(const GameSaver& gs) {
    SceneBoard out;
    LevelSaver* ls = gs.GetLevelSaver();
    if (!ls) return out;
    const LevelContent& content = ls->NowLevelContentRef();
    Board& b = out.board;
    b.width = content.widthSize;
    b.height = content.heightSize;
    b.groupsSize = content.groupsSize;
    b.hasCover = content.hasCover;
    b.movesLeft = ls->NowMoveSteps;
    // Out of moves no exchange is taken, even while the last box count is still to come.
    b.gameOn = gs.isGameStart && !gs.isGameEnd && ls->NowMoveSteps > 0;
    if (content.goalsList) b.goals = *content.goalsList;
    if (content.hasGoldenBasesPositionList)
        for (const eng::Vec2& p : *content.hasGoldenBasesPositionList)
            b.goldenPositions.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
    for (const auto& h : ls->NowTotalLevelGroupList) {
        BatteryGroupController* g = h.Get();
        if (!g) continue;
        BoardGroup mg;
        mg.x = g->PositionX;
        mg.y = g->PositionY;
        mg.golden = g->IsGoldenBasesGroup;
        mg.boxed = g->IsWoodenBoxClosed;
        mg.boxCost = g->NowWoodenBoxCost;
        mg.fitted = g->IsFitted;
        mg.changing = g->IsChanging;
        mg.completed = g->IsCompleted;
        mg.hasCover = g->HasCover;
        mg.active = g->gameObject()->activeInHierarchy();
        std::vector<eng::Handle<BatteryBaseController>> handles;
        for (const auto& bh : g->batteryBaseControllersList) {
            BatteryBaseController* base = bh.Get();
            // A base that is gone is left out of both lists, so they stay parallel, but a later
            // base's index can then differ from its index in the group's own list.
            if (!base) continue;
            const BatteryController* battery = base->NowConnectedBatteryController.Get();
            const eng::BoxCollider* target = base->BatteryBaseCollider.Get();
            mg.bases.push_back({battery ? battery->NowColorIndex : kBoardEmpty, base->IsCoverClosed,
                                BatteryInView(*base), target && target->enabled()});
            handles.push_back(bh);
        }
        b.groups.push_back(std::move(mg));
        out.groups.push_back(h);
        out.bases.push_back(std::move(handles));
    }
    return out;
}

}  // namespace puzzle
