#pragma once
// A float curve set by a designer: keyframes with in and out slopes, evaluated the way animation
// curves are. Between two keys the value follows the cubic Hermite segment through both values
// with their slopes (the out slope of the earlier key, the in slope of the later); before the
// first key and after the last it holds that key's value. An infinite slope makes a step: the
// segment keeps the earlier key's value until the next key.

#include <vector>

namespace eng {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving it
};

class FloatCurve {
  public:
    FloatCurve() = default;
    // Keys in any order; they are kept sorted by time.
    explicit FloatCurve(std::vector<Keyframe> keys);

    // The same value everywhere.
    static FloatCurve Constant(float value);
    // A straight line from (t0, v0) to (t1, v1), held past both ends.
    static FloatCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1) with flat ends: slow out, fast through the middle, slow in.
    static FloatCurve EaseInOut(float t0, float v0, float t1, float v1);

    // An empty curve is 0 everywhere.
    float Evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    void AddKey(Keyframe key);

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace eng
