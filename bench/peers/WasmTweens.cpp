// The peers' job (TweenWorkload.h) in the tween pool compiled to WebAssembly, so that
// scripts/bench-peers can time our pool on node beside the JavaScript libraries, like for like.
// Built by scripts/bench-peers with the project's emscripten; bench.mjs calls the exports.

#include <emscripten/emscripten.h>

#include <chrono>

#include "../TweenWorkload.h"

namespace {
namespace tw = bench::tween;
double g_createMs = 0, g_advanceMs = 0;
}  // namespace

extern "C" {

// Creates the job's tweens and runs its frames; 1 when every tween ended at its target.
EMSCRIPTEN_KEEPALIVE int RunRound() {
    static tw::PeerPool job;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    job.Create();
    const auto t1 = Clock::now();
    for (int f = 0; f < tw::kPeerFrames; ++f) job.Frame();
    const auto t2 = Clock::now();
    g_createMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    g_advanceMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    return job.Check() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double CreateMs() {
    return g_createMs;
}
EMSCRIPTEN_KEEPALIVE double AdvanceMs() {
    return g_advanceMs;
}
}
