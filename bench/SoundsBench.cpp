// Cost of synthesising the sound clips: the whole set, and the music alone (its largest part).
// The window makes them on a thread of its own beside the first frames, so this is the work
// that thread does, not time the first frame waits.
//
//   scripts/bench --benchmark_filter=Sounds

#include <benchmark/benchmark.h>

#include <string_view>

#include "scene/Sounds.h"

namespace {

void BM_SoundsWholeSet(benchmark::State& state) {
    for (auto _ : state)
        for (std::string_view name : scene::SoundClipNames())
            benchmark::DoNotOptimize(scene::SynthesiseSound(name));
}
BENCHMARK(BM_SoundsWholeSet)->Unit(benchmark::kMillisecond);

void BM_SoundsMusicOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scene::SynthesiseSound("BGM"));
}
BENCHMARK(BM_SoundsMusicOnly)->Unit(benchmark::kMillisecond);

}  // namespace
