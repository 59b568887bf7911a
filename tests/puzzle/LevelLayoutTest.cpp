// Where the board's groups stand and how big the floor is, by the formula and on the real board;
// and that playing a level, winning groups and restarting it leave the level table as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"

namespace {

TEST(LevelLayoutTest, GroupPlacementTable) {
    struct Case {
        int w, h, g;
        float spacing;
        std::vector<float> xs, zs;
    };
    // Levels 1, 9, 4, 5, 14 and 13.
    const Case cases[] = {
        {2, 2, 2, 16, {-13, 3}, {-8, 8}},         {2, 2, 4, 26, {-13, 3}, {-15, 11}},
        {2, 3, 3, 15, {-13, 3}, {-15, 0, 15}},    {2, 3, 4, 17, {-13, 3}, {-19, -2, 15}},
        {2, 2, 5, 25, {-13, 3}, {-14.5f, 10.5f}}, {3, 3, 3, 15, {-21, -5, 11}, {-15, 0, 15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.g));
        EXPECT_FLOAT_EQ(level_layout::RowSpacing(c.h, c.g), c.spacing);
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y) {
                eng::Vec3 p = level_layout::GroupPosition(x, y, c.w, c.h, c.g);
                EXPECT_FLOAT_EQ(p.x, c.xs[static_cast<size_t>(x)]);
                EXPECT_FLOAT_EQ(p.y, 0);
                EXPECT_FLOAT_EQ(p.z, c.zs[static_cast<size_t>(y)]);
            }
    }
    EXPECT_FLOAT_EQ(level_layout::BasePosition(3).z, 9);
    const std::pair<int, float> floors[] = {{1, 35}, {2, 35}, {3, 50}, {4, 65}};
    for (auto [w, x] : floors) {
        eng::Vec3 s = level_layout::FloorScale(w);
        EXPECT_FLOAT_EQ(s.x, x) << w;
        EXPECT_FLOAT_EQ(s.y, 10);
        EXPECT_FLOAT_EQ(s.z, 60);
    }
}

class LevelBoardTest : public test::EngineTest {
  protected:
    void Boot(int level) {
        game_ = scene::BuildStartupScene(engine(), {false, level});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        ls_ = gs_->GetLevelSaver();
        RunSeconds(1.1);  // ready, and the groups have grown to full size
    }
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    LevelSaver* ls_ = nullptr;
};

TEST_F(LevelBoardTest, TheBoardStandsWhereTheTableSaysOnAFloorOfItsWidth) {
    const struct {
        int level;
        int groups, bases;
        float floorX;
    } cases[] = {{1, 4, 2, 35}, {13, 9, 3, 50}, {5, 6, 4, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // A fresh engine (and scene) per level.
        engine_.reset();
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        Boot(c.level);
        const LevelContent& content = ls_->GetNowLevelContent();
        ASSERT_EQ(static_cast<int>(ls_->NowTotalLevelGroupList.size()), c.groups);
        for (auto& h : ls_->NowTotalLevelGroupList) {
            BatteryGroupController* g = h.Get();
            eng::Vec3 expect = level_layout::GroupPosition(g->PositionX, g->PositionY, content.widthSize,
                                                           content.heightSize, content.groupsSize);
            EXPECT_EQ(g->gameObject()->localPosition(), expect);
            EXPECT_EQ(g->gameObject()->localScale(), eng::Vec3::One());
            ASSERT_EQ(static_cast<int>(g->batteryBaseControllersList.size()), c.bases);
            for (int i = 0; i < c.bases; ++i)
                EXPECT_EQ(
                    g->batteryBaseControllersList[static_cast<size_t>(i)]->gameObject()->localPosition(),
                    level_layout::BasePosition(i));
        }
        EXPECT_FLOAT_EQ(ls_->LevelFloorCubeObj->localScale().x, c.floorX);
    }
}

// A snapshot of the table's rows in comparable form.
std::string Describe(const std::map<int, LevelTemplateContent>& rows) {
    std::string out;
    for (const auto& [index, r] : rows) {
        out += std::to_string(index) + ":" + std::to_string(r.maxMoveSteps) + ":";
        for (const auto& [type, n] : *r.goalsList)
            out += std::to_string(static_cast<int>(type)) + "=" + std::to_string(n) + ",";
        auto list = [&out](const std::shared_ptr<const PositionList>& l) {
            out += "[";
            if (l)
                for (auto p : *l) out += std::to_string(p.x) + "/" + std::to_string(p.y) + ";";
            out += "]";
        };
        list(r.hasWoodenBoxGroupsPositionList);
        list(r.hasGoldenBasesPositionList);
        if (r.predebutBasesList)
            for (const auto& p : *r.predebutBasesList) {
                out += "{" + std::to_string(p.position.x) + "/" + std::to_string(p.position.y);
                for (int c : *p.batteriesColorIndexList) out += "," + std::to_string(c);
                out += "}";
            }
        out += "\n";
    }
    return out;
}

TEST_F(LevelBoardTest, PlayingAndRestartingALevelLeavesTheTableAsItWas) {
    Boot(1);
    const std::string table = Describe(ls_->GetLevelTemplateContentsList());
    GameManager* gm = gs_->GetGameManager();
    // Level 1 starts with the preset colours; swapping the red of (0,0) with the blue of (1,0)
    // fits both groups, uses their presets and counts the goal down. Taps go to the top middle,
    // where no button and no base is.
    engine().input().QueuePointerDown({562, 2330});
    engine().input().QueuePointerUp({562, 2330});
    RunSeconds(4.1);
    auto base = [&](int x, int y, int i) {
        for (auto& h : ls_->NowTotalLevelGroupList)
            if (h->PositionX == x && h->PositionY == y)
                return h->batteryBaseControllersList[static_cast<size_t>(i)].Get();
        return static_cast<BatteryBaseController*>(nullptr);
    };
    PlayerSaver* ps = gs_->GetPlayerSaver();
    PlayerManager* pm = ps->GetPlayerManager();
    ps->NowClickedBatteryBase = base(0, 0, 0);
    pm->DoMouseChooseBatteryBase();
    ps->NowClickedBatteryBase = base(1, 0, 0);
    pm->DoMouseChooseBatteryBase();
    EXPECT_EQ(ls_->GetNowLevelContent().goalsList->AmountOf(LevelGoalType::BATTERY_BASE), 10);
    RunSeconds(6);  // the fitted groups fly off and new ones come
    EXPECT_EQ(Describe(ls_->GetLevelTemplateContentsList()), table);
    // Lose it and restart: the table is still the same and the level starts over from it.
    gm->DoEndGame(false);
    RunSeconds(1.6);
    engine().input().QueuePointerDown({562, 2330});
    engine().input().QueuePointerUp({562, 2330});
    RunSeconds(1);
    EXPECT_EQ(Describe(ls_->GetLevelTemplateContentsList()), table);
    EXPECT_EQ(ls_->GetNowLevelContent().goalsList->AmountOf(LevelGoalType::BATTERY_BASE), 12);
    // The presets came from the table again: group (1,0) starts blue, red once more.
    BatteryBaseController* b0 = base(1, 0, 0);
    BatteryBaseController* b1 = base(1, 0, 1);
    ASSERT_TRUE(b0 && b1);
    EXPECT_EQ(b0->NowConnectedBatteryController->NowColorIndex, 1);
    EXPECT_EQ(b1->NowConnectedBatteryController->NowColorIndex, 0);
}

}  // namespace
