// The camera rig: projections, virtual cameras framing their follow target, the group's choice
// by its animator parameter, and the brain's blend between live cameras. Also the framing of
// every level of the table from the scene's play camera.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Render.h"
#include "presentation/CameraHandler.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelSaver.h"
#include "scene/GameScreens.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

void ExpectNear(eng::Vec3 a, eng::Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class CameraRigTest : public test::EngineTest {
  protected:
    eng::Scene& s() { return engine().scene(); }
    eng::GameObject* MakeVcam(const char* name, eng::GameObject* follow, float pitch, float distance,
                              float damping = 0) {
        eng::GameObject* o = s().CreateObject(name);
        o->SetLocalEulerAngles({pitch, 0, 0});
        o->AddComponent<eng::VirtualCamera>()->Follow = follow;
        auto* f = o->AddComponent<eng::CameraFraming>();
        f->cameraDistance = distance;
        f->xDamping = f->yDamping = f->zDamping = damping;
        return o;
    }
};

TEST_F(CameraRigTest, ViewportAndWorldPointsRoundTrip) {
    eng::GameObject* o = s().CreateObject("cam");
    o->SetPosition({3, 20, -40});
    o->SetLocalEulerAngles({50, 10, 0});
    auto* cam = o->AddComponent<eng::Camera>();
    cam->fieldOfView = 40;
    // The view's centre line, and a point off to the upper right.
    ExpectNear(eng::WorldToViewportPoint(*cam, o->position() + o->rotation().Rotate({0, 0, 25})),
               {0.5f, 0.5f, 25});
    for (eng::Vec3 vp : {eng::Vec3{0.5f, 0.5f, 10}, eng::Vec3{0.9f, 0.8f, 30}, eng::Vec3{0.05f, 0.1f, 100}})
        ExpectNear(eng::WorldToViewportPoint(*cam, eng::ViewportToWorldPoint(*cam, vp)), vp, 1e-3f);
    // The top edge of the view is half the field of view above the centre line.
    eng::Vec3 top = eng::ViewportToWorldPoint(*cam, {0.5f, 1, 10});
    eng::Vec3 local = o->rotation().Inverse().Rotate(top - o->position());
    EXPECT_NEAR(std::atan2(local.y, local.z) * 180 / 3.14159265f, 20, 1e-3);
}

TEST_F(CameraRigTest, BrainSitsOnTheLiveCameraAndBlendsToTheNext) {
    eng::GameObject* target = s().CreateObject("target");
    target->SetPosition({0, 0, 10});
    eng::GameObject* a = MakeVcam("a", target, 60, 50);
    eng::GameObject* b = MakeVcam("b", target, 30, 80);
    eng::GameObject* group = s().CreateObject("group");
    auto* animator = group->AddComponent<eng::Animator>();
    auto* states = group->AddComponent<eng::CameraGroup>();
    states->states = {{1, a->GetComponent<eng::VirtualCamera>()}, {2, b->GetComponent<eng::VirtualCamera>()}};
    states->blendSeconds = 1;
    a->GetComponent<eng::VirtualCamera>()->fieldOfView = 40;
    b->GetComponent<eng::VirtualCamera>()->fieldOfView = 60;
    eng::GameObject* main = s().CreateObject("main");
    auto* camera = main->AddComponent<eng::Camera>();
    main->AddComponent<eng::CameraBrain>()->group = states;

    animator->SetInteger("CameraGroupIndex", 1);
    Frames(1);
    // Distance 50 behind the target along a view tilted 60 degrees down.
    eng::Vec3 forwardA = eng::Quat::Euler({60, 0, 0}).Rotate({0, 0, 1});
    ExpectNear(main->position(), target->position() - forwardA * 50);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);

    animator->SetInteger("CameraGroupIndex", 2);
    Frames(30);  // halfway through the blend (ease in-out: half the way)
    EXPECT_TRUE(main->GetComponent<eng::CameraBrain>()->IsBlending());
    EXPECT_NEAR(camera->fieldOfView, 50, 0.6f);
    RunSeconds(0.6);
    eng::Vec3 forwardB = eng::Quat::Euler({30, 0, 0}).Rotate({0, 0, 1});
    ExpectNear(main->position(), target->position() - forwardB * 80);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
    // An unknown group value falls back to the first state.
    animator->SetInteger("CameraGroupIndex", 7);
    EXPECT_EQ(states->LiveCamera(), a->GetComponent<eng::VirtualCamera>());
}

TEST_F(CameraRigTest, DampingCatchesUpWithAMovingTarget) {
    eng::GameObject* target = s().CreateObject("target");
    eng::GameObject* v = MakeVcam("v", target, 90, 10, 0.5f);  // straight down, 10 above
    eng::GameObject* main = s().CreateObject("main");
    main->AddComponent<eng::Camera>();
    main->AddComponent<eng::CameraBrain>();
    Frames(1);
    ExpectNear(v->position(), {0, 10, 0});
    target->SetPosition({10, 0, 0});
    Frames(1);
    EXPECT_GT(v->position().x, 0);
    EXPECT_LT(v->position().x, 5);  // lags behind
    RunSeconds(0.6);
    EXPECT_NEAR(v->position().x, 10, 0.1f);  // caught up within its damping time
}

// The main camera as code asking every step sees it: a lookup kept across changes to the scene
// keeps its camera while that one is still the main camera and finds the next once it is not;
// the stand-in untagged camera only when asked for, and never kept over a tagged one.
TEST_F(CameraRigTest, TheMainCameraLookupKeepsItsCameraWhileItQualifiesAndFindsTheNextWhenNot) {
    auto camera = [&](const char* name, bool tagged, eng::GameObject* parent = nullptr) {
        eng::GameObject* o = s().CreateObject(name, parent);
        if (tagged) o->SetTag("MainCamera");
        return o->AddComponent<eng::Camera>();
    };
    eng::Camera* spare = camera("spare", false);
    eng::Camera* first = camera("first", true);
    eng::GameObject* rig = s().CreateObject("rig");
    eng::Camera* second = camera("second", true, rig);
    eng::Camera* late = nullptr;

    struct Step {
        const char* change;
        std::function<void()> apply;
        const char* kept;    // what the lookup gives ("" for none)
        const char* orAny;   // what the lookup that takes a stand-in gives
        const char* search;  // what a fresh search gives
    };
    const Step steps[] = {
        {"the tagged camera wins over an earlier untagged one", [] {}, "first", "first", "first"},
        {"the kept one switched off", [&] { first->SetEnabled(false); }, "second", "second", "second"},
        // A scene has one main camera; the lookup does not search while its own still qualifies.
        {"an earlier tagged one switched back on", [&] { first->SetEnabled(true); }, "second", "second",
         "first"},
        {"the kept one's parent made inactive", [&] { rig->SetActive(false); }, "first", "first", "first"},
        {"the kept one no longer tagged", [&] { first->gameObject()->SetTag("Untagged"); }, "", "spare", ""},
        {"a tagged one turns up beside the stand-in", [&] { late = camera("late", true); }, "late", "late",
         "late"},
        {"the kept one's object destroyed, before the frame ends", [&] { s().Destroy(late->gameObject()); },
         "", "spare", ""},
        {"and after", [&] { s().FlushDestroyed(); }, "", "spare", ""},
        {"the kept one's component destroyed",
         [&] {
             rig->SetActive(true);
             ASSERT_EQ(eng::FindMainCamera(s()), second);
             ASSERT_EQ(eng::MainCameraLookup().Get(s()), second);
             s().Destroy(second);
             s().FlushDestroyed();
         },
         "", "spare", ""},
        {"no camera switched on", [&] { spare->SetEnabled(false), first->SetEnabled(false); }, "", "", ""},
    };
    eng::MainCameraLookup lookup, lookupOrAny(/*orAnyCamera=*/true);
    auto name = [](eng::Camera* c) { return c ? c->gameObject()->name() : std::string(); };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        for (int ask = 0; ask < 2; ++ask) {  // asked again with nothing changed, the same
            EXPECT_EQ(name(lookup.Get(s())), step.kept);
            EXPECT_EQ(name(lookupOrAny.Get(s())), step.orAny);
        }
        EXPECT_EQ(name(eng::FindMainCamera(s())), step.search);
        EXPECT_EQ(name(eng::FindMainCamera(s(), /*orAnyCamera=*/true)),
                  *step.search ? step.search : step.orAny);
    }
}

// Every level of the table, framed as the level set-up frames it, shows its whole board between
// the heads-up display and the fever bar, from the scene's play camera.
TEST_F(CameraRigTest, EveryLevelFramesItsWholeBoard) {
    GameHandler* game = scene::BuildStartupScene(engine(), {false});
    engine().RunStarts();
    LevelSaver* ls = game->GetGameSaver()->GetLevelSaver();
    CameraHandler* rig = game->GetGameSaver()->GetCameraHandler();
    ASSERT_TRUE(rig);
    using C = scene::CameraLayout;
    using L = scene::ScreenLayout;
    eng::GameObject* o = s().CreateObject("probe");
    auto* cam = o->AddComponent<eng::Camera>();
    cam->fieldOfView = C::kPlayFieldOfView;
    o->SetRotation(eng::Quat::Euler({C::kStartPitch, 0, 0}));
    const float top = 0.5f + L::kBoardAreaTop / eng::Canvas::kReferenceResolution.y;
    const float bottom = 0.5f + L::kBoardAreaBottom / eng::Canvas::kReferenceResolution.y;
    // A base is about 5 across and 4 deep, with batteries up to 8 above the floor.
    const float halfWidth = 3, halfDepth = 2.5f, height = 8;
    for (const auto& [index, row] : ls->GetLevelTemplateContentsList()) {
        SCOPED_TRACE("row " + std::to_string(index));
        const level_layout::Bounds box =
            level_layout::BoardBounds(row.widthSize, row.heightSize, row.groupsSize);
        const CameraHandler::BoardFraming framing =
            rig->FrameBoard(box.min, box.max, row.startCameraDistance);
        o->SetPosition(C::kBoardCentre + framing.aimOffset -
                       o->rotation().Rotate({0, 0, 1}) * framing.distance);
        for (int x = 0; x < row.widthSize; ++x)
            for (int y = 0; y < row.heightSize; ++y)
                for (int i = 0; i < row.groupsSize; i += std::max(1, row.groupsSize - 1)) {
                    eng::Vec3 base =
                        level_layout::GroupPosition(x, y, row.widthSize, row.heightSize, row.groupsSize) +
                        level_layout::BasePosition(i);
                    for (float dx : {-halfWidth, halfWidth})
                        for (float dz : {-halfDepth, halfDepth})
                            for (float dy : {0.0f, height}) {
                                eng::Vec3 vp = eng::WorldToViewportPoint(*cam, base + eng::Vec3{dx, dy, dz});
                                EXPECT_GT(vp.x, 0.02f);
                                EXPECT_LT(vp.x, 0.98f);
                                EXPECT_GT(vp.y, bottom);
                                EXPECT_LT(vp.y, top);
                            }
                }
    }
}

}  // namespace
