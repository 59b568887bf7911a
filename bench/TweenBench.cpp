// Tween pool throughput: advancing and creating 10,000 tweens, and heap allocations per frame.
//
//   scripts/bench --benchmark_filter=Tween
//
// Every global allocation in this binary goes through the counter in AllocCounter.cpp, so "allocs_per_frame"
// and "allocs_per_tween" are exact counts, not estimates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <numeric>
#include <random>
#include <vector>

#include "AllocCounter.h"
#include "platform/Object.h"
#include "platform/Tween.h"



namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kForever = 1e9f;  // long enough that no tween ends while the benchmark runs

struct World {
    eng::Scene scene;
    std::vector<eng::GameObject*> objects;
    eng::Tweens tweens{kTweens};
    std::vector<float> sink = std::vector<float>(kTweens);

    World() {
        objects.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) objects.push_back(scene.CreateObject("battery"));
    }

    void AddMoveLocal(int i, float seconds) {
        tweens.MoveLocal(objects[i], {float(i), 1, 0}, seconds).SetEase(eng::Ease::OutCubic);
    }
    // An eight-byte capture, which std::function keeps without allocating.
    void AddValue(int i, float seconds, bool attached = true) {
        float* out = &sink[i];
        tweens.Value(attached ? objects[i] : nullptr, 0.0f, 1.0f, seconds, [out](float v) { *out = v; })
            .SetEase(eng::Ease::InOutSine);
    }
};

void ReportPerFrame(benchmark::State& state, uint64_t allocationsBefore) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) / frames;
    // Tweens per second, inverted: seconds per tween, printed with an SI prefix ("7.5n").
    state.counters["sec_per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTweens,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 running tweens, one frame per iteration.
void BM_TweenAdvanceMoveLocal(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) w.AddMoveLocal(i, kForever);
    w.tweens.Advance(kFrame, kFrame);  // every tween past its start
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        w.tweens.Advance(kFrame, kFrame);
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenAdvanceMoveLocal)->Unit(benchmark::kMicrosecond);

// Value tweens attached to objects (checked every frame) or free-standing.
void BM_TweenAdvanceValue(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) w.AddValue(i, kForever, state.range(0) != 0);
    w.tweens.Advance(kFrame, kFrame);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        w.tweens.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(w.sink.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenAdvanceValue)->ArgName("attached")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same 10,000 value tweens (attached, InOutSine, writing through the same callbacks) in the
// pool and in a hand-written loop over the same data, with their targets laid out three ways:
//   0 in order      tween i moves object i, created one after another
//   1 shuffled      tween i moves a random object, so consecutive tweens touch scattered targets
//   2 nested        the objects are chains four deep (each a child of the one before)
// Compare BM_TweenLayout/pool against BM_TweenLayout/loop with the same layout.
enum Layout { kInOrder = 0, kShuffled = 1, kNested = 2 };

struct LayoutWorld {
    eng::Scene scene;
    std::vector<eng::GameObject*> objects;
    std::vector<int> order;  // the object of tween i
    std::vector<float> sink = std::vector<float>(kTweens);
    explicit LayoutWorld(int layout) {
        objects.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            eng::GameObject* parent = layout == kNested && i % 4 != 0 ? objects.back() : nullptr;
            objects.push_back(scene.CreateObject("battery", parent));
        }
        order.resize(kTweens);
        std::iota(order.begin(), order.end(), 0);
        if (layout == kShuffled) std::shuffle(order.begin(), order.end(), std::mt19937(20261224));
    }
};

void BM_TweenLayoutPool(benchmark::State& state) {
    LayoutWorld w(static_cast<int>(state.range(0)));
    eng::Tweens tweens(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* out = &w.sink[i];
        tweens.Value(w.objects[w.order[i]], 0.0f, 1.0f, kForever, [out](float v) { *out = v; })
            .SetEase(eng::Ease::InOutSine);
    }
    tweens.Advance(kFrame, kFrame);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        tweens.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(w.sink.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenLayoutPool)->Name("BM_TweenLayout/pool")->ArgName("layout")->Arg(kInOrder)->Arg(kShuffled)->Arg(kNested)->Unit(benchmark::kMicrosecond);

// What a programmer would write for exactly this job: an array of plain records, each checking
// its target is still there, easing and calling its callback.
void BM_TweenLayoutLoop(benchmark::State& state) {
    LayoutWorld w(static_cast<int>(state.range(0)));
    struct Plain {
        eng::GameObject* target;
        double time;
        float invDuration, from, to;
        std::function<void(float)> fn;
    };
    std::vector<Plain> plain;
    plain.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* out = &w.sink[i];
        plain.push_back({w.objects[w.order[i]], 0.0, 1.0f / kForever, 0.0f, 1.0f, [out](float v) { *out = v; }});
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        for (Plain& p : plain) {
            if (p.target->IsDestroyed()) continue;
            p.time += kFrame;
            const float e = eng::EaseValue(eng::Ease::InOutSine, static_cast<float>(p.time) * p.invDuration);
            p.fn(p.from + (p.to - p.from) * e);
        }
        benchmark::DoNotOptimize(w.sink.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenLayoutLoop)->Name("BM_TweenLayout/loop")->ArgName("layout")->Arg(kInOrder)->Arg(kShuffled)->Arg(kNested)->Unit(benchmark::kMicrosecond);

// Steady churn: short tweens whose completions start their successors, so slots are freed
// and reused every frame; the pool must still not touch the heap.
void StartChurnTween(World& w, int i, int round);

struct Restart {
    World* world;
    int index;
    int round;
    void operator()() const { StartChurnTween(*world, index, round + 1); }
};
static_assert(sizeof(Restart) <= 16, "small enough for std::function's own buffer");

void StartChurnTween(World& w, int i, int round) {
    const float seconds = 0.1f + 0.05f * static_cast<float>((i + round) % 19);
    w.tweens.MoveLocalX(w.objects[i], static_cast<float>((i + round) % 7), seconds)
        .SetOnComplete(Restart{&w, i, round});
}

void BM_TweenAdvanceChurn(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) StartChurnTween(w, i, 0);
    for (int f = 0; f < 120; ++f) w.tweens.Advance(kFrame, kFrame);  // past the first completions
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        w.tweens.Advance(kFrame, kFrame);
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
    if (w.tweens.ActiveCount() != static_cast<size_t>(kTweens)) state.SkipWithError("tweens were lost");
}
BENCHMARK(BM_TweenAdvanceChurn)->Unit(benchmark::kMicrosecond);

// Creating 10,000 tweens into an empty pool. The pool is emptied outside the timing.
template <bool kValue>
void BM_TweenCreate(benchmark::State& state) {
    World w;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        for (int i = 0; i < kTweens; ++i) {
            if constexpr (kValue)
                w.AddValue(i, 1.0f);
            else
                w.AddMoveLocal(i, 1.0f);
        }
        allocations += bench::AllocationCount() - before;
        state.PauseTiming();
        w.tweens.CancelAll();
        state.ResumeTiming();
    }
    state.counters["allocs_per_tween"] =
        static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kTweens);
}
BENCHMARK_TEMPLATE(BM_TweenCreate, false)->Name("BM_TweenCreateMoveLocal")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TweenCreate, true)->Name("BM_TweenCreateValue")->Unit(benchmark::kMicrosecond);

}  // namespace
