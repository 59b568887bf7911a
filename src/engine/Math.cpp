/*
 * Builds, blends and takes apart rotations held as quaternions. Callers work in degrees, while the
 * trigonometry here runs in radians. Euler and ToEuler are a pair that must agree on the order y *
 * x * z: changing one without the other breaks the round trip. The conversions expect unit
 * quaternions, and degenerate input such as a zero axis or a zero forward yields the identity.
 */
#include "engine/Math.h"

#include <numbers>

namespace eng {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
// The axis must already have length 1, or the result is not a unit quaternion.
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

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = Length(axis);
    if (len <= 0) return {};
    return AxisAngle(axis * (1.0f / len), degrees * kDeg);
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    float fl = Length(forward);
    if (fl <= 1e-9f) return {};
    Vec3 f = forward * (1.0f / fl);
    Vec3 r = cross(up, f);
    if (Length(r) <= 1e-6f) r = cross(Vec3{0, 0, 1}, f);  // looking straight along `up`
    // Reached when forward is along z and `up` gave no usable side either, for example when both
    // are (0,0,1).
    if (Length(r) <= 1e-6f) r = Vec3{1, 0, 0};
    r = r * (1.0f / Length(r));
    Vec3 u = cross(f, r);
    // Columns r, u, f of the rotation matrix to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    Quat q;
    float trace = m00 + m11 + m22;
    // Each branch divides by four times one component, chosen to be well away from zero. Forward
    // (0,0,-1) gives the diagonal -1, 1, -1: the trace is -1, the m11 branch runs with s = 4, and
    // the result is (0,1,0,0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

Quat Slerp(Quat a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float wa, wb;
    // Nearly equal rotations make sin(theta) vanish, so plain linear weights are used, and the
    // normalisation below restores the length.
    if (dot > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quat q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : Quat{};
}

Vec3 Quat::ToEuler() const {
    // Inverse of Euler(): rotation = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    float ex;
    // Rounding can push the sine just past 1, where asin would return NaN.
    if (std::fabs(sinx) >= 1.0f) {
        ex = std::copysign(std::numbers::pi_v<float> / 2, sinx);
    } else {
        ex = std::asin(sinx);
    }
    float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    // Brings angles into 0 to 360: -90 becomes 270, and -0.0001 becomes 0 rather than 359.9999.
    auto wrap = [](float d) {
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 359.9995f) d = 0;
        return d;
    };
    return {wrap(ex / kDeg), wrap(ey / kDeg), wrap(ez / kDeg)};
}

}  // namespace eng
