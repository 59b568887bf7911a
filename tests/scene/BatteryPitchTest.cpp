// How large a level's batteries are on a phone: every level's board is framed as near as it fits
// (its whole box inside the board area, the camera aimed at its middle, and no longer inside it
// from any nearer however it is aimed), and the distance
// between neighbouring batteries, in CSS pixels of a 390 px wide portrait page, is at least what
// this framing gives the levels below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "presentation/CameraHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelSaver.h"
#include "scene/GameScreens.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"

namespace {

constexpr float kCanvasUnitsPerCssPixel = 1125.0f / 390.0f;

class BatteryPitchTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {.testMode = false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        ls_ = gs_->GetLevelSaver();
        cam_ = gs_->GetCameraHandler();
        RunSeconds(0.5);
    }
    // Starts `level` and waits until play begins, its camera settled.
    void Play(int level) {
        ls_->SetNowLevel(level);
        gs_->GetGameManager()->DoFirstGame();
        RunSeconds(0.6);
        engine().input().QueuePointerDown({562, 2330});
        engine().input().QueuePointerUp({562, 2330});
        RunSeconds(5);
    }
    // Every base's press point on the canvas.
    std::vector<eng::Vec2> BasePoints() {
        std::vector<eng::Vec2> out;
        for (const auto& g : ls_->NowTotalLevelGroupList)
            for (const auto& b : g.Get()->batteryBaseControllersList)
                out.push_back(scene::BasePressPoint(*b.Get()));
        return out;
    }
    // The smallest distance from a base to its nearest neighbour, in CSS pixels.
    static float SmallestPitch(const std::vector<eng::Vec2>& points) {
        float smallest = 1e9f;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = 0; j < points.size(); ++j)
                if (i != j) {
                    const eng::Vec2 d = points[i] - points[j];
                    smallest = std::min(smallest, std::sqrt(d.x * d.x + d.y * d.y));
                }
        return smallest / kCanvasUnitsPerCssPixel;
    }
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    LevelSaver* ls_ = nullptr;
    CameraHandler* cam_ = nullptr;
};

TEST_F(BatteryPitchTest, EveryBoardIsFramedAsNearAsItFits) {
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Play(level);
        const LevelContent& c = ls_->GetNowLevelContent();
        const level_layout::Bounds box = level_layout::BoardBounds(c.widthSize, c.heightSize, c.groupsSize);
        const float framed = ls_->FramedStartCameraDistance(*cam_);
        EXPECT_NEAR(cam_->GetVCamList().front().Get()->Framing()->cameraDistance, framed, 1e-3f);
        // It fits there, and nearer by half a unit it no longer does, however it is aimed.
        EXPECT_TRUE(cam_->BoardFits(box.min, box.max, framed));
        EXPECT_FALSE(cam_->BoardFits(box.min, box.max, framed - 0.5f));
        // The play camera is aimed as the framing says, and from its follow target the board
        // would not fit at that distance unless it is centred there already.
        const CameraHandler::BoardFraming f = cam_->FrameBoard(box.min, box.max, c.startCameraDistance);
        const eng::Vec3 aim = cam_->GetVCamList().front().Get()->Framing()->trackedObjectOffset;
        EXPECT_NEAR(aim.x, f.aimOffset.x, 1e-4f);
        EXPECT_NEAR(aim.y, f.aimOffset.y, 1e-4f);
        EXPECT_NEAR(aim.z, f.aimOffset.z, 1e-4f);
        EXPECT_TRUE(cam_->BoardFitsAimed(box.min, box.max, framed, aim));
        // The batteries stand in the middle of the board area, across and up.
        const std::vector<eng::Vec2> points = BasePoints();
        float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
        for (eng::Vec2 p : points) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            low = std::min(low, p.y), high = std::max(high, p.y);
        }
        const float areaMiddle =
            eng::Canvas::kReferenceResolution.y / 2 +
            (scene::ScreenLayout::kBoardAreaBottom + scene::ScreenLayout::kBoardFramingTop) / 2;
        EXPECT_NEAR((left + right) / 2, eng::Canvas::kReferenceResolution.x / 2, 2);
        // Up by a little less than the middle: the box keeps room for lifted batteries above.
        EXPECT_NEAR((low + high) / 2, areaMiddle, 40);
        // Every battery's middle is on the screen, between the fever bar and the praise band.
        for (eng::Vec2 p : BasePoints()) {
            EXPECT_GT(p.x, 0);
            EXPECT_LT(p.x, eng::Canvas::kReferenceResolution.x);
            EXPECT_GT(p.y, eng::Canvas::kReferenceResolution.y / 2 + scene::ScreenLayout::kBoardAreaBottom);
            EXPECT_LT(p.y, eng::Canvas::kReferenceResolution.y / 2 + scene::ScreenLayout::kBoardFramingTop);
        }
    }
}

TEST_F(BatteryPitchTest, NeighbouringBatteriesStandFarEnoughApartOnAPhone) {
    struct Case {
        int level;
        // Measured 38.1, 35.0, 23.9 and 33.3 (29.9, 23.6, 18.0 and 22.9 with the camera aimed at
        // a fixed point, at 58 degrees through a 40 degree lens).
        float smallestCssPixels;
    };
    const Case cases[] = {{1, 37.8f}, {9, 34.7f}, {13, 23.6f}, {30, 33.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Play(c.level);
        EXPECT_GE(SmallestPitch(BasePoints()), c.smallestCssPixels);
    }
}

}  // namespace
