// The small visual effects: the circle edge collider, the ghost trail, the pulsing shines, the
// locked camera axis, the spin and slow motion.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/CameraLockAxis.h"
#include "presentation/CircleEdgeCollider2D.h"
#include "presentation/GhostModel.h"
#include "presentation/MinMaxAttribute.h"
#include "presentation/Rotate.h"
#include "presentation/SlowmoToggler.h"
#include "presentation/SpriteShineController.h"
#include "presentation/TextShineController.h"

namespace {

using eng::Vec3;

class EffectsTest : public test::EngineTest {};

TEST_F(EffectsTest, TheCircleColliderHasTheRightNumberOfPoints) {
    struct Case {
        int vertexCount;
        float radius, fill;
        bool loop;
        size_t points;
        bool closes;  // the last point repeats the first
    };
    const Case cases[] = {
        {40, 1, 1, false, 0, false},    // the default fill is 1 %: 0.41 truncates to nothing
        {40, 1, 100, false, 41, true},  // a full circle closes on its first point
        {40, 1, 50, true, 21, true},    // half, plus a copy of the first
        {40, 1, 1, true, 0, false},     // nothing to copy
        {2, 1, 100, false, 4, true},    // fewer than 3 vertices: 3
        {40, 0, 100, false, 0, false}, {40, -2, 100, false, 0, false},
        {40, 1, -5, false, 0, false},  {40, 1, 1e30f, false, 41, true},  // past a full circle it stays one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.vertexCount << " " << c.radius << " " << c.fill << " " << c.loop);
        eng::GameObject* o = scene().CreateObject("Circle");
        auto* edge = o->AddComponent<eng::EdgeCollider2D>();
        auto* circle = o->AddComponent<CircleEdgeCollider2D>();  // draws on creation, with defaults
        EXPECT_TRUE(edge->points.empty());
        circle->vertexCount = c.vertexCount;
        circle->radius = c.radius;
        circle->fillAmount = c.fill;
        circle->isLoop = c.loop;
        circle->rotationZ = 0.3f;
        circle->DrawCollider();
        ASSERT_EQ(edge->points.size(), c.points);
        if (c.radius <= 0) {
            EXPECT_EQ(circle->radius, 0);
        }
        if (c.fill <= 0) {
            EXPECT_EQ(circle->fillAmount, 0);
        }
        if (c.points == 0) continue;
        EXPECT_NEAR(edge->points[0].x, std::cos(0.3f) * c.radius, 1e-5);
        EXPECT_NEAR(edge->points[0].y, std::sin(0.3f) * c.radius, 1e-5);
        for (auto p : edge->points) EXPECT_NEAR(std::hypot(p.x, p.y), c.radius, 1e-5);
        const auto first = edge->points.front(), last = edge->points.back();
        EXPECT_EQ(std::fabs(first.x - last.x) < 1e-5f && std::fabs(first.y - last.y) < 1e-5f, c.closes);
    }
}

class GhostTest : public test::EngineTest {
  protected:
    void SetUp() override {
        model_ = scene().CreateObject("Model");
        model_->AddComponent<eng::MeshFilter>()->primitive = eng::PrimitiveMesh::Capsule;
        shared_ = std::make_shared<eng::Material>();
        shared_->color = {1, 0.5f, 0.2f, 1};
        model_->AddComponent<eng::MeshRenderer>()->material = shared_;
        trail_ = scene().CreateObject("Trail");
        ghost_ = model_->AddComponent<GhostModel>();
        ghost_->Parent = trail_;
        engine().RunStarts();
        // The tests step the trail themselves; the frames only run the fades.
        ghost_->SetEnabled(false);
    }
    eng::GameObject* model_ = nullptr;
    eng::GameObject* trail_ = nullptr;
    std::shared_ptr<eng::Material> shared_;
    GhostModel* ghost_ = nullptr;
};

TEST_F(GhostTest, SettersIgnoreValuesOutOfRange) {
    struct Case {
        bool trail;
        int value, expected;
    };
    const Case cases[] = {{false, 21, 0}, {false, -1, 0}, {false, 20, 20}, {false, 0, 0},
                          {true, 1, 20},  {true, 0, 20},  {true, 2, 2}};
    for (const Case& c : cases) {
        ghost_->trailSize = 20;
        ghost_->spacing = 0;
        c.trail ? ghost_->SetTrailSize(c.value) : ghost_->SetSpacing(c.value);
        EXPECT_EQ(c.trail ? ghost_->TrailSize() : ghost_->Spacing(), c.expected) << c.value;
    }
}

TEST_F(GhostTest, TheTrailKeepsItsLengthSkipsFramesAndFadesCopiesOfTheMaterial) {
    ghost_->trailSize = 5;
    ghost_->spacing = 2;
    for (int i = 0; i < 9; ++i) ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 3u);  // one in every three frames
    for (int i = 0; i < 30; ++i) ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 5u);
    eng::GameObject* g = ghost_->ghostList.back().Get();
    EXPECT_EQ(g->name(), "Model - GhostSprite Default");
    EXPECT_EQ(g->parent(), trail_);
    EXPECT_EQ(g->GetComponent<eng::MeshFilter>()->primitive, eng::PrimitiveMesh::Capsule);
    EXPECT_NEAR(g->localScale().x, 0.99f, 1e-6);
    EXPECT_NE(g->GetComponent<eng::MeshRenderer>()->material, shared_);
    Frames(15);  // 0.25 s: every ghost has faded
    EXPECT_EQ(g->GetComponent<eng::MeshRenderer>()->material->color.a, 0);
    EXPECT_EQ(shared_->color.a, 1);  // the model's own material is untouched
    EXPECT_EQ(shared_->color.r, 1);
    // A shorter trail trims everything past it but the newest.
    ghost_->spacing = 0;
    ghost_->trailSize = 2;
    eng::GameObject* oldest = ghost_->ghostList.front().Get();
    ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 3u);
    EXPECT_NE(ghost_->ghostList.front().Get(), oldest);
    // From then on each step drops the oldest before adding, and the newest is never trimmed.
    eng::GameObject* newest = ghost_->ghostList.back().Get();
    ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 3u);
    EXPECT_EQ(ghost_->ghostList[1].Get(), newest);
}

TEST_F(GhostTest, ARestingBodyLosesAGhostEachStepUntilNoneIsLeft) {
    auto* body = model_->AddComponent<eng::Rigidbody2D>();
    ghost_->Start();
    body->velocity = {3, 0};
    ghost_->renderOnMotion = true;
    for (int i = 0; i < 4; ++i) ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 4u);
    body->velocity = {0, 0};
    for (size_t left : {3u, 2u, 1u, 0u, 0u}) {
        ghost_->Step();
        EXPECT_EQ(ghost_->ghostList.size(), left);
    }
    ghost_->renderOnMotion = false;  // without the switch, a resting model still trails
    ghost_->Step();
    EXPECT_EQ(ghost_->ghostList.size(), 1u);
    ghost_->KillSwitchEngage();
    Frames(1);
    EXPECT_TRUE(trail_->children().empty());
    EXPECT_FALSE(ghost_->enabled());
}

TEST_F(EffectsTest, TheShinesPulseUpInAFifthAndDownInHalfASecond) {
    eng::GameObject* o = scene().CreateObject("Shine");
    auto* sprite = o->AddComponent<eng::SpriteRenderer>();
    sprite->color = {0.2f, 0.4f, 0.6f, 1};
    auto* shine = o->AddComponent<SpriteShineController>();
    shine->sprite = sprite;
    auto* label = o->AddComponent<eng::Text>();
    label->color = {0.1f, 0.1f, 0.1f, 1};
    auto* textShine = o->AddComponent<TextShineController>();
    engine().RunStarts();
    ASSERT_EQ(textShine->text.Get(), label);
    // Times at which each alpha is set exactly to 1 (the top) and to 0 (the bottom).
    std::vector<double> tops, bottoms;
    const double dt = 0.001;
    for (int i = 1; i <= 2100; ++i) {
        shine->Step(static_cast<float>(dt));
        textShine->Step(static_cast<float>(dt));
        if (sprite->color.a == 1 && !shine->isIncrease) tops.push_back(i * dt);
        if (sprite->color.a == 0 && shine->isIncrease) bottoms.push_back(i * dt);
        ASSERT_EQ(label->color.a, sprite->color.a);
    }
    ASSERT_GE(bottoms.size(), 3u);
    ASSERT_GE(tops.size(), 2u);
    EXPECT_NEAR(bottoms[0], 0.5, 0.003);  // falling first, from 1
    EXPECT_NEAR(tops[0] - bottoms[0], 0.2, 0.003);
    // Each turn spends one frame at exactly 1 or 0, so a cycle is a few frames over 0.7 s.
    EXPECT_NEAR(bottoms[1] - bottoms[0], 0.7, 0.006);
    EXPECT_EQ(sprite->color.r, 0.2f);
    EXPECT_EQ(label->color.r, 0.1f);
    // Switched off, the sprite's shine stands still.
    o->SetActive(false);
    const float a = sprite->color.a;
    Frames(5);
    EXPECT_EQ(sprite->color.a, a);
}

TEST_F(EffectsTest, ALockedCameraAxisStaysWhileTheOthersFollowTheRig) {
    eng::GameObject* target = scene().CreateObject("Target");
    eng::GameObject* cam = scene().CreateObject("Virtual Camera");
    auto* vcam = cam->AddComponent<eng::VirtualCamera>();
    vcam->Follow = target;
    auto* framing = cam->AddComponent<eng::CameraFraming>();
    framing->cameraDistance = 10;
    auto* lock = cam->AddComponent<CameraLockAxis>();
    lock->y = true;
    lock->lockPosition = {100, 7, 100};
    for (Vec3 at : {Vec3{0, 0, 0}, Vec3{3, 20, -4}, Vec3{-8, -50, 9}}) {
        target->SetPosition(at);
        vcam->UpdateState(0.02f, true);
        EXPECT_EQ(cam->position(), (Vec3{at.x, 7, at.z - 10}));
    }
    lock->SetEnabled(false);
    vcam->UpdateState(0.02f, true);
    EXPECT_EQ(cam->position(), (Vec3{-8, -50, -1}));
}

TEST_F(EffectsTest, RotateSpinsAboutItsOwnAxesAndSlowmoScalesTime) {
    eng::GameObject* o = scene().CreateObject("Spinner");
    o->SetLocalEulerAngles({90, 0, 0});
    auto* spin = o->AddComponent<Korvane::Visual::Rotate>();
    spin->eulerAngles = {0, 0, 45};
    spin->speed = 2;
    spin->Step(0.5f);  // 45 degrees about its own z, which points down the world's -y
    const Vec3 right = o->rotation().Rotate({1, 0, 0});
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(right.x, h, 1e-5);
    EXPECT_NEAR(std::fabs(right.z), h, 1e-5);
    EXPECT_NEAR(right.y, 0, 1e-5);

    SlowmoToggler toggler;
    toggler.Slowmo(true);
    EXPECT_EQ(engine().time().timeScale, 0.25);
    toggler.Slowmo(false);
    EXPECT_EQ(engine().time().timeScale, 1);

    constexpr Korvane::Meta::Utils::MinMaxAttribute range(2, 7);
    static_assert(range.minLimit == 2 && range.maxLimit == 7);
}
}  // namespace
