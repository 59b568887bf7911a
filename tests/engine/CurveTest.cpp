// Float curves: values at and between keys, the held ends, slopes, steps and key order.

#include <gtest/gtest.h>

#include <limits>

#include "engine/Curve.h"

namespace {

// A key is written as time, value, slope arriving, slope leaving. "Linear middle", for example,
// starts at 0.25 and rises 0.75 over one second, so halfway it is 0.25 + 0.375 = 0.625.
TEST(FloatCurveTest, EvaluatesLikeAnAnimationCurve) {
    // An infinite slope leaving a key turns the segment into a step: the value 2 is held at 0.9
    // and gives way to 5 at the next key.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        eng::FloatCurve curve;
        float t, expected;
    } cases[] = {
        {"empty", eng::FloatCurve(), 0.5f, 0},
        {"flat", eng::FloatCurve::Constant(1), 0.3f, 1},
        {"flat past its keys", eng::FloatCurve::Constant(0.7f), 5, 0.7f},
        {"one key", eng::FloatCurve({{2, 3, 0, 0}}), -1, 3},
        {"linear middle", eng::FloatCurve::Linear(0, 0.25f, 1, 1), 0.5f, 0.625f},
        {"linear quarter", eng::FloatCurve::Linear(0, 0, 2, 4), 0.5f, 1},
        {"held before", eng::FloatCurve::Linear(0, 0.25f, 1, 1), -3, 0.25f},
        {"held after", eng::FloatCurve::Linear(0, 0.25f, 1, 1), 9, 1},
        {"ease middle", eng::FloatCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        // Flat slopes: h01(0.25) = 3·0.0625 − 2·0.015625.
        {"ease quarter", eng::FloatCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        // Slope 1 leaving 0, flat arriving at 1: h10(0.5) = 0.125 on top of 0.5.
        {"slopes", eng::FloatCurve({{0, 0, 0, 1}, {1, 1, 0, 0}}), 0.5f, 0.625f},
        {"step", eng::FloatCurve({{0, 2, 0, inf}, {1, 5, 0, 0}}), 0.9f, 2},
        {"at a key", eng::FloatCurve({{0, 0, 0, 0}, {1, 4, 0, 0}, {2, 1, 0, 0}}), 1, 4},
        {"keys out of order", eng::FloatCurve({{1, 1, 1, 1}, {0, 0, 1, 1}}), 0.5f, 0.5f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-6f) << c.what;
}

TEST(FloatCurveTest, AddedKeysStaySortedAndSplitASegment) {
    eng::FloatCurve curve = eng::FloatCurve::Linear(0, 0, 2, 2);
    curve.AddKey({1, 5, 0, 0});
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_EQ(curve.keys()[1].time, 1);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), 5);
    // The straight line gave 0.5 here. Now the segment climbs from 0 to 5, about 2.5 halfway
    // before slopes are counted, so a result above 1 proves the new key is used.
    EXPECT_GT(curve.Evaluate(0.5f), 1);
    // NaN compares false with every key time, so a search by comparison cannot place it. The
    // result must still be a number, here 0.
    EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
