// The tween pool timed in rounds, outside Google Benchmark:
//
//   voltaro_tween_rounds --compare [ROUNDS]   the pool against the hand-written loop over the same
//                                             data (targets in order, shuffled, nested), the two
//                                             taking turns round by round so that a change in the
//                                             machine's load falls on both; prints medians, ratios
//   voltaro_tween_rounds --serve              the peers' job (TweenWorkload.h) once per line read
//                                             on standard input, one JSON line of timings per run;
//                                             scripts/bench-peers drives it beside the JavaScript
//                                             libraries
//
// Build: cmake --build --preset release --target voltaro_tween_rounds

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../TweenWorkload.h"

namespace {

namespace tw = bench::tween;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Nanoseconds per tween per frame over `frames` frames.
template <class Run>
double TimeFrames(Run& run, int frames) {
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) run.Frame();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    return took.count() / (static_cast<double>(frames) * tw::kTweens);
}

int Compare(int rounds) {
    constexpr int kFramesPerRound = 50;
    std::printf("%-9s %12s %12s %8s   (ns a tween a frame; medians of %d alternating rounds of %d frames)\n",
                "targets", "pool", "loop", "ratio", rounds, kFramesPerRound);
    for (int layout : {tw::kInOrder, tw::kShuffled, tw::kNested}) {
        tw::LayoutWorld world(layout);
        tw::PoolLayout pool(world);
        tw::LoopLayout loop(world);
        TimeFrames(pool, kFramesPerRound);  // warm both
        TimeFrames(loop, kFramesPerRound);
        std::vector<double> poolNs, loopNs, ratios;
        for (int r = 0; r < rounds; ++r) {
            // Who goes first alternates, so neither always runs on the caches the other left.
            double p, l;
            if (r % 2 == 0) {
                p = TimeFrames(pool, kFramesPerRound);
                l = TimeFrames(loop, kFramesPerRound);
            } else {
                l = TimeFrames(loop, kFramesPerRound);
                p = TimeFrames(pool, kFramesPerRound);
            }
            poolNs.push_back(p);
            loopNs.push_back(l);
            ratios.push_back(p / l);
        }
        // Both runs wrote every value: the pool's and the loop's callbacks fill the same floats.
        volatile float keep = world.sink[tw::kTweens / 2];
        (void)keep;
        std::printf("%-9s %12.2f %12.2f %7.2fx\n", tw::LayoutName(layout), Median(poolNs), Median(loopNs),
                    Median(ratios));
    }
    return 0;
}

// One JSON line per request: the time to create the job's tweens and to run its frames.
int Serve() {
    tw::PeerPool job;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        const auto t0 = Clock::now();
        job.Create();
        const auto t1 = Clock::now();
        for (int f = 0; f < tw::kPeerFrames; ++f) job.Frame();
        const auto t2 = Clock::now();
        const bool ok = job.Check();
        const std::chrono::duration<double, std::milli> create = t1 - t0, advance = t2 - t1;
        std::printf("{\"createMs\":%.4f,\"advanceMs\":%.4f,\"ok\":%s}\n", create.count(), advance.count(),
                    ok ? "true" : "false");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--compare") {
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
        if (rounds < 1) {
            std::fprintf(stderr, "voltaro_tween_rounds: ROUNDS must be a positive number\n");
            return 2;
        }
        return Compare(rounds);
    }
    if (mode == "--serve") return Serve();
    std::fprintf(stderr, "usage: voltaro_tween_rounds --compare [ROUNDS] | --serve\n");
    return 2;
}
