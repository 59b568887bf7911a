// One frame of the engine with the start-up scene, after warm-up, and its heap allocations.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "AllocCounter.h"
#include "platform/Engine.h"
#include "scene/StartupScene.h"

namespace {

void BM_StartupSceneFrame(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / "voltaro-bench-frame";
    std::filesystem::remove_all(folder);
    eng::Engine::Config config;
    config.dataFolder = folder;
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
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartupSceneFrame);

}  // namespace
