#pragma once
// Random draws, deterministic across platforms (our own xoshiro128** rather than the standard
// library's distributions, whose output differs between implementations).
//
// A RandomStream is one sequence of draws with its own state. The engine keeps one global stream
// (eng::Random), seeded with the engine's seed, for draws whose count may vary from run to run:
// cosmetic effects, some of them drawn once a frame. Anything whose outcome must follow from a seed
// and the player's inputs alone, whatever the frame rate, keeps a stream of its own, so that no
// other draw can move it on.

#include <cstdint>

namespace eng {

class RandomStream {
  public:
    RandomStream();  // the state of a stream not yet seeded
    explicit RandomStream(int seed) { InitState(seed); }

    void InitState(int seed);
    // min .. max - 1; returns min when max <= min.
    int Range(int min, int max);
    // min .. max inclusive.
    float Range(float min, float max);
    // 0 .. 1 inclusive.
    float Value();
    uint32_t NextU32();

    bool operator==(const RandomStream&) const = default;

  private:
    uint32_t s_[4];
};

// The engine's global stream.
class Random {
  public:
    static RandomStream& Global();

    static void InitState(int seed) { Global().InitState(seed); }
    static int Range(int min, int max) { return Global().Range(min, max); }
    static float Range(float min, float max) { return Global().Range(min, max); }
    static float Value() { return Global().Value(); }
    static uint32_t NextU32() { return Global().NextU32(); }
};

}  // namespace eng
