/*
 * Converts between Euler angles in degrees and quaternions; both directions assume the order Ry *
 * Rx * Rz, so they must change together.
 */
#include "platform/Math.h"

#include <numbers>

namespace eng {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
// The axis must have unit length, or the result is not a unit quaternion.
Quat AxisAngle(Vec3 axis, float rad) {
    float s = std::sin(rad * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(rad * 0.5f)};
}
}  // namespace

Quat Quat::Euler(Vec3 deg) {
    Quat qx = AxisAngle({1, 0, 0}, deg.x * kDeg);
    Quat qy = AxisAngle({0, 1, 0}, deg.y * kDeg);
    Quat qz = AxisAngle({0, 0, 1}, deg.z * kDeg);
    return qy * qx * qz;
}

Vec3 Quat::ToEuler() const {
    // Inverse of Euler(): rotation = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    float ex;
    // Rounding can push sinx just past 1, where asin would return NaN.
    if (std::fabs(sinx) >= 1.0f) {
        ex = std::copysign(std::numbers::pi_v<float> / 2, sinx);
    } else {
        ex = std::asin(sinx);
    }
    float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    // Brings degrees into 0 up to 360: -90 becomes 270, and 359.9997 becomes 0.
    auto wrap = [](float d) {
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 359.9995f) d = 0;
        return d;
    };
    return {wrap(ex / kDeg), wrap(ey / kDeg), wrap(ez / kDeg)};
}

}  // namespace eng
