// Reading a stored record and committing the settings store, as the records grow.
//
//   scripts/bench --benchmark_filter=Persist
//
// Both must grow linearly with the input: a player's record with a long list of entries, and a
// store holding very many keys. Compare the time per item across the sizes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "BenchFolder.h"
#include "engine/Settings.h"
#include "tech/GameDatabase.h"
#include "tech/Serialization.h"

namespace {

namespace fs = std::filesystem;

// {"GamingPredebutsList":[{},{},...]}: every entry keeps its defaults.
std::string RecordWithEmptyEntries(int entries) {
    std::string text = "{\"GamingPredebutsList\":[";
    for (int i = 0; i < entries; ++i) text += i ? ",{}" : "{}";
    return text + "]}";
}

void BM_PersistLoadRecordWithEmptyEntries(benchmark::State& state) {
    const std::string text = RecordWithEmptyEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto record = tech::DeserializeJson<GameDatabase>(text, &error);
        if (!record || record->GamingPredebutsList.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError(("not read back: " + error).c_str());
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PersistLoadRecordWithEmptyEntries)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The whole commit: encoding every entry, writing a temporary file, syncing and renaming it.
void BM_PersistFlushStoreWithKeys(benchmark::State& state) {
    bench::Folder folder{"persist"};
    eng::SettingsStore store(folder.path());
    for (int i = 0; i < state.range(0); ++i) store.SetString("key " + std::to_string(i), "value");
    for (auto _ : state) {
        if (!store.Flush()) state.SkipWithError("the flush failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PersistFlushStoreWithKeys)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
