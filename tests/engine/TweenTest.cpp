/*
 * Exercises the easing curves and the tween pool by stepping time by hand and recording what the
 * callbacks see. A test starts tweens, keeps a reference where it needs one, calls Advance with a
 * game-time and a real-time step, and then checks values, completions and the active count. Frame
 * numbers carry much of the proof: a tween must end on the exact pass its time is reached, and
 * work started or cancelled inside a callback must take effect on the right pass. Several tests
 * destroy or hide a tween's target while it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Tween.h"

namespace eng {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// ---------------------------------------------------------------------------------------------
// Eases

TEST(EaseTest, EndsAreExactAndInteriorPointsFollowTheirCurves) {
    struct Case {
        Ease ease;
        const char* name;
        float at25, at50, at75;
    };
    // The numbers can be worked by hand: InCubic at 0.25 is 0.25³ = 0.015625, OutCubic is 1 −
    // 0.75³ = 0.578125, and InOutCubic is 4 × 0.25³ = 0.0625. OutBack and OutElastic rise above 1
    // on the way, so an ease's result must not be clamped to 0..1.
    const Case cases[] = {
        {Ease::Linear, "Linear", 0.25f, 0.5f, 0.75f},
        {Ease::InSine, "InSine", 0.0761205f, 0.2928932f, 0.6173166f},
        {Ease::OutSine, "OutSine", 0.3826834f, 0.7071068f, 0.9238795f},
        {Ease::InOutSine, "InOutSine", 0.1464466f, 0.5f, 0.8535534f},
        {Ease::InCubic, "InCubic", 0.015625f, 0.125f, 0.421875f},
        {Ease::OutCubic, "OutCubic", 0.578125f, 0.875f, 0.984375f},
        {Ease::InOutCubic, "InOutCubic", 0.0625f, 0.5f, 0.9375f},
        {Ease::OutBack, "OutBack", 0.8174097f, 1.0876975f, 1.0641366f},
        {Ease::OutElastic, "OutElastic", 0.9116117f, 1.015625f, 1.0055243f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ends are compared exactly because a tween has to land on its target value with no
        // rounding left over; the inner points only need to be within 1e-5.
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(EaseValue(c.ease, 0.25f), c.at25, 1e-5);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.at50, 1e-5);
        EXPECT_NEAR(EaseValue(c.ease, 0.75f), c.at75, 1e-5);
        // Out of range clamps to the ends rather than extrapolating.
        EXPECT_EQ(EaseValue(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.5f), 1.0f);
    }
}

TEST(EaseTest, SineEasesMatchTheirClosedFormsEverywhere) {
    // The sine eases use a fitted polynomial rather than the library's sin and cos.
    const double pi = 3.14159265358979323846;
    double worst = 0;
    // Steps of 1/4096 are exact in both float and double, so the ease and the closed form are
    // given the same t and `worst` measures the ease's own error. One maximum serves the three
    // curves, which puts each of them under the 1e-6 bound.
    for (int i = 0; i <= 4096; ++i) {
        const double t = i / 4096.0;
        const float tf = static_cast<float>(t);
        worst = std::max(worst, std::abs(EaseValue(Ease::InSine, tf) - (1 - std::cos(t * pi / 2))));
        worst = std::max(worst, std::abs(EaseValue(Ease::OutSine, tf) - std::sin(t * pi / 2)));
        worst = std::max(worst, std::abs(EaseValue(Ease::InOutSine, tf) - (1 - std::cos(t * pi)) / 2));
    }
    EXPECT_LT(worst, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Fixture: a bare scene and pool, advanced by hand at 60 frames a second.

class TweenTest : public ::testing::Test {
  protected:
    // The counter goes up before the pass, so a callback reads the number of the pass it runs in,
    // starting from 1. A test that changes `dt` alone leaves real time at 1/60 s; one that wants
    // both clocks to agree passes the step twice.
    void Frames(int n, float dt = kFrame, float unscaledDt = kFrame) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            tweens.Advance(dt, unscaledDt);
        }
    }

    // Declared before the pool, so it is destroyed after it: members go in reverse order, and the
    // pool's tweens point at this scene's objects.
    Scene scene;
    Tweens tweens{64};
    // The number of the latest pass, read by callbacks to note when they ran. The timing tables
    // set it back to 0 for each case, as the fixture lasts for the whole test.
    int frame = 0;
};

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// ---------------------------------------------------------------------------------------------
// Timing

TEST_F(TweenTest, ValueTweenEndsExactlyOnTheFrameItsDelayPlusDurationIsReached) {
    // 1/60 s rounds up as a float and 1/50 s rounds down, so frame sums land on either side of
    // the nominal time.
    constexpr float k50 = 1.0f / 50.0f;
    struct Case {
        float seconds, delay, dt;
        int firstUpdateFrame, completeFrame;
    };
    // Frames are time divided by step, rounded up: a 0.25 s delay at 1/60 s ends on frame 15,
    // where the first update comes, and 0.5 s more ends on frame 45. At 1/50 s, a 0.2 s delay and
    // 0.5 s give 10 and 35. The 0.5001 s case needs 30.006 steps, so it ends on frame 31. A
    // duration of zero updates and completes on one and the same frame.
    const Case cases[] = {
        {0.5f, 0.0f, kFrame, 1, 30}, {1.0f, 0.0f, kFrame, 1, 60},   {0.25f, 0.0f, kFrame, 1, 15},
        {0.0f, 0.0f, kFrame, 1, 1},  {0.5f, 0.25f, kFrame, 15, 45}, {0.0f, 0.5f, kFrame, 30, 30},
        {0.5f, 0.0f, k50, 1, 25},    {0.5f, 0.2f, k50, 10, 35},     {0.5001f, 0.0f, kFrame, 1, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << c.seconds << " delay " << c.delay << " dt " << c.dt);
        frame = 0;
        std::vector<std::pair<int, float>> updates;
        int completedOn = 0, completions = 0;
        tweens.Value(nullptr, 0.0f, 10.0f, c.seconds,
                     [&](float v) {
                         updates.push_back({frame, v});
                     })
            .SetDelay(c.delay)
            .SetOnComplete([&] { completedOn = frame, ++completions; });
        Frames(c.completeFrame + 20, c.dt, c.dt);

        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.front().first, c.firstUpdateFrame);
        EXPECT_EQ(completedOn, c.completeFrame);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(updates.back().first, c.completeFrame);  // nothing after the end
        EXPECT_EQ(updates.back().second, 10.0f);           // exactly `to`
        for (size_t i = 1; i < updates.size(); ++i) EXPECT_GE(updates[i].second, updates[i - 1].second);
        EXPECT_EQ(tweens.ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, LinearValueIsProportionalToElapsedTime) {
    float value = -1;
    TweenRef ref = tweens.Value(nullptr, 0.0f, 10.0f, 0.5f, [&](float v) { value = v; }).SetDelay(0.25f);
    Frames(15);  // the delay ends: nothing has elapsed yet
    EXPECT_NEAR(value, 0.0f, 1e-4);
    ref.SetDelay(1.0f);  // too late: the tween has started
    Frames(15);          // half way through the tween
    EXPECT_NEAR(value, 5.0f, 1e-4);
    Frames(6);
    // 21 frames past the delay is 0.35 s of 0.5 s, or 0.7 of the way to 10. Had the second
    // SetDelay been taken, the value would not have moved on like this.
    EXPECT_NEAR(value, 7.0f, 1e-4);
}

TEST_F(TweenTest, DelayedCallRunsOnTheFirstFrameItsTimeIsReached) {
    struct Case {
        float seconds, dt;
        int frame;
    };
    const Case cases[] = {{0.0f, kFrame, 1},  {1.0f / 60.0f, kFrame, 1}, {2.0f / 60.0f, kFrame, 2},
                          {0.5f, kFrame, 30}, {4.0f, kFrame, 240},       {0.5f, 1.0f / 50.0f, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << c.seconds << " dt " << c.dt);
        frame = 0;
        std::vector<int> ranOn;
        tweens.DelayedCall(c.seconds, [&] { ranOn.push_back(frame); });
        Frames(c.frame + 10, c.dt, c.dt);
        EXPECT_EQ(ranOn, std::vector<int>{c.frame});
    }
}

TEST_F(TweenTest, IgnoreTimeScaleRunsOnRealTime) {
    int scaledDone = 0, unscaledDone = 0;
    float scaledValue = -1;
    tweens.Value(nullptr, 0.0f, 1.0f, 0.5f, [&](float v) { scaledValue = v; }).SetOnComplete([&] {
        scaledDone = frame;
    });
    tweens.DelayedCall(0.5f, [&] { unscaledDone = frame; }).SetIgnoreTimeScale();

    Frames(30, 0.0f, kFrame);  // game time stopped
    EXPECT_EQ(unscaledDone, 30);
    EXPECT_EQ(scaledDone, 0);
    // A stopped clock still gives updates: the value has gone from -1 to the start value 0, with
    // no time elapsed.
    EXPECT_EQ(scaledValue, 0.0f);

    Frames(15, 2 * kFrame, kFrame);  // double speed: 0.5 s of game time in 15 frames
    // Nothing was gained during the 30 stopped frames, so 15 frames of 1/30 s end it on frame 30 +
    // 15 = 45.
    EXPECT_EQ(scaledDone, 45);
}

// ---------------------------------------------------------------------------------------------
// Value and transform tweens

TEST_F(TweenTest, ValueTweensEaseEveryComponent) {
    float f = 0;
    Vec3 v;
    Rgba c;
    tweens.Value(nullptr, 2.0f, 10.0f, 1.0f, [&](float x) { f = x; }).SetEase(Ease::InCubic);
    tweens.Value(nullptr, Vec3{0, 0, 8}, Vec3{2, -4, 0}, 1.0f, [&](Vec3 x) { v = x; }).SetEase(Ease::InCubic);
    tweens.Value(nullptr, Rgba{1, 0, 0, 1}, Rgba{0, 0.5f, 1, 0}, 1.0f, [&](Rgba x) { c = x; })
        .SetEase(Ease::InCubic);

    Frames(30);  // InCubic(0.5) = 0.125
    // With 0.125 of the way gone: 2 + 8 × 0.125 = 3 for the float, 8 − 8 × 0.125 = 7 for z, and 1
    // − 0.125 = 0.875 for red and alpha. Components that fall are eased by the same factor as
    // those that rise.
    EXPECT_NEAR(f, 3.0f, 1e-4);
    ExpectNear(v, {0.25f, -0.5f, 7.0f}, 1e-4f);
    EXPECT_NEAR(c.r, 0.875f, 1e-4);
    EXPECT_NEAR(c.g, 0.0625f, 1e-4);
    EXPECT_NEAR(c.b, 0.125f, 1e-4);
    EXPECT_NEAR(c.a, 0.875f, 1e-4);

    Frames(30);
    EXPECT_EQ(f, 10.0f);
    EXPECT_EQ(v, (Vec3{2, -4, 0}));
    EXPECT_EQ(c, (Rgba{0, 0.5f, 1, 0}));
}

TEST_F(TweenTest, TransformTweensMoveFromTheCurrentValueToTheTarget) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> setUp;  // on a child of a parent at (10, 0, 0), turned 30° about z
        std::function<TweenRef(Tweens&, GameObject*)> start;
        std::function<Vec3(const GameObject&)> read;
        Vec3 half, end;
    };
    const Case cases[] = {
        {"MoveLocal",
         [](GameObject& o) {
             o.SetLocalPosition({1, 2, 3});
         },
         [](Tweens& t, GameObject* o) {
             return t.MoveLocal(o, {3, 2, -1}, 1);
         },
         [](const GameObject& o) { return o.localPosition(); },
         {2, 2, 1},
         {3, 2, -1}},
        {"Move (world)",
         [](GameObject& o) {
             o.SetPosition({10, 0, 0});
         },
         [](Tweens& t, GameObject* o) {
             return t.Move(o, {20, 4, 0}, 1);
         },
         [](const GameObject& o) { return o.position(); },
         {15, 2, 0},
         {20, 4, 0}},
        {"MoveLocalX keeps y and z",
         [](GameObject& o) {
             o.SetLocalPosition({1, 2, 3});
         },
         [](Tweens& t, GameObject* o) { return t.MoveLocalX(o, 5, 1); },
         [](const GameObject& o) { return o.localPosition(); },
         {3, 2, 3},
         {5, 2, 3}},
        {"MoveLocalY keeps x and z",
         [](GameObject& o) {
             o.SetLocalPosition({1, 2, 3});
         },
         [](Tweens& t, GameObject* o) { return t.MoveLocalY(o, 6, 1); },
         [](const GameObject& o) { return o.localPosition(); },
         {1, 4, 3},
         {1, 6, 3}},
        {"Scale",
         [](GameObject& o) {
             o.SetLocalScale({1, 1, 1});
         },
         [](Tweens& t, GameObject* o) {
             return t.Scale(o, {3, 2, 1}, 1);
         },
         [](const GameObject& o) { return o.localScale(); },
         {2, 1.5f, 1},
         {3, 2, 1}},
        // Each Euler angle takes the short way round: 340 -> 20 passes 0, not 180; 0 -> 270 is a
        // quarter turn back through 315.
        {"RotateLocal the short way across 0",
         [](GameObject& o) {
             o.SetLocalEulerAngles({0, 0, 340});
         },
         [](Tweens& t, GameObject* o) {
             return t.RotateLocal(o, {0, 0, 20}, 1);
         },
         [](const GameObject& o) { return o.localEulerAngles(); },
         {0, 0, 0},
         {0, 0, 20}},
        {"RotateLocal the short way back",
         [](GameObject& o) {
             o.SetLocalEulerAngles({0, 0, 0});
         },
         [](Tweens& t, GameObject* o) {
             return t.RotateLocal(o, {0, 0, 270}, 1);
         },
         [](const GameObject& o) { return o.localEulerAngles(); },
         {0, 0, 315},
         {0, 0, 270}},
        {"Rotate (world)",
         [](GameObject& o) {
             // A local angle of 0 under the parent's 30° is 30° in the world, so half way to 90 is
             // 60, not 45.
             o.SetLocalEulerAngles({0, 0, 0});
         },
         [](Tweens& t, GameObject* o) {
             return t.Rotate(o, {0, 0, 90}, 1);
         },
         [](const GameObject& o) { return o.eulerAngles(); },
         {0, 0, 60},
         {0, 0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent is shifted and turned so that local and world values differ; a tween that
        // worked in the wrong space would miss its row's numbers.
        GameObject* parent = scene.CreateObject("parent");
        parent->SetLocalPosition({10, 0, 0});
        parent->SetLocalEulerAngles({0, 0, 30});
        GameObject* obj = scene.CreateObject("obj", parent);
        c.setUp(*obj);
        bool done = false;
        c.start(tweens, obj).SetOnComplete([&] { done = true; });
        Frames(30);
        ExpectNear(c.read(*obj), c.half);
        EXPECT_FALSE(done);
        Frames(30);
        ExpectNear(c.read(*obj), c.end);
        EXPECT_TRUE(done);
        scene.Destroy(parent);
        scene.FlushDestroyed();
    }
}

TEST_F(TweenTest, TransformTweenTakesItsStartWhenTheDelayEnds) {
    GameObject* obj = scene.CreateObject("obj");
    tweens.MoveLocal(obj, {10, 0, 0}, 0.5f).SetDelay(0.25f);
    Frames(10);
    EXPECT_EQ(obj->localPosition(), Vec3::Zero());  // untouched while waiting
    // Moved while the tween is still waiting. A start read when the delay ends is 5, which makes
    // the half-way point 7.5; a start read at creation would be 0 and give 5.
    obj->SetLocalPosition({5, 0, 0});
    Frames(20);  // 15 frames of delay, then 15 of the half-second tween
    ExpectNear(obj->localPosition(), {7.5f, 0, 0});
    Frames(15);
    EXPECT_EQ(obj->localPosition(), (Vec3{10, 0, 0}));
}

TEST_F(TweenTest, TransformTweenWithoutTargetIsRefusedWithAnError) {
    LogRecorder log;
    TweenRef ref = tweens.MoveLocal(nullptr, {1, 1, 1}, 1);
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_TRUE(log.Contains("MoveLocal needs a target"));
    ref.SetEase(Ease::OutBack).Cancel();  // harmless on a dead reference
}

// ---------------------------------------------------------------------------------------------
// Targets: cancelling and destruction end tweens silently; hiding does not

TEST_F(TweenTest, CancelByTargetDropsOnlyThatTargetsTweensWithoutCompletions) {
    GameObject* a = scene.CreateObject("a");
    GameObject* b = scene.CreateObject("b");
    int aCompletions = 0, aUpdatesAfterCancel = 0, bCompletions = 0, freeCompletions = 0;
    bool cancelled = false;
    tweens.MoveLocal(a, {5, 0, 0}, 0.5f).SetOnComplete([&] { ++aCompletions; });
    tweens.Value(a, 0.0f, 1.0f, 0.5f, [&](float) { aUpdatesAfterCancel += cancelled; }).SetOnComplete([&] {
        ++aCompletions;
    });
    tweens.DelayedCall(a, 0.2f, [&] { ++aCompletions; });
    tweens.Scale(b, {2, 2, 2}, 0.5f).SetOnComplete([&] { ++bCompletions; });
    tweens.DelayedCall(0.5f, [&] { ++freeCompletions; });
    EXPECT_TRUE(tweens.IsTweening(a));

    Frames(6);
    const Vec3 aAtCancel = a->localPosition();
    tweens.Cancel(a);
    cancelled = true;
    tweens.Cancel(nullptr);  // not a way to drop the tweens that have no target
    EXPECT_FALSE(tweens.IsTweening(a));
    EXPECT_TRUE(tweens.IsTweening(b));
    // The count drops at once, without waiting for an Advance: b's Scale and the delayed call with
    // no target are left.
    EXPECT_EQ(tweens.ActiveCount(), 2u);

    Frames(40);
    EXPECT_EQ(aCompletions, 0);
    EXPECT_EQ(aUpdatesAfterCancel, 0);
    EXPECT_EQ(a->localPosition(), aAtCancel);
    EXPECT_EQ(bCompletions, 1);
    EXPECT_EQ(freeCompletions, 1);
    EXPECT_EQ(b->localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, TweenRefCancelDropsJustThatTween) {
    GameObject* obj = scene.CreateObject("obj");
    int first = 0, second = 0;
    TweenRef a = tweens.MoveLocalX(obj, 4, 0.5f).SetOnComplete([&] { ++first; });
    TweenRef b = tweens.DelayedCall(obj, 0.5f, [&] { ++second; });
    EXPECT_TRUE(a.IsAlive());
    a.Cancel();
    a.Cancel();  // twice is fine
    EXPECT_FALSE(a.IsAlive());
    EXPECT_TRUE(b.IsAlive());
    Frames(30);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(b.IsAlive());
    EXPECT_EQ(obj->localPosition().x, 0.0f);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensSilently) {
    struct Case {
        const char* name;
        std::function<void(Scene&, GameObject* parent, GameObject* obj)> end;
        // False when the object has been flushed: `obj` then dangles and its position must not be
        // read.
        bool objectSurvives;
    };
    const Case cases[] = {
        {"destroyed, not yet flushed", [](Scene& s, GameObject*, GameObject* o) { s.Destroy(o); }, true},
        {"destroyed and flushed",
         [](Scene& s, GameObject*, GameObject* o) { s.Destroy(o), s.FlushDestroyed(); }, false},
        {"parent destroyed", [](Scene& s, GameObject* p, GameObject*) { s.Destroy(p); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = scene.CreateObject("parent");
        GameObject* obj = scene.CreateObject("obj", parent);
        GameObject* other = scene.CreateObject("other");
        int completions = 0, updatesAfterEnd = 0, survivors = 0;
        bool ended = false;
        tweens.MoveLocal(obj, {6, 0, 0}, 0.5f).SetOnComplete([&] { ++completions; });
        tweens.Value(obj, 0.0f, 1.0f, 0.5f, [&](float) { updatesAfterEnd += ended; }).SetOnComplete([&] {
            ++completions;
        });
        tweens.DelayedCall(obj, 0.5f, [&] { ++completions; });
        tweens.MoveLocal(other, {1, 0, 0}, 0.5f).SetOnComplete([&] { ++survivors; });
        tweens.DelayedCall(0.5f, [&] { ++survivors; });

        Frames(10);
        const Vec3 atEnd = obj->localPosition();
        c.end(scene, parent, obj);
        ended = true;
        Frames(1);
        // One pass is enough to drop the three tweens aimed at `obj`; the two that remain are the
        // move of `other` and the call with no target.
        EXPECT_EQ(tweens.ActiveCount(), 2u);
        Frames(30);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(updatesAfterEnd, 0);
        EXPECT_EQ(survivors, 2);
        if (c.objectSurvives) {
            EXPECT_EQ(obj->localPosition(), atEnd);
        }
        scene.Destroy(parent);
        scene.Destroy(other);
        scene.FlushDestroyed();
    }
}

// The pool learns that a target is dying from the handle table, not from the object: a mark made
// by an earlier tween's callback in the same frame must stop the later tweens at once, and the
// mark must not outlive the object into the next occupant of its slot.
TEST_F(TweenTest, TargetMarkedMidFrameStopsItsLaterTweensAndTheSlotsNextOccupantRuns) {
    GameObject* obj = scene.CreateObject("obj");
    const uint32_t slot = obj->Slot();
    int updatesAfterMark = 0, completions = 0;
    bool marked = false;
    // Created first, so its update runs first in the frame it destroys the target.
    tweens.Value(nullptr, 0.0f, 1.0f, 1.0f, [&](float v) {
        // The value passes 0.2 around frame 12, well before the delayed call is due on frame 30.
        // `marked` also keeps the lambda from using `obj` again in later frames, when the object
        // has been flushed and the pointer dangles.
        if (v > 0.2f && !marked) {
            scene.Destroy(obj);
            marked = true;
        }
    });
    // Created after the tween that destroys its target, so it comes later in the same pass: a
    // target check made once at the start of the pass would let one more update through.
    tweens.Value(obj, 0.0f, 1.0f, 1.0f, [&](float) { updatesAfterMark += marked; });
    tweens.DelayedCall(obj, 0.5f, [&] { ++completions; });
    Frames(30);
    EXPECT_TRUE(marked);
    EXPECT_EQ(updatesAfterMark, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    scene.FlushDestroyed();

    // Objects reuse freed slots: look for the one that takes the destroyed object's.
    GameObject* next = nullptr;
    std::vector<GameObject*> made;
    for (int i = 0; i < 64 && !next; ++i) {
        made.push_back(scene.CreateObject("next"));
        if (made.back()->Slot() == slot) next = made.back();
    }
    // Without this stop a null `next` would start a tween with no target, which runs anyway and
    // would pass without testing the reused slot.
    ASSERT_NE(next, nullptr);
    float last = -1;
    tweens.Value(next, 0.0f, 2.0f, 0.5f, [&](float v) { last = v; }).SetOnComplete([&] { ++completions; });
    Frames(30);
    EXPECT_EQ(last, 2.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, HiddenTargetKeepsItsTweensRunningToTheirCompletions) {
    struct Case {
        const char* name;
        std::function<void(GameObject* parent, GameObject* obj)> hide;
    };
    const Case cases[] = {
        {"deactivated", [](GameObject*, GameObject* o) { o->SetActive(false); }},
        {"parent deactivated", [](GameObject* p, GameObject*) { p->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = scene.CreateObject("parent");
        GameObject* obj = scene.CreateObject("obj", parent);
        int completions = 0, updatesWhileHidden = 0;
        bool hidden = false;
        tweens.MoveLocal(obj, {6, 0, 0}, 0.5f).SetOnComplete([&] { ++completions; });
        tweens.Value(obj, 0.0f, 1.0f, 0.5f, [&](float) { updatesWhileHidden += hidden; }).SetOnComplete([&] {
            ++completions;
        });
        // The way a flying gem cleans up after itself: its last step destroys it.
        tweens.DelayedCall(obj, 0.5f, [&] {
            // Created last, so on frame 30 it runs after the move and the value tween have
            // completed. Run earlier, its Destroy would silence them and the count would stop
            // short of 3.
            ++completions;
            scene.Destroy(obj);
        });

        Frames(10);
        c.hide(parent, obj);
        hidden = true;
        Frames(30);
        EXPECT_EQ(completions, 3);
        EXPECT_GT(updatesWhileHidden, 0);
        EXPECT_EQ(obj->localPosition(), (Vec3{6, 0, 0}));
        EXPECT_TRUE(obj->IsDestroyed());
        EXPECT_EQ(tweens.ActiveCount(), 0u);
        scene.Destroy(parent);
        scene.FlushDestroyed();
    }
}

// ---------------------------------------------------------------------------------------------
// Callbacks that change the pool while it runs

TEST_F(TweenTest, TweenCreatedByACompletionStartsOnTheNextFrame) {
    GameObject* obj = scene.CreateObject("obj");
    std::vector<std::pair<int, float>> second;
    int secondDone = 0;
    tweens.MoveLocalX(obj, 1, 0.5f).SetOnComplete([&] {
        tweens.Value(obj, 0.0f, 1.0f, 0.5f,
                     [&](float v) {
                         second.push_back({frame, v});
                     })
            .SetOnComplete([&] { secondDone = frame; });
    });
    Frames(30);
    EXPECT_TRUE(second.empty());  // not advanced in the pass that created it
    Frames(1);
    ASSERT_EQ(second.size(), 1u);
    // The first step after creation is one frame: (1/60) / 0.5 = 1/30 of the way. Created on frame
    // 30 and first advanced on frame 31, the tween needs 30 passes and so ends on frame 60.
    EXPECT_NEAR(second[0].second, 1.0f / 30.0f, 1e-5);
    Frames(40);
    EXPECT_EQ(secondDone, 60);
}

TEST_F(TweenTest, CompletionMayCancelItselfAndItsTargetsOtherTweens) {
    GameObject* obj = scene.CreateObject("obj");
    int firstDone = 0, othersDone = 0, replacementDone = 0;
    tweens.Scale(obj, {2, 2, 2}, 1.0f).SetOnComplete([&] { ++othersDone; });  // before in order
    // Declared before it is assigned so that the lambda can capture it by reference; by the time
    // the completion runs, it holds the finished tween's reference.
    TweenRef first;
    first = tweens.MoveLocalX(obj, 3, 0.5f).SetOnComplete([&] {
        ++firstDone;
        EXPECT_FALSE(first.IsAlive());  // ended before its completion runs
        first.Cancel();
        // Drops the Scale, which has already run in this pass, and the MoveLocalY, which has not,
        // while the pool is in the middle of its loop. The DelayedCall that follows is made after
        // the cancel and so is kept.
        tweens.Cancel(obj);
        tweens.DelayedCall(obj, 0.1f, [&] { ++replacementDone; });
    });
    tweens.MoveLocalY(obj, 3, 1.0f).SetOnComplete([&] { ++othersDone; });  // after in order
    Frames(90);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(othersDone, 0);
    EXPECT_EQ(replacementDone, 1);
    EXPECT_EQ(obj->localPosition().x, 3.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, UpdateCallbackMayCancelItsOwnTweenAndGrowThePool) {
    Tweens small{2};
    LogRecorder log;
    int updates = 0, completions = 0;
    const std::string label = "captured text that outlives the growth";
    TweenRef self;
    // `label` is captured by copy, so the text lives inside the callback. If growing the pool
    // moved or freed the running callback, the comparison after the loop would read a dead string.
    self = small.Value(nullptr, 0.0f, 1.0f, 1.0f, [&, label](float) {
        ++updates;
        if (updates == 3) {
            // Growing the pool from inside the callback must not move the callback itself.
            for (int i = 0; i < 3000; ++i) small.DelayedCall(0.0f, [] {});
            self.Cancel();
            EXPECT_FALSE(self.IsAlive());
            EXPECT_EQ(label, "captured text that outlives the growth");
        }
    });
    self.SetOnComplete([&] { ++completions; });
    // Seventy frames go past frame 60, where the tween would have completed, and give the 3000
    // zero-second calls their pass, so the count falls to 0.
    for (int i = 0; i < 70; ++i) small.Advance(kFrame, kFrame);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(small.ActiveCount(), 0u);
    EXPECT_GE(small.Capacity(), 3001u);
}

TEST_F(TweenTest, ThrowingCallbackLeavesEveryOtherTweenRunningOnce) {
    std::vector<int> updatesPerFrame(4, 0);
    bool thrown = false;
    tweens.DelayedCall(0.0f, [] {});  // ends on frame 1, so the records behind it shift
    tweens.Value(nullptr, 0.0f, 1.0f, 1.0f, [&](float) { ++updatesPerFrame[frame]; });
    tweens.Value(nullptr, 0.0f, 1.0f, 1.0f, [&](float) {
        // The flag is set before the throw, so the callback fails once and runs normally from the
        // next frame.
        if (!thrown) thrown = true, throw std::runtime_error("callback failed");
    });
    ++frame;
    EXPECT_THROW(tweens.Advance(kFrame, kFrame), std::runtime_error);
    Frames(2);
    // The tween ahead of the throwing one has one update per frame: the interrupted pass neither
    // ran it twice nor left a stale record that would run it again. The count of two shows that
    // the tween whose callback threw is kept as well.
    EXPECT_EQ(updatesPerFrame, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(tweens.ActiveCount(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The pool

TEST_F(TweenTest, ReusedSlotDoesNotReviveAnOldReference) {
    Tweens one{1};  // a single slot, so the next tween takes the old one's place
    int oldCompletions = 0, newCompletions = 0;
    float value = 0;
    TweenRef old = one.DelayedCall(1.0f, [&] { ++oldCompletions; });
    old.Cancel();
    TweenRef fresh = one.Value(nullptr, 0.0f, 1.0f, 0.5f, [&](float v) { value = v; });
    fresh.SetOnComplete([&] { ++newCompletions; });
    // The slot is the same but the ids differ, which is how the old reference can be told from the
    // new tween.
    EXPECT_NE(old.Id(), fresh.Id());
    EXPECT_FALSE(old.IsAlive());
    EXPECT_TRUE(fresh.IsAlive());

    old.SetEase(Ease::OutBack).SetDelay(10).SetIgnoreTimeScale().SetOnComplete([&] { ++oldCompletions; });
    old.Cancel();
    EXPECT_TRUE(fresh.IsAlive());
    // The second step is 0, so each leaked setter would show at half time: OutBack would give
    // about 1.088, the 10 s delay would hold the tween back, and real time would not move it at
    // all.
    for (int i = 0; i < 15; ++i) one.Advance(kFrame, 0);
    EXPECT_NEAR(value, 0.5f, 1e-5);  // still linear, undelayed and on game time
    for (int i = 0; i < 15; ++i) one.Advance(kFrame, 0);
    EXPECT_EQ(newCompletions, 1);
    EXPECT_EQ(oldCompletions, 0);

    // The same holds for a reference whose tween completed.
    TweenRef third = one.DelayedCall(0.5f, [] {});
    // `third` took the single slot after `fresh` completed, so this cancel must find nothing to
    // end.
    EXPECT_FALSE(fresh.IsAlive());
    fresh.Cancel();
    EXPECT_TRUE(third.IsAlive());
}

TEST_F(TweenTest, OverflowLogsOnceGrowsAndRunsEveryTween) {
    Tweens four{4};
    LogRecorder log;
    int completions = 0;
    // Thirty-six of these do not fit in the first four places. The pool grows and takes them all,
    // and reports it one time, naming the capacity it started with.
    for (int i = 0; i < 40; ++i) four.DelayedCall(0.5f, [&] { ++completions; });
    EXPECT_EQ(four.ActiveCount(), 40u);
    EXPECT_GE(four.Capacity(), 40u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType::Error);
    EXPECT_TRUE(log.Contains("more than 4 tweens"));
    for (int i = 0; i < 30; ++i) four.Advance(kFrame, kFrame);
    EXPECT_EQ(completions, 40);
    EXPECT_EQ(four.ActiveCount(), 0u);
}

TEST_F(TweenTest, InitResizesWithoutDroppingRunningTweens) {
    Tweens pool{8};
    LogRecorder log;
    int completions = 0;
    for (int i = 0; i < 5; ++i) pool.DelayedCall(0.1f, [&] { ++completions; });
    pool.Init(2);  // cannot shrink below what is running
    EXPECT_EQ(pool.Capacity(), 5u);
    pool.Init(100);
    EXPECT_EQ(pool.Capacity(), 100u);
    // Five running and 95 new fill the 100 places exactly, so no overflow is logged. With 0.1 s
    // being six frames, they complete together on the sixth pass.
    for (int i = 0; i < 95; ++i) pool.DelayedCall(0.1f, [&] { ++completions; });
    for (int i = 0; i < 6; ++i) pool.Advance(kFrame, kFrame);
    EXPECT_EQ(completions, 100);
    EXPECT_TRUE(log.Entries().empty());  // never over capacity
}

TEST_F(TweenTest, TweensRunInCreationOrderWhateverSlotsTheyTake) {
    std::vector<int> order;
    std::vector<TweenRef> refs;
    for (int i = 0; i < 5; ++i) refs.push_back(tweens.DelayedCall(0.0f, [&order, i] { order.push_back(i); }));
    refs[3].Cancel();
    refs[1].Cancel();
    // These two take the freed slots, which sit before the older tweens in memory.
    tweens.DelayedCall(0.0f, [&] { order.push_back(5); });
    tweens.DelayedCall(0.0f, [&] { order.push_back(6); });
    Frames(1);
    // 1 and 3 are gone, and 5 and 6 come last: the pass follows creation, not the position of the
    // slots they took over.
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 5, 6}));
}

// Ended tweens' records linger until enough of them pile up to be swept out. Whether a frame
// runs just before or just after a sweep, the live tweens run once each, in creation order, and
// cancelling or asking about a target sees only the live ones.
TEST_F(TweenTest, UpdatesKeepCreationOrderAcrossSweepsOfEndedTweens) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(scene.CreateObject("obj"));
    std::vector<int> order;
    int next = 0;
    // The test's own model of the pool: `id` is the creation number and also picks the target, as
    // `id` modulo 8.
    struct Live {
        int id;
        TweenRef ref;
    };
    std::vector<Live> live;  // in creation order
    auto add = [&](float seconds) {
        const int id = next++;
        live.push_back({id, tweens.Value(objects[id % 8], 0.0f, 1.0f, seconds,
                                         [&order, id](float) { order.push_back(id); })});
    };
    for (int i = 0; i < 40; ++i) add(i % 3 == 0 ? 0.05f : 10.0f);  // every third ends on frame 3
    for (int frame = 0; frame < 12; ++frame) {
        // Each frame ends a few more (cancelled or run out) and starts a few, so dead records
        // sit between live ones in every proportion on the way.
        if (frame % 2 == 0 && live.size() > 4) {
            // More than four entries make index 1 and the middle index different, so two separate
            // tweens are cancelled, one near the front and one half way.
            live[1].ref.Cancel();
            live[live.size() / 2].ref.Cancel();
        }
        // 0.02 s is a little more than one frame, so the short tween updates twice and ends on its
        // second pass.
        if (frame % 3 == 1) add(10.0f), add(0.02f);
        std::vector<int> expected;
        // Taken before the pass: a tween that runs out in it still gets its last update and
        // belongs in the list, while those cancelled just above do not.
        for (const Live& l : live)
            if (l.ref.IsAlive()) expected.push_back(l.id);
        order.clear();
        Frames(1);
        // The ones that were alive before the frame run this frame (their last one included).
        EXPECT_EQ(order, expected) << "frame " << frame;
        std::erase_if(live, [](const Live& l) { return !l.ref.IsAlive(); });
        EXPECT_EQ(tweens.ActiveCount(), live.size());
    }
    // Cancel and IsTweening see the live tweens only, however many ended ones share the target.
    GameObject* target = objects[live.front().id % 8];
    EXPECT_TRUE(tweens.IsTweening(target));
    tweens.Cancel(target);
    EXPECT_FALSE(tweens.IsTweening(target));
    // Only the tweens whose ids share the target's remainder modulo 8 are gone. With a front id of
    // 1, for example, 9 and 17 would end with it and 10 would stay.
    for (const Live& l : live) EXPECT_EQ(l.ref.IsAlive(), l.id % 8 != live.front().id % 8);
}

TEST_F(TweenTest, CancelAllDropsEverythingAndThePoolStaysUsable) {
    GameObject* obj = scene.CreateObject("obj");
    int completions = 0;
    // Odd calls have a target and even ones none, so CancelAll is shown to reach the tweens that
    // Cancel(nullptr) leaves alone.
    for (int i = 0; i < 10; ++i) tweens.DelayedCall(i % 2 ? obj : nullptr, 0.1f, [&] { ++completions; });
    tweens.CancelAll();
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_FALSE(tweens.IsTweening(obj));
    // Adds 100, so one left over from the ten cancelled calls would show as a total above 100.
    tweens.DelayedCall(obj, 0.1f, [&] { completions += 100; });
    Frames(10);
    EXPECT_EQ(completions, 100);
}

}  // namespace
}  // namespace eng
