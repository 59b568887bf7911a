// The game's screens driven by the real start-up scene: home slots, stars, progress, broadcasts,
// hints, which screen shows in each phase, the camera rig's requests and the level themes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameFixture.h"
#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Tween.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/UIGoalController.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"

namespace {

// Drives the game built by the start-up scene through taps, direct handler calls and simulated
// time, then compares what is visible, coloured or moved with expected values. The fixture builds
// the scene for a test and keeps pointers to its handlers, which the helpers read. A typical test
// calls ReadyLevel to reach the home screen, Tap to start play, then runs about 4 s so the start
// animation is over before it looks at the board. Colours are compared channel by channel within
// 1e-4, so float rounding does not fail a match.
bool Same(eng::Rgba a, eng::Rgba b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
}

class ScreensTest : public test::GameTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        gui_ = gs_->GetGUIHandler();
        cam_ = gs_->GetCameraHandler();
        theme_ = gs_->GetThemeHandler();
        ls_ = gs_->GetLevelSaver();
        RunSeconds(0.5);  // start-up's own ready
    }
    // Plays `level` from a fresh reset: ready after 0.5 s.
    void ReadyLevel(int level) {
        ls_->SetNowLevel(level);
        gs_->GetGameManager()->DoFirstGame();
        RunSeconds(0.5);
    }
    bool Shown(const eng::Handle<eng::GameObject>& h) { return h.Get() && h.Get()->activeInHierarchy(); }
    std::string Screen() {
        std::string s;
        auto add = [&](bool on, const char* name) {
            if (on) s += std::string(s.empty() ? "" : " ") + name;
        };
        add(Shown(gui_->HomeUIGroup), "home");
        add(Shown(gui_->GamingUIGroup), "gaming");
        add(Shown(gui_->ResultUIGroup), "result");
        add(Shown(gui_->FixedProgressBarObj), "progress");
        return s;
    }
    float Distance(int i = 0) {
        return cam_->GetVCamList()[static_cast<size_t>(i)].Get()->Framing()->cameraDistance;
    }

    GUIHandler* gui_ = nullptr;
    CameraHandler* cam_ = nullptr;
    ThemeHandler* theme_ = nullptr;
    LevelSaver* ls_ = nullptr;
};

TEST_F(ScreensTest, LevelSlotsShowTheLevelsAroundTheCurrentOneAndPulseItsConnector) {
    struct Case {
        int level;
        std::string texts[5];
        int passed;   // slots (and connectors) before this index take the passed colour
        int current;  // the slot that hops
    };
    // Two won levels before the current one where there are, then the levels to come.
    const Case cases[] = {{1, {"1", "2", "3", "4", "5"}, 0, 0},
                          {2, {"1", "2", "3", "4", "5"}, 1, 1},
                          {7, {"5", "6", "7", "8", "9"}, 2, 2},
                          {10, {"8", "9", "10", "11", "12"}, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ReadyLevel(c.level);
        const eng::Rgba enable = gui_->EnableLevelSlotColor, disable = gui_->DisableLevelSlotColor;
        ASSERT_FALSE(Same(enable, disable));
        for (int i = 0; i < 5; ++i) {
            size_t k = static_cast<size_t>(i);
            EXPECT_EQ(gui_->HomeLevelSlotTextsList[k].Get()->text, c.texts[i]);
            EXPECT_TRUE(Same(gui_->HomeLevelSlotImagesList[k].Get()->color, i < c.passed ? enable : disable))
                << i;
        }
        // 0.4 s into a cycle the current slot is at the top of its hop and the connector into it
        // has gone halfway to white; the others rest.
        RunSeconds(0.4);
        for (int i = 0; i < 5; ++i) {
            float y = gui_->HomeLevelSlotObjsList[static_cast<size_t>(i)].Get()->localPosition().y;
            if (i == c.current)
                EXPECT_GT(y, 40) << i;
            else
                EXPECT_EQ(y, 0) << i;
        }
        for (int i = 0; i < 4; ++i) {
            eng::Rgba col = gui_->HomeLevelMidCubeImagesList[static_cast<size_t>(i)].Get()->color;
            eng::Rgba rest = i < c.passed ? enable : disable;
            if (i == c.current - 1) {
                // Halfway from its resting colour to white.
                EXPECT_NEAR(col.r, (rest.r + 1) / 2, 0.02f) << i;
                EXPECT_NEAR(col.b, (rest.b + 1) / 2, 0.02f) << i;
            } else
                EXPECT_TRUE(Same(col, rest)) << i;
        }
        // Play starting stops the hops.
        EXPECT_TRUE(gui_->IsRoutineRunning(GUIHandler::kHomeSlotRoutine));
        Tap();
        EXPECT_FALSE(gui_->IsRoutineRunning(GUIHandler::kHomeSlotRoutine));
    }
}

TEST_F(ScreensTest, StarsAndProgressBeyondOne) {
    // The three in-game stars come first, then the three on the result screen, so "*..*.." reads
    // as one star lit in both rows.
    const eng::Handle<eng::Image>* stars[] = {&gui_->GamingStar001Image, &gui_->GamingStar002Image,
                                              &gui_->GamingStar003Image, &gui_->ResultStar001Image,
                                              &gui_->ResultStar002Image, &gui_->ResultStar003Image};
    auto shownStars = [&] {
        std::string s;
        for (auto* st : stars) s += st->Get()->enabled() ? '*' : '.';
        return s;
    };
    // An amount of 4 is expected to light nothing; it is not cut down to 3.
    const std::pair<int, const char*> starCases[] = {
        {0, "......"}, {1, "*..*.."}, {2, "**.**."}, {3, "******"}, {4, "......"}};
    for (auto [amount, expected] : starCases) {
        gui_->SetStarAmount(amount);
        EXPECT_EQ(shownStars(), expected) << amount;
    }

    // Reads the object's own switch, whatever state its parents are in. Shown would mix in whether
    // the surrounding group is visible, and these checks run without play having started.
    auto on = [](const eng::Handle<eng::GameObject>& h) { return h.Get()->activeSelf(); };
    gui_->SetProgressBarPercent(0.25f);
    EXPECT_TRUE(on(gui_->GamingUnfinishImageObj));
    EXPECT_FALSE(on(gui_->GamingFinishedImageObj));
    EXPECT_FLOAT_EQ(gui_->FixedProgressBarImage.Get()->gameObject()->localScale().x, 0.25f);
    // Progress past the goal counts as finished, while the bar's scale and the fill amounts stop
    // at 1.
    gui_->SetProgressBarPercent(1.3f);
    EXPECT_FALSE(on(gui_->GamingUnfinishImageObj));
    EXPECT_TRUE(on(gui_->GamingFinishedImageObj));
    EXPECT_FLOAT_EQ(gui_->FixedProgressBarImage.Get()->gameObject()->localScale().x, 1);
    for (auto& bar : gui_->GamingProgressFillBarImagesList) EXPECT_FLOAT_EQ(bar.Get()->fillAmount, 1);
    EXPECT_TRUE(Same(gui_->FixedLeftCircleImage.Get()->color, gui_->GamingProgressBarBackgroundColor));
    EXPECT_TRUE(Same(gui_->FixedRightCircleImage.Get()->color, gui_->GamingProgressBarBackgroundColor));
}

TEST_F(ScreensTest, ASecondBroadcastRestartsTheHold) {
    auto alpha = [&] { return gui_->FixedBroadcastText.Get()->color.a; };
    gui_->DoBroadcastMessage("first", false);
    EXPECT_EQ(alpha(), 1);
    RunSeconds(0.6);
    gui_->DoBroadcastMessage("No space", true);
    EXPECT_EQ(gui_->FixedBroadcastText.Get()->text, "No space");
    EXPECT_TRUE(Same(gui_->FixedBroadcastText.Get()->color, {1, 0, 0, 1}));
    // The angle is read in the 0 to 360 range, so a tilt of -20 shows up as 340 and one of -30 as
    // 330.
    float tilt = gui_->FixedBroadcastBackgroundImage.Get()->gameObject()->localEulerAngles().z;
    EXPECT_TRUE(tilt >= 330 - 1e-3 && tilt <= 340 + 1e-3) << tilt;  // -20..-30 degrees
    RunSeconds(0.6);  // 1.2 s after the first: it would be fading by now
    EXPECT_EQ(alpha(), 1);
    // The second message is now 0.6 + 0.65 = 1.25 s old. Full alpha at 0.6 s and partial alpha
    // here place the start of its fade between the two; 0.4 s later text and background must both
    // be gone.
    RunSeconds(0.65);  // 1.25 s after the second: fading
    EXPECT_GT(alpha(), 0);
    EXPECT_LT(alpha(), 1);
    RunSeconds(0.4);
    EXPECT_EQ(alpha(), 0);
    EXPECT_EQ(gui_->FixedBroadcastImage.Get()->color.a, 0);
}

// The refused-save message stays up longer and larger, and the broadcast after it is a usual one
// again: its own size, letters and tilt.
TEST_F(ScreensTest, TheCannotSaveMessageStaysLongerAndLeavesTheNextBroadcastAsUsual) {
    eng::Text* text = gui_->FixedBroadcastText.Get();
    eng::GameObject* backdrop = gui_->FixedBroadcastBackgroundImage.Get()->gameObject();
    const int usualSize = text->fontSize;
    gui_->DoCannotSave();
    EXPECT_EQ(text->text, "Progress cannot be saved in this browser");
    EXPECT_TRUE(Same(text->color, {1, 0, 0, 1}));
    EXPECT_LT(text->fontSize, usualSize);
    EXPECT_FLOAT_EQ(backdrop->localScale().x, 2);
    RunSeconds(2.5);  // a usual broadcast would be gone by now
    EXPECT_EQ(text->color.a, 1);
    RunSeconds(1.1);
    EXPECT_EQ(text->color.a, 0);

    gui_->DoNoSpace();
    EXPECT_EQ(text->text, "No space");
    EXPECT_EQ(text->fontSize, usualSize);
    EXPECT_FLOAT_EQ(backdrop->localScale().x, 1);
    const float tilt = backdrop->localEulerAngles().z;
    EXPECT_TRUE(tilt >= 330 - 1e-3 && tilt <= 340 + 1e-3) << tilt;
}

TEST_F(ScreensTest, EachHintBelongsToItsLevel) {
    // Pairs of level and hint index, where -1 means no hint. The indices do not rise with the
    // level: level 5 has hint 5, while level 16 has hint 4.
    const std::pair<int, int> table[] = {{1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, 5}, {9, 3}, {16, 4}, {17, -1}};
    for (auto [level, hint] : table) EXPECT_EQ(GUIHandler::TutorialIndexForLevel(level), hint) << level;

    // Level 5 shows the sixth hint as play is unblocked, and a tap puts it away.
    ReadyLevel(5);
    // This first tap starts play, and the hint is looked for once the start animation has had its
    // 4 s. The second tap below puts the hint away instead.
    Tap();
    RunSeconds(4);
    for (size_t i = 0; i < gui_->FixedTutorialObjsList.size(); ++i)
        EXPECT_EQ(Shown(gui_->FixedTutorialObjsList[i]), i == 5) << i;
    EXPECT_TRUE(gs_->isGameTutorialing);
    Tap();
    EXPECT_FALSE(gs_->isGameTutorialing);
    for (auto& hint : gui_->FixedTutorialObjsList) EXPECT_FALSE(Shown(hint));
}

TEST_F(ScreensTest, ScreensFollowThePhasesThroughALossAndAWin) {
    GameManager* gm = gs_->GetGameManager();
    ls_->SetNowLevel(3);
    gm->DoFirstGame();
    EXPECT_EQ(Screen(), "progress");  // reset: only the overlay's progress bar
    RunSeconds(0.5);
    EXPECT_EQ(Screen(), "home");
    Tap();
    EXPECT_EQ(Screen(), "gaming");
    EXPECT_TRUE(cam_->MainCameraBlur.Get()->enabled());  // the start animation blurs the board
    RunSeconds(4);
    EXPECT_FALSE(cam_->MainCameraBlur.Get()->enabled());
    EXPECT_EQ(Screen(), "gaming");

    // The end call hides every group at once. After a loss the result screen is up within 0.5 s,
    // far sooner than after the win further down.
    gm->DoEndGame(false);
    EXPECT_EQ(Screen(), "");
    RunSeconds(0.5);
    EXPECT_EQ(Screen(), "result");
    EXPECT_EQ(gui_->ResultGameOverText.Get()->text, "Out of Moves");
    EXPECT_EQ(gui_->ResultTapToRetryText.Get()->text, "Tap to Restart");
    EXPECT_TRUE(Shown(gui_->ResultBlackBackgroundObj));
    EXPECT_FALSE(Shown(gui_->ResultNextLevelButtonObj));

    RunSeconds(1.1);
    Tap();  // tap to retry
    EXPECT_EQ(Screen(), "progress");
    RunSeconds(0.5);
    Tap();
    RunSeconds(4);
    gm->DoEndGame(true);
    EXPECT_EQ(Screen(), "");
    // Looking at 6.9 s and again at 7.05 s brackets the moment the win's result screen appears, so
    // a delay that becomes shorter or longer fails here.
    RunSeconds(6.9);
    EXPECT_EQ(Screen(), "");
    RunSeconds(0.15);
    EXPECT_EQ(Screen(), "result");
    EXPECT_EQ(gui_->ResultGameOverText.Get()->text, "Level Completed!");
    EXPECT_TRUE(Shown(gui_->ResultNextLevelButtonObj));
    EXPECT_FALSE(Shown(gui_->ResultBlackBackgroundObj));
    // Checks the text's own switch, because a loss earlier in this test had turned it on and the
    // win has to turn it off again.
    EXPECT_FALSE(gui_->ResultTapToRetryText.Get()->gameObject()->activeSelf());
}

TEST_F(ScreensTest, GoalCardsAreMadePerGoalAndRebuiltEachLevel) {
    ReadyLevel(3);  // row 6: green 16, base 16
    ASSERT_EQ(gui_->NowUIGoalControllersList.size(), 2u);
    // These raw pointers are good until the next ReadyLevel, which replaces the cards, so nothing
    // may use them after that.
    auto green = gui_->NowUIGoalControllersList.at(LevelGoalType::BATTERY_GREEN).Get();
    auto base = gui_->NowUIGoalControllersList.at(LevelGoalType::BATTERY_BASE).Get();
    EXPECT_EQ(green->gameObject()->localPosition().x, 0);
    EXPECT_EQ(base->gameObject()->localPosition().x, 175);
    EXPECT_EQ(base->gameObject()->localPosition().y, -115);
    EXPECT_EQ(green->GoalAmountText.Get()->text, "16");
    ReadyLevel(4);  // row 1: wooden box 2
    Frames(1);      // the old cards go at the end of a frame
    ASSERT_EQ(gui_->NowUIGoalControllersList.size(), 1u);
    EXPECT_EQ(gui_->NowUIGoalControllersList.count(LevelGoalType::WOODEN_BOX), 1u);
    // Counts the cards in the scene and not in the list, which catches an old card that was
    // dropped from the list but left in the scene.
    EXPECT_EQ(engine().scene().FindObjectsOfType<UIGoalController>(true).size(), 1u);
}

TEST_F(ScreensTest, AGemRisesPastTheScoreToTheMoneyCounterAndGoes) {
    ReadyLevel(3);
    Tap();
    RunSeconds(4);
    // Measured once, after play has begun, and compared with the gem in each frame of the flights
    // below.
    const eng::Rect score = gui_->GamingScoreText.Get()->GetComponent<eng::RectTransform>()->CanvasRect();
    // The comparisons are strict, so rectangles that merely share an edge do not overlap.
    auto overlaps = [](eng::Rect a, eng::Rect b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    // The corners of the area the game draws a gem's start from.
    for (eng::Vec2 from :
         {eng::Vec2{350, 950}, eng::Vec2{450, 950}, eng::Vec2{350, 1050}, eng::Vec2{450, 1050}}) {
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y);
        // Taken before the gem exists, so the count at the end shows whether its image was
        // removed.
        size_t before = engine().scene().FindObjectsOfType<eng::Image>().size();
        gui_->DoRewardingGemAnimation(from);
        // The newest child is the gem just requested. It is read before a frame runs, while it
        // still has its starting scale and position.
        eng::GameObject* gem = gui_->GamingAnimationGemParentObj.Get()->children().back();
        const eng::Vec2 start = from + gui_->GamingGemStartOffset;
        EXPECT_EQ(gem->localScale().x, 0);
        EXPECT_EQ(gem->localPosition().x, start.x);
        EXPECT_EQ(gem->localPosition().y, start.y);
        // The gem is destroyed during the loop, so it is looked up through a handle every frame;
        // the raw pointer would be left dangling.
        eng::Handle<eng::GameObject> h = gem;
        int framesOverScore = 0;
        eng::Vec3 last = gem->localPosition();
        for (int f = 0; f < 60; ++f) {
            Frames(1);
            eng::GameObject* g = h.Get();
            if (!g || g->IsDestroyed()) break;
            last = g->localPosition();
            // Frame index 29 is the 30th frame, 0.5 s in at 60 frames a second, when the gem has
            // grown to full size.
            if (f == 29) {
                EXPECT_NEAR(g->localScale().x, 1, 1e-4);
            }
            if (f == 44) {  // halfway along its flight: most of the rise done, little of the way across
                // Rising first and crossing late is what carries the gem around the score. Both
                // inequalities measure progress on the assumption that the target lies above and
                // to the right of the start.
                EXPECT_GT(last.y - start.y, 0.75f * (GUIHandler::kGemTarget.y - start.y));
                EXPECT_LT(last.x - start.x, 0.25f * (GUIHandler::kGemTarget.x - start.x));
            }
            if (overlaps(g->GetComponent<eng::RectTransform>()->CanvasRect(), score)) ++framesOverScore;
        }
        // Seen last a frame before it lands (it goes in the frame it arrives).
        EXPECT_NEAR(last.x, GUIHandler::kGemTarget.x, 0.12f * std::fabs(GUIHandler::kGemTarget.x - start.x));
        // The height is almost reached one frame early, while up to 12% of the sideways way may
        // remain, because the path ends mostly sideways.
        EXPECT_NEAR(last.y, GUIHandler::kGemTarget.y, 1.0f);
        EXPECT_EQ(framesOverScore, 0);
        RunSeconds(0.1);
        EXPECT_EQ(engine().scene().FindObjectsOfType<eng::Image>().size(), before);
    }
}

TEST_F(ScreensTest, DistanceRequestsRestartFromWhereTheyAre) {
    cam_->SetAllCameraDistance(50, 1);
    float start = Distance();
    RunSeconds(0.5);
    float mid = Distance();
    EXPECT_NEAR(mid, (start + 50) / 2, 1.0f);  // within a frame
    // The first request still has half its time to run. The new one must replace it and start from
    // the present distance, or the two would pull towards 50 and 20 together.
    cam_->SetAllCameraDistance(20, 1);
    RunSeconds(0.5);
    EXPECT_NEAR(Distance(), (mid + 20) / 2, 1.0f);
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(Distance(), 20);

    // A field-of-view request on a camera cancels its distance tween (both hang on its object).
    cam_->SetAllCameraDistance(80, 1);
    RunSeconds(0.5);
    // Halfway from 20 to 80, so about 50. The exact value is kept because the first camera must
    // stay right there.
    float held = Distance();
    eng::VirtualCamera* first = cam_->GetVCamList()[0].Get();
    cam_->SetVCameraFieldOfView(first, 30, 0.5f);
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(Distance(0), held);
    EXPECT_FLOAT_EQ(first->fieldOfView, 30);
    // For this camera 0.5 + 0.6 = 1.1 s have passed since its 1 s request, so it must have
    // arrived.
    EXPECT_FLOAT_EQ(Distance(1), 80);  // the other cameras went on
}

TEST_F(ScreensTest, TheWinViewComesBackToTheStartGroupOnReset) {
    ReadyLevel(3);
    EXPECT_EQ(cam_->GetNowCameraGroupIndex(), cam_->StartCameraIndex);
    Tap();
    RunSeconds(4);
    gs_->GetGameManager()->DoEndGame(true);
    RunSeconds(7.1);
    EXPECT_EQ(cam_->GetNowCameraGroupIndex(), 2);
    EXPECT_EQ(cam_->GetCameraGroupAnimator()->GetInteger("CameraGroupIndex"), 2);
    EXPECT_FLOAT_EQ(Distance(), 105);
    // The win view looks at its own target: only the play camera is aimed at the board's middle.
    const eng::Vec3 winAim = cam_->GetVCamList()[1].Get()->Framing()->trackedObjectOffset;
    EXPECT_FLOAT_EQ(winAim.x + winAim.y + winAim.z, 0);
    EXPECT_GT(eng::Length(cam_->GetVCamList()[0].Get()->Framing()->trackedObjectOffset), 0.5f);
    gs_->GetGameManager()->DoFirstGame();
    EXPECT_EQ(cam_->GetNowCameraGroupIndex(), 1);
    EXPECT_FLOAT_EQ(Distance(), 105);  // until the next level's set-up
    RunSeconds(0.8);
    // The set-up frames the board as near as it still fits (its row's distance at most, unless the
    // board does not fit from there).
    EXPECT_FLOAT_EQ(Distance(), ls_->FramedStartCameraDistance(*cam_));
    const LevelContent& c = ls_->GetNowLevelContent();
    const level_layout::Bounds box = level_layout::BoardBounds(c.widthSize, c.heightSize, c.groupsSize);
    EXPECT_TRUE(cam_->BoardFits(box.min, box.max, Distance()));
    EXPECT_FALSE(cam_->BoardFits(box.min, box.max, Distance() - 0.5f));
    if (cam_->BoardFits(box.min, box.max, c.startCameraDistance))
        EXPECT_LE(Distance(), c.startCameraDistance);
}

TEST_F(ScreensTest, ThemesChangeEveryFiveLevels) {
    const std::pair<int, int> table[] = {{1, 0}, {5, 0}, {6, 1}, {10, 1}, {11, 2}, {15, 2}, {16, 0}, {31, 0}};
    for (auto [level, index] : table) EXPECT_EQ(ThemeHandler::ThemeIndexForLevel(level), index) << level;

    ReadyLevel(6);
    EXPECT_EQ(theme_->NowThemeIndex(), 1);
    const ThemeStats& t = theme_->LevelsThemeStatsList[1];
    EXPECT_TRUE(Same(theme_->FloorMaterial->color, t.FloorColor));
    EXPECT_TRUE(Same(theme_->SkyGradientMaterial->GetColor("_TopColor"), t.SkyGradientTopColor));
    EXPECT_TRUE(Same(gui_->EnableLevelSlotColor, t.UILightColor));
    // The light in-game backgrounds take the mid colour, like the home backgrounds.
    for (auto& img : theme_->GamingLightBackgroundImagesList)
        EXPECT_TRUE(Same(img.Get()->color, theme_->HomeBackgroundImagesList[0].Get()->color));
    // The home row is arranged after the theme, so it shows the theme's colours: level 6 is the
    // row's middle slot, not yet passed, after levels 4 and 5.
    EXPECT_TRUE(Same(gui_->HomeLevelSlotImagesList[2].Get()->color, t.UIDarkColor));
    EXPECT_TRUE(Same(gui_->HomeLevelSlotImagesList[0].Get()->color, t.UILightColor));

    // Battery looks: one material per colour, each its own copy with its own texture.
    ASSERT_GE(theme_->NowBatteryBodyThemeMaterialsList.size(), 3u);
    auto body2 = theme_->BatteryBodyMaterial(2);
    EXPECT_EQ(body2->texture, theme_->BatteryThemesList[2].BatteryBodyTexture);
    EXPECT_NE(body2, theme_->BatteryBodyMaterial(1));
    EXPECT_NE(body2, theme_->OriginalBatteryBodyMaterial);
    EXPECT_EQ(theme_->BatteryPlusCoverMaterial(0)->texture,
              theme_->BatteryThemesList[0].BatteryPlusCoverTexture);
    EXPECT_EQ(theme_->BatteryBodyMaterial(3), nullptr);
}

}  // namespace

namespace {

// Where a world point shows on the canvas (origin at the centre, y up, as the layout's values).
eng::Vec2 CanvasPointOf(eng::Scene& scene, eng::Vec3 world) {
    // The first enabled camera tagged MainCamera decides. Viewport coordinates run from 0 to 1, so
    // taking off 0.5 puts the origin in the middle: (0.5, 0.5) becomes (0, 0), and x = 1 becomes
    // half the reference width. Without such a camera the result is (0, 0), the same as the canvas
    // centre.
    for (eng::Camera* c : scene.FindObjectsOfType<eng::Camera>()) {
        if (!c->enabled() || c->gameObject()->tag() != "MainCamera") continue;
        eng::Vec3 vp = eng::WorldToViewportPoint(*c, world);
        return {(vp.x - 0.5f) * eng::Canvas::kReferenceResolution.x,
                (vp.y - 0.5f) * eng::Canvas::kReferenceResolution.y};
    }
    return {};
}

}  // namespace

TEST_F(ScreensTest, PraiseBannersLeaveEveryLevelsBatteriesInSight) {
    // About half of a battery as drawn on the canvas, around its centre.
    constexpr eng::Vec2 kBatteryHalf{105, 32};
    eng::GameObject* banner = gui_->FixedBroadcastBackgroundImage.Get()->gameObject();
    // Measured before any message has tilted the banner, so w and h are its real side lengths; the
    // tilt is applied by calculation further down.
    const eng::Rect box = banner->GetComponent<eng::RectTransform>()->CanvasRect();
    // CanvasRect counts from a corner of the canvas, while CanvasPointOf counts from the centre.
    // Half the canvas is taken off so the two can be subtracted.
    const eng::Vec2 centre{box.x + box.w / 2 - eng::Canvas::kReferenceResolution.x / 2,
                           box.y + box.h / 2 - eng::Canvas::kReferenceResolution.y / 2};
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ReadyLevel(level);
        Tap();
        RunSeconds(4.5);
        int batteries = 0;
        for (const auto& g : ls_->NowTotalLevelGroupList)
            for (const auto& b : g.Get()->batteryBaseControllersList) {
                // A base may have no battery connected; it is skipped and not counted.
                BatteryController* battery = b.Get()->NowConnectedBatteryController.Get();
                if (!battery) continue;
                ++batteries;
                // From here p is the offset from the banner's centre to the battery's, so the
                // centre is added back for the failure message.
                eng::Vec2 p = CanvasPointOf(scene(), battery->gameObject()->position()) - centre;
                // The banner tilts by 20 to 30 degrees; check both ends of that range.
                for (float tilt : {20.0f, 30.0f}) {
                    // Two rectangles meet unless some axis of either separates their projections.
                    const float r = tilt * 3.14159265f / 180;
                    // Unit vectors along the banner's two sides, turned clockwise to match its
                    // negative tilt. At 20 degrees they are about (0.94, -0.34) and (0.34, 0.94).
                    const eng::Vec2 along{std::cos(r), -std::sin(r)}, across{std::sin(r), std::cos(r)};
                    bool separated = false;
                    // The side directions of both rectangles, two for the upright battery and two
                    // for the banner. For two rectangles these four axes are enough: if none
                    // separates them, they overlap.
                    for (eng::Vec2 u : {eng::Vec2{1, 0}, eng::Vec2{0, 1}, along, across}) {
                        // Half the length of the battery's shadow on the axis. Along the banner at
                        // 30 degrees that is 105 * 0.87 + 32 * 0.5, about 107.
                        const float reachBattery =
                            kBatteryHalf.x * std::fabs(u.x) + kBatteryHalf.y * std::fabs(u.y);
                        const float reachBanner = box.w / 2 * std::fabs(u.x * along.x + u.y * along.y) +
                                                  box.h / 2 * std::fabs(u.x * across.x + u.y * across.y);
                        // A gap exists when the centres lie further apart on this axis than both
                        // half shadows together. Exactly touching counts as covered.
                        if (std::fabs(p.x * u.x + p.y * u.y) > reachBattery + reachBanner) separated = true;
                    }
                    EXPECT_TRUE(separated) << "a battery at " << p.x + centre.x << "," << p.y + centre.y
                                           << " under the banner at tilt " << tilt;
                }
            }
        // A level in which no battery was found would otherwise pass without a single comparison.
        EXPECT_GT(batteries, 0);
    }
}

namespace {

bool Under(const eng::GameObject* o, const eng::GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// While the start animation shows the stats bar enlarged, and once it has settled, every card of
// the bar (moves, the goal cards, score) is whole on the screen: none is cut at an edge.
TEST_F(ScreensTest, TheStatsBarIsWholeOnScreenThroughTheStartAnimation) {
    for (int level : {1, 4, 13}) {  // one, two and three goal cards
        SCOPED_TRACE("level " + std::to_string(level));
        ReadyLevel(level);
        Tap();
        // Enlarged (from 0.5 s to 2.5 s after the tap), then settled in the header.
        for (double wait : {1.0, 1.4, 1.6}) {
            RunSeconds(wait);
            SCOPED_TRACE(testing::Message() << "after a further " << wait << " s");
            size_t cards = 0;
            std::vector<eng::Image*> images;
            for (eng::Image* img : scene().FindObjectsOfType<eng::Image>())
                if (img->gameObject()->activeInHierarchy() &&
                    Under(img->gameObject(), gui_->GamingLevelStatsBarObj.Get()))
                    images.push_back(img);
            for (eng::Image* img : images) {
                const eng::Rect r = img->GetComponent<eng::RectTransform>()->CanvasRect();
                EXPECT_GE(r.x, -0.5f) << img->gameObject()->name();
                EXPECT_LE(r.x + r.w, eng::Canvas::kReferenceResolution.x + 0.5f) << img->gameObject()->name();
                ++cards;
            }
            EXPECT_GE(cards, 3u);
        }
    }
}

}  // namespace
