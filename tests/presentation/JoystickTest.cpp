// The joystick on the real game canvas, and the guide arrow's placement.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "presentation/Joystick.h"
#include "presentation/UIGuidHandler.h"
#include "scene/JoystickScene.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"

namespace {

class JoystickTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {});
        engine().RunStarts();
        RunSeconds(0.6);
        stick_ = Joystick::instance();
        ASSERT_NE(stick_, nullptr);
    }
    // The pointer at a canvas point, through the screen as it is now.
    void PressAt(eng::Vec2 canvas) {
        engine().input().QueuePointerDown(engine().canvasScaler().CanvasToScreen(canvas));
        Frames(1);
    }
    void MoveTo(eng::Vec2 canvas) {
        engine().input().QueuePointerMove(engine().canvasScaler().CanvasToScreen(canvas));
        Frames(1);
    }
    GameHandler* game_ = nullptr;
    Joystick* stick_ = nullptr;
};

TEST_F(JoystickTest, TheValuesAreTheSameInAResizedWindow) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{1125, 2436}, Case{425, 921}, Case{1600, 900}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine().SetScreenSize(c.w, c.h);
        PressAt({400, 900});
        MoveTo({400 + 150, 900});
        EXPECT_NEAR(stick_->valueX, 0.5f, 1e-3);
        MoveTo({400 + 400, 900 - 0});
        EXPECT_NEAR(stick_->valueX, 1, 1e-3);
        EXPECT_NEAR(stick_->startMousePositionX, 450, 0.05);
        // The knob stands under the finger, on the canvas.
        const eng::Rect knob = stick_->joystickPointRect.Get()->CanvasRect();
        EXPECT_NEAR(knob.x + knob.w / 2, 800, 0.05);
        engine().input().QueuePointerUp(engine().canvasScaler().CanvasToScreen({800, 900}));
        Frames(1);
        EXPECT_EQ(stick_->valueX, 0);
        RunSeconds(4.5);  // the tap started the level; let it settle into play before the next
    }
}

TEST_F(JoystickTest, ReleaseFallsBackOverItsTimeOrAtOnce) {
    int raised = 0;
    stick_->OnValueChange.AddListener([&](float, float) { ++raised; });
    PressAt({400, 900});
    MoveTo({550, 900});
    ASSERT_NEAR(stick_->valueX, 0.5f, 1e-4);
    raised = 0;
    stick_->StopJoyStick();  // no fall-back time: both at once, nothing raised
    EXPECT_EQ(stick_->valueX, 0);
    EXPECT_EQ(raised, 0);

    stick_->StartJoyStick();  // the pad comes down where the pointer is: 550
    MoveTo({700, 900});
    ASSERT_NEAR(stick_->valueX, 0.5f, 1e-4);
    stick_->stopValueDecreaseTime = 0.5f;
    stick_->StopJoyStick();
    int frames = 0;
    while (stick_->valueX != 0 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0, 0.5, 0.05);  // 1 a second from 0.5
    EXPECT_GT(raised, 20);
    // A negative time keeps the values.
    stick_->StartJoyStick();
    MoveTo({500, 900});
    stick_->stopValueDecreaseTime = -1;
    const float before = stick_->valueX;
    stick_->StopJoyStick();
    EXPECT_EQ(stick_->valueX, before);
}

TEST(GuidePlacement, TheArrowSitsAtTheEdgeTowardsTheTarget) {
    const eng::Vec2 screen{1125, 2436};
    const float w = 120;
    struct Case {
        const char* name;
        eng::Vec3 point;
        bool shown;
        eng::Vec2 at;
        float angle;
    };
    const Case cases[] = {
        {"on screen", {500, 900, 10}, false, {500, 900}, 0},
        {"right", {3000, 1218, 10}, true, {1125 - (w + 10) / 2, 1218}, 0},
        {"above", {562.5f, 5000, 10}, true, {562.5f, 2436 - w / 2}, 90},
        {"left", {-100, 1218, 10}, true, {(w + 10) / 2, 1218}, 180},
        // Behind the camera the projection comes out mirrored about the centre: a point that
        // lands right-above is to the left-below.
        {"behind", {1125 + 400, 1218, -10}, true, {(w + 10) / 2, 1218}, 180},
        {"exactly behind the centre", {562.5f, 1218, -10}, true, {562.5f, w / 2}, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = UIGuidHandler::Place(c.point, screen, w);
        EXPECT_EQ(p.shown, c.shown);
        if (!c.shown) continue;
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.angle));
        EXPECT_NEAR(p.position.x, c.at.x, 1e-3);
        EXPECT_NEAR(p.position.y, c.at.y, 1e-3);
        EXPECT_NEAR(p.angle, c.angle, 1e-3);
    }
}

TEST_F(JoystickTest, TheGuideFollowsAnOffScreenTargetOnceStarted) {
    eng::GameObject* canvas = scene().Find("Canvas");
    UIGuidHandler* guide = scene::BuildGuide(scene(), canvas);
    eng::GameObject* target = scene().CreateObject("Guide Target");
    guide->target = target;
    eng::Camera* camera = nullptr;
    for (eng::Camera* c : scene().FindObjectsOfType<eng::Camera>())
        if (c->gameObject()->tag() == "MainCamera") camera = c;
    ASSERT_NE(camera, nullptr);
    // Far to the camera's right, in front of it.
    const eng::GameObject* cam = camera->gameObject();
    target->SetPosition(cam->position() + cam->rotation().Rotate({500, 0, 20}));
    Frames(3);
    EXPECT_FALSE(guide->arrows.Get()->gameObject()->activeSelf());  // not started: nothing
    guide->Init();
    Frames(3);
    eng::GameObject* arrow = guide->arrows.Get()->gameObject();
    ASSERT_TRUE(arrow->activeSelf());
    const eng::Rect r = guide->arrows.Get()->CanvasRect();
    EXPECT_NEAR(r.x + r.w / 2, 1125 - (r.w + 10) / 2, 2);
    // In view: hidden.
    target->SetPosition(cam->position() + cam->rotation().Rotate({0, 0, 20}));
    Frames(3);
    EXPECT_FALSE(arrow->activeSelf());
}
}  // namespace
