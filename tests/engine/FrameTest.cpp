/*
 * Runs the engine frame by frame with recording components and coroutines, and checks the order of
 * phases, the fixed step count, and when waiting routines resume or end. The recorders share one
 * global trace, which the fixture clears before each test; routines write through pointers to it
 * or to locals of the test, which must outlive them. Starting a routine runs it at once up to its
 * first wait, and many of the expected counts rest on that. Further tests cover seeded random
 * draws, and canvas layout with pointer input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace {

// Entries carry no object name, so a test that checks exact contents or counts uses a single
// recorder.
std::vector<std::string> g_trace;

class Recorder : public eng::Component {
    ENGINE_COMPONENT(Recorder)
  public:
    Recorder() {
        // No flag is asked for OnDestroy, yet the trace expects "destroy": that callback arrives
        // without opting in.
        WantCallbacks(eng::kCallbackUpdate | eng::kCallbackFixedUpdate | eng::kCallbackLateUpdate |
                      eng::kCallbackStart);
    }
    void Start() override { g_trace.push_back("start"); }
    void FixedUpdate() override { g_trace.push_back("fixed"); }
    void Update() override { g_trace.push_back("update"); }
    void LateUpdate() override { g_trace.push_back("late"); }
    void OnDestroy() override { g_trace.push_back("destroy"); }
};

// Writes before it waits, so its first entry appears during Start(). EndSteps waits first and
// leaves nothing at that point.
eng::Routine Steps(std::vector<std::string>* out) {
    for (;;) {
        out->push_back("routine");
        co_await eng::NextFrame();
    }
}
eng::Routine EndSteps(std::vector<std::string>* out) {
    for (;;) {
        co_await eng::EndOfFrame();
        out->push_back("end-of-frame");
    }
}

class FrameTest : public test::EngineTest {
  protected:
    void SetUp() override { g_trace.clear(); }
};

TEST_F(FrameTest, PhasesRunInOrder) {
    eng::GameObject* o = scene().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    // The end-of-frame routine lives elsewhere so the recorder's destruction does not end it.
    auto* keeper = scene().CreateObject("keeper")->AddComponent<eng::RectTransform>();
    engine().routines().Start(r, "steps", Steps(&g_trace));
    engine().routines().Start(keeper, "end", EndSteps(&g_trace));
    g_trace.clear();  // the routines' first steps ran at start
    // A delay of 0 does not run the call on the spot; it waits for the tween phase of the next
    // frame, after the routines.
    engine().tweens().DelayedCall(0, [] { g_trace.push_back("tween"); });
    // The handle turns false once the object is gone, which can be checked after the frame, when
    // the raw pointer must no longer be used.
    eng::Handle<eng::GameObject> ho = o;
    // One frame of exactly one fixed step; the recorder is destroyed while rendering and goes
    // at the very end of the frame.
    engine().onRender = [this, o] {
        g_trace.push_back("render");
        scene().Destroy(o);
    };
    engine().Frame(0.02);
    // "start" comes first because Start() is held back until the component's first frame, ahead of
    // even the fixed step.
    std::vector<std::string> expected = {"start", "fixed",  "update",       "routine", "tween",
                                         "late",  "render", "end-of-frame", "destroy"};
    EXPECT_EQ(g_trace, expected);
    EXPECT_FALSE(ho);
}

TEST_F(FrameTest, FixedStepsFollowScaledTime) {
    eng::GameObject* o = scene().CreateObject("o");
    o->AddComponent<Recorder>();
    auto fixedCount = [] { return std::count(g_trace.begin(), g_trace.end(), "fixed"); };
    Frames(60);  // one second at 60 fps: 50 steps of 0.02 s
    EXPECT_EQ(fixedCount(), 50);
    g_trace.clear();
    // Sixty frames are still one real second, but only 0.5 s of game time, which makes 25 fixed
    // steps. The totals become 1 + 0.5 = 1.5 scaled and 2.0 unscaled.
    engine().time().timeScale = 0.5;
    Frames(60);
    EXPECT_EQ(fixedCount(), 25);
    EXPECT_NEAR(engine().time().unscaledTime, 2.0, 1e-9);
    EXPECT_NEAR(engine().time().time, 1.5, 1e-9);
}

// Logs the frame number after each kind of wait, so the test can tell exactly which frame resumed
// it.
eng::Routine Waits(std::vector<std::pair<std::string, uint64_t>>* log, bool* flag) {
    auto frame = [] { return eng::Engine::Current().time().frameCount; };
    co_await eng::WaitForSeconds(0.5f);
    log->push_back({"seconds", frame()});
    co_await eng::NextFrame();
    log->push_back({"next", frame()});
    co_await eng::WaitUntil([flag] { return *flag; });
    log->push_back({"until", frame()});
    co_await eng::EndOfFrame();
    co_await eng::EndOfFrame();  // asked during the end-of-frame pass: the next frame's end
    log->push_back({"two-ends", frame()});
}

eng::Routine Inner(std::vector<std::pair<std::string, uint64_t>>* log) {
    log->push_back({"inner-start", eng::Engine::Current().time().frameCount});
    co_await eng::NextFrame();
    log->push_back({"inner-end", eng::Engine::Current().time().frameCount});
}
// Awaits another routine as a child: Inner runs to its end before the line after the wait is
// reached.
eng::Routine Outer(std::vector<std::pair<std::string, uint64_t>>* log) {
    co_await Inner(log);
    log->push_back({"outer-after", eng::Engine::Current().time().frameCount});
}

TEST_F(FrameTest, RoutineWaits) {
    eng::GameObject* o = scene().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    std::vector<std::pair<std::string, uint64_t>> log;
    bool flag = false;
    engine().routines().Start(r, "waits", Waits(&log, &flag));
    // After 29 frames about 0.483 s have passed, still short of the 0.5 s wait.
    Frames(29);
    EXPECT_TRUE(log.empty());
    Frames(1);  // frame 30: 0.5 s of game time, not 29 frames
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (std::pair<std::string, uint64_t>{"seconds", 30}));
    // Frame 31 ends the one-frame wait. Frames 32 and 33 add nothing, because the flag is still
    // false.
    Frames(3);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].second, 31u);
    // Set between frames 33 and 34, so the condition is first seen true in 34. The first
    // end-of-frame wait ends in that same frame and the second in 35.
    flag = true;
    Frames(3);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].second, 34u);
    EXPECT_EQ(log[3], (std::pair<std::string, uint64_t>{"two-ends", 35}));

    log.clear();
    engine().routines().Start(r, "outer", Outer(&log));
    Frames(1);
    uint64_t f = engine().time().frameCount;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, "inner-start");
    EXPECT_EQ(log[1], (std::pair<std::string, uint64_t>{"inner-end", f}));
    // The parent goes on in the same frame in which its child ends; nesting costs no extra frame.
    EXPECT_EQ(log[2], (std::pair<std::string, uint64_t>{"outer-after", f}));
}

eng::Routine Forever(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await eng::NextFrame();
    }
}

TEST_F(FrameTest, RoutinesEndWithTheirObjectOrByName) {
    eng::GameObject* a = scene().CreateObject("a");
    eng::GameObject* b = scene().CreateObject("b");
    eng::GameObject* c = scene().CreateObject("c");
    auto* ra = a->AddComponent<Recorder>();
    auto* rb = b->AddComponent<Recorder>();
    auto* rc = c->AddComponent<Recorder>();
    int ta = 0, tb = 0, tc = 0;
    auto& routines = engine().routines();
    routines.Start(ra, "loop", Forever(&ta));
    routines.Start(rb, "loop", Forever(&tb));
    routines.Start(rc, "loop", Forever(&tc));
    Frames(2);
    // One tick came from Start() itself and two from the frames.
    EXPECT_EQ(ta, 3);
    // All three endings happen between frames, so none of the routines may tick again, not even
    // once in the next frame.
    scene().Destroy(a);   // destroyed
    b->SetActive(false);  // deactivated
    routines.Stop(rc, "loop");
    Frames(3);
    EXPECT_EQ(ta, 3);
    EXPECT_EQ(tb, 3);
    EXPECT_EQ(tc, 3);
    b->SetActive(true);  // a deactivated object's routines do not come back
    Frames(2);
    EXPECT_EQ(tb, 3);
    // The ended routines have been removed from the scheduler, not just paused.
    EXPECT_EQ(routines.Count(), 0u);
}

// Stops itself while it is still executing. A coroutine may be destroyed only when suspended, so
// the scheduler has to let it reach its next wait; the second increment must never run.
eng::Routine StopsItself(eng::Component* owner, int* steps) {
    ++*steps;
    eng::Engine::Current().routines().Stop(owner, "self");
    co_await eng::NextFrame();
    ++*steps;
}

TEST_F(FrameTest, RoutineMayStopItself) {
    auto* r = scene().CreateObject("o")->AddComponent<Recorder>();
    int steps = 0;
    engine().routines().Start(r, "self", StopsItself(r, &steps));
    Frames(3);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(engine().routines().IsRunning(r, "self"));
}

TEST(RandomTest, DrawsStayInBoundsAndRepeatWithTheSeed) {
    eng::Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 10; ++i) first.push_back(eng::Random::Range(3, 7));
    bool sawMin = false, sawMaxMinusOne = false;
    // With four possible results, 20000 draws make it practically impossible to miss 3 or 6 by
    // chance.
    for (int i = 0; i < 20000; ++i) {
        int v = eng::Random::Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);  // upper bound excluded
        sawMin |= v == 3;
        sawMaxMinusOne |= v == 6;
        float f = eng::Random::Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);  // upper bound included
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    // An empty or reversed range returns its first bound instead of failing: (5, 2) gives 5.
    EXPECT_EQ(eng::Random::Range(5, 5), 5);
    EXPECT_EQ(eng::Random::Range(5, 2), 5);
    // Seeding again must wind the generator back to the start, however many integer and float
    // draws came between.
    eng::Random::InitState(42);
    for (int v : first) EXPECT_EQ(eng::Random::Range(3, 7), v);
    // The float range's upper end is reachable: Value() covers 0 and 1 inclusive.
    EXPECT_EQ(eng::Random::Range(2.0f, 2.0f), 2.0f);
}

TEST(RandomTest, StreamsKeepTheirOwnPlaceWhateverTheOthersDraw) {
    // A stream seeded as the global one was gives the same draws, so moving a draw to a stream of
    // its own keeps what a seed means.
    eng::Random::InitState(9);
    std::vector<uint32_t> global;
    for (int i = 0; i < 8; ++i) global.push_back(eng::Random::NextU32());
    eng::RandomStream stream(9);
    for (uint32_t v : global) EXPECT_EQ(stream.NextU32(), v);

    // Interleaved draws of any number on the global stream and on a second stream leave the first
    // one's sequence as it was; reseeding another stream does too.
    eng::RandomStream alone(123), mixed(123), other(5);
    eng::Random::InitState(1);
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(alone.Range(0, 3));
    for (int i = 0; i < 50; ++i) {
        // The number of foreign draws runs from 0 to 6, so a leak between streams could not hide
        // behind a constant offset.
        for (int k = 0; k < i % 7; ++k) {
            eng::Random::Range(-1.0f, 1.0f);
            other.NextU32();
        }
        if (i % 10 == 0) other.InitState(i);
        ASSERT_EQ(mixed.Range(0, 3), expected[static_cast<size_t>(i)]) << i;
    }
    // The streams themselves must compare equal after fifty draws each, not just the values they
    // gave.
    EXPECT_EQ(alone, mixed);
}

TEST(CanvasTest, AnchoredPositionAndHitRectsFollowTheHierarchy) {
    eng::Engine engine;
    eng::Scene& s = engine.scene();
    eng::GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
    eng::GameObject* panel = s.CreateObject("Panel", canvas);
    auto* prt = panel->AddComponent<eng::RectTransform>();
    prt->sizeDelta = {200, 100};
    prt->SetAnchoredPosition({100, 0});
    eng::GameObject* btn = s.CreateObject("Btn", panel);
    auto* brt = btn->AddComponent<eng::RectTransform>();
    brt->sizeDelta = {50, 20};
    // Positions are relative to the parent's centre: the panel's is (662.5, 1218), so the button's
    // is (612.5, 1228), the point pressed further down.
    brt->SetAnchoredPosition({-50, 10});
    int clicks = 0;
    btn->AddComponent<eng::Button>()->onClick = [&] { ++clicks; };

    eng::Rect r = brt->CanvasRect();
    // Canvas centre (562.5, 1218) + panel (100, 0) + button (-50, 10), minus half the size.
    EXPECT_FLOAT_EQ(r.x, 562.5f + 100 - 50 - 25);
    EXPECT_FLOAT_EQ(r.y, 1218 + 10 - 10);
    EXPECT_EQ(eng::Input::ButtonAt(s, {612.5f, 1228}), btn->GetComponent<eng::Button>());
    EXPECT_EQ(eng::Input::ButtonAt(s, {100, 100}), nullptr);

    // A press and release on the button clicks it; the play surface sees nothing of it.
    eng::GameObject* surface = s.CreateObject("Surface", canvas);
    auto* srt = surface->AddComponent<eng::RectTransform>();
    // Anchors at opposite corners with no extra size stretch the surface over the whole canvas. It
    // therefore also lies under the pointer at the button, which has to win the press.
    srt->anchorMin = {0, 0};
    srt->anchorMax = {1, 1};
    srt->sizeDelta = {0, 0};
    std::vector<std::string> seen;
    auto* ps = surface->AddComponent<eng::PlaySurface>();
    ps->onDown = [&] { seen.push_back("down"); };
    ps->onUp = [&] { seen.push_back("up"); };
    ps->onClick = [&] { seen.push_back("click"); };
    // Press and release arrive in a single frame and must still make a click.
    engine.input().QueuePointerDown({612.5f, 1228});
    engine.input().QueuePointerUp({612.5f, 1228});
    engine.Frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(seen.empty());
    engine.input().QueuePointerDown({100, 100});
    engine.Frame(1.0 / 60);
    // The release is 20 and 30 units away from the press, but still on the surface, so it counts
    // as a click.
    engine.input().QueuePointerUp({120, 130});
    engine.Frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
    // Pressing by name reaches only active buttons.
    engine.input().QueueButtonPress("Btn");
    engine.Frame(1.0 / 60);
    EXPECT_EQ(clicks, 2);
    // The parent is switched off, not the button, so being active has to be judged through the
    // hierarchy. The press is not dropped silently: the name is listed among the missing buttons.
    panel->SetActive(false);
    engine.input().QueueButtonPress("Btn");
    engine.Frame(1.0 / 60);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(engine.missingButtons(), (std::vector<std::string>{"Btn"}));
}

}  // namespace
