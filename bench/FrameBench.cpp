// One frame of the engine with the start-up scene, after warm-up, and its heap allocations.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "AllocCounter.h"
#include "BenchFolder.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "scene/StartupScene.h"

namespace {

void BM_StartupSceneFrame(benchmark::State& state) {
    bench::Folder folder("frame");
    eng::Engine::Config config;
    config.dataFolder = folder.path();
    eng::Engine engine(config);
    scene::BuildStartupScene(engine, {false});
    engine.RunStarts();
    // Warm-up: past the ready delay, the statistics timer's first write, and settled buffers.
    for (int i = 0; i < 600; ++i) engine.Frame(1.0 / 60);
    uint64_t before = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        engine.Frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_StartupSceneFrame);

}  // namespace

namespace {

// The 3 x 3 board of level 13 in play, the finger held down on it so the pointer follows a ray
// and touches bases: one physics step (bodies, then trigger contacts) and one whole frame.
struct PlayingBoard {
    bench::Folder folder{"board"};
    std::unique_ptr<eng::Engine> engine;
    explicit PlayingBoard(bool holdFinger = true) {
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        engine = std::make_unique<eng::Engine>(config);
        scene::BuildStartupScene(*engine, {false, 13});
        engine->RunStarts();
        for (int i = 0; i < 40; ++i) engine->Frame(1.0 / 60);  // ready: the board is laid out
        engine->input().QueuePointerDown({100, 200});
        engine->input().QueuePointerUp({100, 200});
        for (int i = 0; i < 300; ++i) engine->Frame(1.0 / 60);  // the start animation
        if (!holdFinger) return;
        // Hold the finger down over the board's middle.
        eng::Vec2 middle = engine->canvasScaler().CanvasToScreen({562, 1100});
        engine->input().QueuePointerDown(middle);
        for (int i = 0; i < 30; ++i) engine->Frame(1.0 / 60);
    }
    ~PlayingBoard() { engine.reset(); }
};

void BM_BoardPhysicsStep(benchmark::State& state) {
    PlayingBoard board;
    uint64_t before = bench::AllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        board.engine->physics().Step(static_cast<float>(eng::Time::kFixedDeltaTime));
        ++steps;
    }
    state.counters["colliders"] = static_cast<double>(board.engine->physics().Colliders().size());
    state.counters["allocs_per_step"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(steps);
}
BENCHMARK(BM_BoardPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_BoardFrame(benchmark::State& state) {
    PlayingBoard board;
    uint64_t before = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        board.engine->Frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

// Level 13 in play with nobody touching it: what a frame of the engine allocates while the
// screen stands still (the renderer's side is BM_RenderLevel13InPlay's allocations).
void BM_Level13IdleFrame(benchmark::State& state) {
    PlayingBoard board(/*holdFinger=*/false);
    for (int i = 0; i < 120; ++i) board.engine->Frame(1.0 / 60);  // settled
    const uint64_t before = bench::ThreadAllocationCount(), allBefore = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        board.engine->Frame(1.0 / 60);
        ++frames;
    }
    const auto n = static_cast<double>(frames);
    // The frame's own thread, and every thread (the game's move search runs on a worker).
    state.counters["allocs_per_frame"] = static_cast<double>(bench::ThreadAllocationCount() - before) / n;
    state.counters["all_threads_allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - allBefore) / n;
}
BENCHMARK(BM_Level13IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
