#pragma once
// The engine's one global random generator: seedable with an int, deterministic across platforms
// (our own xoshiro128** rather than the standard library's distributions, whose output differs
// between implementations).

#include <cstdint>

namespace eng {

class Random {
public:
    static void InitState(int seed);
    // min .. max - 1; returns min when max <= min.
    static int Range(int min, int max);
    // min .. max inclusive.
    static float Range(float min, float max);
    // 0 .. 1 inclusive.
    static float Value();
    static uint32_t NextU32();
};

}  // namespace eng
