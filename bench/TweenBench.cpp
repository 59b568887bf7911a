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
#include "TweenWorkload.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace {

namespace tw = bench::tween;
using tw::kForever;
using tw::kFrame;
using tw::kTweens;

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
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - allocationsBefore) / frames;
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

// The same 10,000 value tweens in the pool and in a hand-written loop over the same data, with
// their targets in order, shuffled and nested (TweenWorkload.h). Compare BM_TweenLayout/pool
// against BM_TweenLayout/loop with the same layout; bench/peers/NativeTweens --compare runs the
// two in alternating rounds, which a loaded machine disturbs less.
void BM_TweenLayoutPool(benchmark::State& state) {
    tw::LayoutWorld w(static_cast<int>(state.range(0)));
    tw::PoolLayout pool(w);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        pool.Frame();
        benchmark::DoNotOptimize(w.sink.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenLayoutPool)
    ->Name("BM_TweenLayout/pool")
    ->ArgName("layout")
    ->Arg(tw::kInOrder)
    ->Arg(tw::kShuffled)
    ->Arg(tw::kNested)
    ->Unit(benchmark::kMicrosecond);

void BM_TweenLayoutLoop(benchmark::State& state) {
    tw::LayoutWorld w(static_cast<int>(state.range(0)));
    tw::LoopLayout loop(w);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        loop.Frame();
        benchmark::DoNotOptimize(w.sink.data());
        benchmark::ClobberMemory();
    }
    ReportPerFrame(state, before);
}
BENCHMARK(BM_TweenLayoutLoop)
    ->Name("BM_TweenLayout/loop")
    ->ArgName("layout")
    ->Arg(tw::kInOrder)
    ->Arg(tw::kShuffled)
    ->Arg(tw::kNested)
    ->Unit(benchmark::kMicrosecond);

// The peers' job (10,000 free-standing float tweens created, run for 2 s of frames to their ends),
// one whole run per iteration; scripts/bench-peers runs the same against the JavaScript libraries.
void BM_TweenPeerJob(benchmark::State& state) {
    tw::PeerPool job;
    for (auto _ : state) {
        job.Create();
        for (int f = 0; f < tw::kPeerFrames; ++f) job.Frame();
        benchmark::ClobberMemory();
        if (!job.Check()) state.SkipWithError("the tweens did not all end at their targets");
    }
    state.counters["sec_per_tween_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * tw::kTweens * tw::kPeerFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenPeerJob)->Unit(benchmark::kMillisecond);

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
