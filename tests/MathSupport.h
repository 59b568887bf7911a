#pragma once
// Shared checks and measures for vectors and colours: a vector or a colour near the expected one,
// component by component, and relative luminance and contrast as WCAG 2 defines them for sRGB.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace test {

inline void ExpectVecNear(eng::Vec3 actual, eng::Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void ExpectRgbaNear(eng::Rgba actual, eng::Rgba expected, float tol = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tol);
    EXPECT_NEAR(actual.g, expected.g, tol);
    EXPECT_NEAR(actual.b, expected.b, tol);
    EXPECT_NEAR(actual.a, expected.a, tol);
}

// An sRGB channel as light (the inverse of the screen's encoding).
inline double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double Luminance(eng::Rgba c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

// From 1 (the same luminance) to 21 (black on white).
inline double Contrast(eng::Rgba a, eng::Rgba b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace test
