// The window's arithmetic and event routing, driven with hand-made SDL events: no display needed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "frontend/SdlApp.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

using desktop::SdlEventRouter;

// The expected sizes pin down the rounding as well as the choice of side. 90 % of 1024 is 921.6,
// which is cut to 921, and 921 * 1125 / 2436 = 425.3 gives 425. In the narrow case the width comes
// first, 90 % of 300 = 270, and 270 * 2436 / 1125 = 584.6 rounds up to 585.
TEST(FitWindowTest, PortraitWindowFitsTheUsableArea) {
    struct Case {
        int usableW, usableH, w, h;
    } cases[] = {
        {1280, 1024, 425, 921},  // height decides: 90 % of 1024, aspect 1125:2436
        {1920, 1050, 436, 945},
        {3840, 2100, 873, 1890},
        {300, 2000, 270, 585},  // too narrow for 90 % of the height: width decides
    };
    for (const Case& c : cases) {
        headless::WindowSize s = desktop::FitWindow(c.usableW, c.usableH);
        EXPECT_EQ(s.width, c.w) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(s.height, c.h) << c.usableW << "x" << c.usableH;
        EXPECT_LE(s.width, c.usableW);
        EXPECT_LE(s.height, c.usableH);
    }
}

// SDL counts y downwards in window points, the engine counts it upwards in drawable pixels, so the
// conversion has to flip y and scale both axes.
TEST(SdlScreenPointTest, WindowPointsBecomeDrawablePixelsFromTheBottomLeft) {
    SdlEventRouter::Screen plain{400, 800, 400, 800};
    EXPECT_EQ(SdlEventRouter::ToScreen(0, 0, plain).x, 0);
    EXPECT_EQ(SdlEventRouter::ToScreen(0, 0, plain).y, 800);  // SDL's top edge is the engine's top
    EXPECT_EQ(SdlEventRouter::ToScreen(100, 700, plain).y, 100);
    // A high-density display: twice as many pixels as points.
    SdlEventRouter::Screen dense{400, 800, 800, 1600};
    // Both axes double here: x is 100 * 800 / 400 = 200, and y is flipped before or after scaling
    // to the same end, (800 - 700) * 2 = 200.
    eng::Vec2 p = SdlEventRouter::ToScreen(100, 700, dense);
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 200);
}

// Writes down the app's trips to the background.
class PauseRecorder : public eng::Component {
    ENGINE_COMPONENT(PauseRecorder)
  public:
    // Every call is appended, so a repeated pause shows up as an extra entry instead of being
    // hidden by a single flag.
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

// Each test sends events through its own router into this session, then runs frames and reads the
// engine's input. The recorder is attached to an object in the scene, and the fixture keeps only a
// plain pointer to it.
class SdlEventRouterTest : public test::EngineTest {
  protected:
    SdlEventRouterTest() : session_(engine(), nullptr) {
        recorder_ = scene().CreateObject("Recorder")->AddComponent<PauseRecorder>();
    }

    // SDL_Event is a union, so only the member that matches the type is filled. The button
    // argument has no effect on motion events, and a which of SDL_TOUCH_MOUSEID marks a mouse
    // event that SDL made from a touch.
    SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // Finger positions are fractions of the window from its top left, not points: (0.5, 0.25) on
    // the 500x1000 screen is engine pixel (250, 750).
    SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    SDL_Event Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }
    // The result is true while the app should keep running and false once it has been told to
    // quit.
    bool Send(SdlEventRouter& r, const SDL_Event& e) { return r.Handle(e, screen_, session_); }

    // Points and pixels are equal here, so the expected engine y in these tests is simply 1000
    // minus the SDL y.
    SdlEventRouter::Screen screen_{500, 1000, 500, 1000};
    headless::Session session_;
    PauseRecorder* recorder_ = nullptr;
};

TEST_F(SdlEventRouterTest, MouseDragIsThePointerWithTheEnginesOrigin) {
    SdlEventRouter r(true);
    auto& input = engine().input();
    Send(r, Mouse(SDL_MOUSEMOTION, 10, 10));  // hovering is not touching
    Send(r, Mouse(SDL_MOUSEBUTTONDOWN, 120, 900));
    // The tests read the input only after a frame has run, since the down and up flags describe a
    // single frame.
    Frames(1);
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_TRUE(input.pointerDownThisFrame());
    EXPECT_EQ(input.pointerPosition().x, 120);
    EXPECT_EQ(input.pointerPosition().y, 100);
    Send(r, Mouse(SDL_MOUSEMOTION, 130, 850));
    Frames(1);
    EXPECT_EQ(input.pointerPosition().y, 150);
    EXPECT_TRUE(input.pointerHeld());
    // No motion comes before this release, so the pointer can reach (140, 200) only if the
    // button-up's own position is used.
    Send(r, Mouse(SDL_MOUSEBUTTONUP, 140, 800));
    Frames(1);
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_TRUE(input.pointerUpThisFrame());
    EXPECT_EQ(input.pointerPosition().x, 140);
    EXPECT_EQ(input.pointerPosition().y, 200);
    // Other buttons and moves with nothing held leave the pointer alone.
    Send(r, Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, 0, SDL_BUTTON_RIGHT));
    Send(r, Mouse(SDL_MOUSEMOTION, 2, 2));
    Frames(1);
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition().x, 140);
}

TEST_F(SdlEventRouterTest, OneFingerDrivesThePointerAndItsMouseEchoIsIgnored) {
    SdlEventRouter r(true);
    auto& input = engine().input();
    Send(r, Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    // The echo falls on the same spot as the finger and no mouse-up follows it. If it counted as a
    // press of its own, nothing here would release it.
    Send(r, Mouse(SDL_MOUSEBUTTONDOWN, 250, 250, SDL_TOUCH_MOUSEID));  // SDL's copy of the touch
    Send(r, Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));                    // a second finger
    Frames(1);
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition().x, 250);
    EXPECT_EQ(input.pointerPosition().y, 750);
    // The second finger's move would put the pointer at (450, 100) and its lift would end the
    // press. Neither may happen while finger 7 is still down.
    Send(r, Finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f));
    Send(r, Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
    Frames(1);
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition().x, 250);
    // The move and the lift arrive in the same frame, and the last position must survive the
    // release: 1000 - 500 = 500.
    Send(r, Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    Send(r, Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    Frames(1);
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition().y, 500);
    EXPECT_FALSE(r.pointerHeld());
}

// Losing focus and being minimised are two separate reasons to be in the background. The session
// enters it on the first and leaves it when the last is gone, so the recorder sees one true and
// one false.
TEST_F(SdlEventRouterTest, FocusAndMinimisingAreTheBackgroundOnce) {
    SdlEventRouter r(true);
    Send(r, Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    Send(r, Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(r, Window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(session_.inBackground());
    EXPECT_EQ(recorder_->seen, std::vector<bool>{true});
    // The press under way when the window went away was ended for the game.
    EXPECT_FALSE(r.pointerHeld());
    // The router's own flag drops at once, but the engine's input is checked after a frame has
    // taken in the release.
    Frames(1);
    EXPECT_FALSE(engine().input().pointerHeld());
    // Back only once both are undone.
    Send(r, Window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(session_.inBackground());
    Send(r, Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(session_.inBackground());
    EXPECT_EQ(recorder_->seen, (std::vector<bool>{true, false}));
}

// With false passed to the constructor, focus and minimise events are accepted but never reach the
// session, while close and quit still return false.
TEST_F(SdlEventRouterTest, TimedRunsIgnoreTheWindowsFocusButStillQuitOnClose) {
    SdlEventRouter r(false);
    EXPECT_TRUE(Send(r, Window(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_TRUE(Send(r, Window(SDL_WINDOWEVENT_MINIMIZED)));
    EXPECT_FALSE(session_.inBackground());
    EXPECT_TRUE(recorder_->seen.empty());
    EXPECT_FALSE(Send(r, Window(SDL_WINDOWEVENT_CLOSE)));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(Send(r, quit));
}

// A click so quick that SDL hands us its button-down and button-up in the same frame: the board
// still sees the battery under the mouse chosen, as the play screen's buttons always did.
TEST_F(SdlEventRouterTest, AClickWhoseDownAndUpComeInOneFrameChoosesTheBatteryUnderIt) {
    // The engine's screen must match the router's, because the clicks below are turned from canvas
    // units to pixels by the engine's scaler and back to engine pixels by the router.
    engine().SetScreenSize(screen_.drawableW, screen_.drawableH);
    GameHandler* game = scene::BuildStartupScene(engine(), {false, 1});
    engine().RunStarts();
    SdlEventRouter r(false);
    const eng::CanvasScaler& scaler = engine().canvasScaler();
    // Takes a canvas point, finds its pixel and flips y into SDL's direction, so pixel y 900 is
    // sent as 100. Using windowH with a pixel value works because window and drawable are the same
    // size here. Both events go out before the first frame runs, which is the case under test.
    auto click = [&](eng::Vec2 canvas) {
        const eng::Vec2 px = scaler.CanvasToScreen(canvas);
        const int x = static_cast<int>(std::lround(px.x)),
                  y = static_cast<int>(std::lround(screen_.windowH - px.y));
        Send(r, Mouse(SDL_MOUSEBUTTONDOWN, x, y));
        Send(r, Mouse(SDL_MOUSEBUTTONUP, x, y));
        Frames(3);
    };
    // In canvas units, and away from the batteries tried below: the same point starts play,
    // dismisses the hint and later puts a battery back.
    const eng::Vec2 sky{562, 2330};
    RunSeconds(0.5);
    click(sky);  // play
    RunSeconds(4.2);
    click(sky);  // the hint goes
    RunSeconds(0.3);
    GameSaver* gs = game->GetGameSaver();
    // The waits above must have brought the game to open play. Stopping here keeps a late intro or
    // tutorial from looking like a missed click.
    ASSERT_TRUE(gs->isGameStart && !gs->isGameStartBlocked && !gs->isGameTutorialing);
    eng::Camera* camera = nullptr;
    for (eng::Camera* c : scene().FindObjectsOfType<eng::Camera>())
        if (c->gameObject()->tag() == "MainCamera") camera = c;
    ASSERT_NE(camera, nullptr);

    PlayerSaver* ps = gs->GetPlayerSaver();
    // The first two numbers pick the group and the third the base within it. Only the first entry
    // needs to spell out the tuple, as the list takes its element type from it.
    for (auto [x, y, i] : {std::tuple{0, 0, 1}, {1, 1, 0}}) {
        BatteryBaseController* base = gs->GetLevelSaver()
                                          ->GetNowBatteryGroup(x, y)
                                          ->batteryBaseControllersList.at(static_cast<size_t>(i))
                                          .Get();
        SCOPED_TRACE(base->name());
        // The click is aimed at the battery connected to the base, not at the base's own position.
        // Viewport coordinates run from 0 to 1 across the view, so multiplying by the reference
        // resolution gives canvas units, 0.5 being the middle.
        const eng::Vec3 vp =
            eng::WorldToViewportPoint(*camera, base->NowConnectedBatteryController->gameObject()->position());
        click({vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y});
        EXPECT_EQ(ps->NowChooseBatteryBase.Get(), base);
        // Each round has to end with nothing chosen, or the next one would start with a battery
        // already in hand.
        click(sky);  // put back
        EXPECT_EQ(ps->NowChooseBatteryBase.Get(), nullptr);
    }
}

}  // namespace
