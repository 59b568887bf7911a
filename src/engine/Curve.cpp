/*
 * Builds float curves from keyframes and samples them by cubic Hermite interpolation. The
 * constructor and AddKey both leave the keys ordered by time, and Evaluate relies on that order
 * for its end checks and its binary search. Keys that share a time keep the order they came in.
 */
#include "engine/Curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

FloatCurve::FloatCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

FloatCurve FloatCurve::Constant(float value) {
    return FloatCurve({{0, value, 0, 0}, {1, value, 0, 0}});
}

FloatCurve FloatCurve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return FloatCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

FloatCurve FloatCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return FloatCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void FloatCurve::AddKey(Keyframe key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, key);
}

float FloatCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    // A NaN fails both comparisons below; the search would then return end() and the segment would
    // read past the last key.
    if (std::isnan(t)) return keys_.front().value;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The segment whose later key is the first one past t.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                 [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float m0 = a.outTangent, m1 = b.inTangent;
    if (!std::isfinite(m0) || !std::isfinite(m1)) return a.value;
    // Slopes are per unit of time but s runs from 0 to 1, hence the factor dt on both tangents.
    // EaseInOut(0, 0, 1, 10) at 0.25 gives h01 = 0.15625, so 1.5625.
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * m0 + h01 * b.value + h11 * dt * m1;
}

}  // namespace eng
