// What committing the player's record costs the main thread, and the frames around the
// once-a-minute save.
//
//   scripts/bench --benchmark_filter='Commit|Collect|GameMinute'
//
// BM_CommitRecord/flush waits for the disk as the frame once did (serialise, temporary file,
// fsync, rename, folder fsync); BM_CommitRecord/handover is what the frame pays now (serialise,
// hand the text to the writer thread). Both store a store shaped like the game's (the player's
// record and the statistics, about 1 KB) with the level changed on every commit, so no commit is
// skipped as unchanged. The writer is drained outside the timed part.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "scene/StartupScene.h"

namespace {

namespace fs = std::filesystem;

std::string Record(int level) {
    return "{\"GamingFinalLevel\":" + std::to_string(level) +
           ",\"GamingBestScore\":6,\"GamingEnableVibrate\":true,\"FixedViralSurveyScore\":-1,"
           "\"GamingMoney\":16,\"UpgradesNowLevelList\":[1,1,1],\"ShopItemsUnlockedList\":[true,false,false,"
           "false],\"ShopNowChooseItemIndex\":0,\"GamingPredebutsList\":[],\"gameDBDataVersionNum\":1,"
           "\"isVirginDb\":true}";
}

void BM_CommitRecord(benchmark::State& state, bool handOver) {
    const bench::Folder folder("commit");  // outlives the store in the block below
    {
        eng::SettingsStore store(folder.path());
        store.SetString("StatsDatabase", std::string(600, 's'));
        int level = 0;
        for (auto _ : state) {
            store.SetString("GameDatabase", Record(++level));
            const bool ok = handOver ? store.Commit() : store.Flush();
            if (!ok) state.SkipWithError("the commit failed");
            if (handOver) {
                // The writer's work is not the frame's: let it finish untimed, so every commit
                // starts from an idle writer as a game-minute apart would.
                state.PauseTiming();
                store.WaitForWriter(std::chrono::seconds(10));
                state.ResumeTiming();
            }
        }
        state.counters["writes"] = store.WriteCount();
    }
}
BENCHMARK_CAPTURE(BM_CommitRecord, flush, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CommitRecord, handover, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's once-a-frame look at the writer when nothing has been written since the last one
// (nearly every frame): a lock and a ticket compared under it. Set against BM_StartupSceneFrame
// for its share of a frame.
void BM_CollectWritesIdle(benchmark::State& state) {
    const bench::Folder folder("collect");  // outlives the store in the block below
    {
        eng::SettingsStore store(folder.path());
        store.SetString("GameDatabase", Record(1));
        // A store that has committed once has its writer thread, as the game's has.
        if (!store.Commit() || !store.WaitForWriter(std::chrono::seconds(10)))
            state.SkipWithError("the commit failed");
        for (auto _ : state) store.CollectWrites();
    }
}
BENCHMARK(BM_CollectWritesIdle);

// A game-minute of home-screen frames (3,600 at 60 a second), the statistics save among them:
// the median frame and the slowest frame, in microseconds of wall time.
void BM_GameMinuteOfFrames(benchmark::State& state) {
    const bench::Folder folder("minute");  // outlives the store in the block below
    {
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        eng::Engine engine(config);
        scene::BuildStartupScene(engine, {false});
        engine.RunStarts();
        for (int i = 0; i < 120; ++i) engine.Frame(1.0 / 60);
        std::vector<double> us;
        us.reserve(3600);
        for (auto _ : state) {
            us.clear();
            for (int i = 0; i < 3600; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                engine.Frame(1.0 / 60);
                us.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
        }
        std::sort(us.begin(), us.end());
        state.counters["median_frame_us"] = us[us.size() / 2];
        state.counters["slowest_frame_us"] = us.back();
        state.counters["commits"] = engine.settings().FlushCount();
    }
}
BENCHMARK(BM_GameMinuteOfFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
