#pragma once
// Tween workloads shared by the Google Benchmark cases (TweenBench.cpp), the alternating
// pool-against-loop rounds and the peer comparison (bench/peers/), so every figure for the same
// job comes from the same code.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "engine/Object.h"
#include "engine/Tween.h"

namespace bench::tween {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kForever = 1e9f;  // long enough that no tween ends while a benchmark runs

// 10,000 value tweens (attached, InOutSine, each writing its value through a callback into its
// own float), with their targets laid out three ways:
//   0 in order      tween i tweens on object i, created one after another
//   1 shuffled      tween i is attached to a random object, so consecutive tweens touch
//                   scattered targets
//   2 nested        the objects are chains four deep (each a child of the one before)
enum Layout { kInOrder = 0, kShuffled = 1, kNested = 2 };
inline const char* LayoutName(int layout) {
    return layout == kInOrder ? "in order" : layout == kShuffled ? "shuffled" : "nested";
}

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

// The layout's tweens in the pool, every one past its start.
struct PoolLayout {
    eng::Tweens tweens{kTweens};
    explicit PoolLayout(LayoutWorld& w) {
        for (int i = 0; i < kTweens; ++i) {
            float* out = &w.sink[i];
            tweens.Value(w.objects[w.order[i]], 0.0f, 1.0f, kForever, [out](float v) { *out = v; })
                .SetEase(eng::Ease::InOutSine);
        }
        tweens.Advance(kFrame, kFrame);
    }
    void Frame() { tweens.Advance(kFrame, kFrame); }
};

// What a programmer would write for exactly this job: an array of plain records, each checking
// its target is still there, easing and calling its callback.
struct LoopLayout {
    struct Plain {
        eng::GameObject* target;
        double time;
        float invDuration, from, to;
        std::function<void(float)> fn;
    };
    std::vector<Plain> plain;
    explicit LoopLayout(LayoutWorld& w) {
        plain.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            float* out = &w.sink[i];
            plain.push_back(
                {w.objects[w.order[i]], 0.0, 1.0f / kForever, 0.0f, 1.0f, [out](float v) { *out = v; }});
        }
    }
    void Frame() {
        for (Plain& p : plain) {
            if (p.target->IsDestroyed()) continue;
            p.time += kFrame;
            const float e = eng::EaseValue(eng::Ease::InOutSine, static_cast<float>(p.time) * p.invDuration);
            p.fn(p.from + (p.to - p.from) * e);
        }
    }
};

// The job the peer libraries are measured on (scripts/bench-peers): 10,000 free-standing value
// tweens of a float, tween i from 0 to 1 + i % 100 over 2 s with a sine in-out ease, each writing
// its value into its own float, advanced for 120 frames of 1/60 s. The last frame ends them all.
constexpr int kPeerFrames = 120;
constexpr float kPeerSeconds = 2.0f;
inline float PeerTarget(int i) {
    return 1.0f + static_cast<float>(i % 100);
}

struct PeerPool {
    eng::Tweens tweens{kTweens};
    std::vector<float> values = std::vector<float>(kTweens);
    std::vector<int> completed = std::vector<int>(1, 0);

    void Create() {
        for (int i = 0; i < kTweens; ++i) {
            float* out = &values[i];
            int* done = completed.data();
            tweens.Value(nullptr, 0.0f, PeerTarget(i), kPeerSeconds, [out](float v) { *out = v; })
                .SetEase(eng::Ease::InOutSine)
                .SetOnComplete([done] { ++*done; });
        }
    }
    void Frame() { tweens.Advance(kFrame, kFrame); }
    // True when every tween ended on the last frame at its target: a workload that silently did
    // less would otherwise look fast.
    bool Check() {
        if (completed[0] != kTweens || tweens.ActiveCount() != 0) return false;
        for (int i = 0; i < kTweens; ++i)
            if (values[i] != PeerTarget(i)) return false;
        completed[0] = 0;
        return true;
    }
};

}  // namespace bench::tween
