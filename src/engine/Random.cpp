/*
 * Expands a seed into four state words and derives repeatable draws from them. Value and both
 * Range overloads go through NextU32, so they share one sequence. An integer Range with max <= min
 * returns without advancing it.
 */
#include "engine/Random.h"

namespace eng {

namespace {
// k must stay within 1..31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint32_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}
}  // namespace

RandomStream::RandomStream() : s_{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u} {}

RandomStream& Random::Global() {
    static RandomStream global;
    return global;
}

void RandomStream::InitState(int seed) {
    // The unsigned cast stops sign extension: seed -1 becomes 0xFFFFFFFF.
    uint64_t x = static_cast<uint32_t>(seed);
    for (auto& v : s_) v = SplitMix(x);
    // An all-zero state would yield zeros forever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t RandomStream::NextU32() {
    uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int RandomStream::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Unbiased: reject the top sliver that does not divide evenly.
    uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    // For span 6, limit is 4294967292, so the top four values are redrawn.
    do r = NextU32();
    while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float RandomStream::Value() {
    // 24 bits over [0, 2^24] inclusive of both ends.
    uint32_t r = NextU32() % ((1u << 24) + 1);
    return static_cast<float>(r) / static_cast<float>(1u << 24);
}

float RandomStream::Range(float min, float max) {
    float v = min + (max - min) * Value();
    // Rounding may step a hair outside; the bounds are part of the contract.
    float lo = min < max ? min : max, hi = min < max ? max : min;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace eng
