// The render scale chosen from the frames' work: down on a run of slow frames, to a floor, up
// again only after a longer run of quick ones, and never for a fixed scale.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/RenderScale.h"

namespace {

using eng::RenderScaleChooser;

struct FrameRun {
    double ms;
    int frames;
};

// The chooser is taken by reference and keeps its state, so a second call goes on from where the
// first left off. The scale is read after the last frame alone; steps taken on the way are not
// seen.
float After(RenderScaleChooser& chooser, const std::vector<FrameRun>& runs) {
    for (const FrameRun& r : runs)
        for (int i = 0; i < r.frames; ++i) chooser.Feed(r.ms);
    return chooser.Scale();
}

TEST(RenderScaleTest, StepsDownOnSlowFramesAndUpOnlyAfterManyQuickOnes) {
    constexpr int kSlow = RenderScaleChooser::kSlowFrames, kQuick = RenderScaleChooser::kQuickFrames;
    constexpr float kStep = RenderScaleChooser::kStep;
    struct Case {
        const char* name;
        std::vector<FrameRun> runs;
        float scale;
    };
    // The broken-up run feeds 2 * kSlow - 2 slow frames in all and still expects 1, so the one
    // quick frame between must start the slow count afresh. Two full runs back to back take
    // exactly two steps, and a hundred stop at the floor instead of going on down.
    const Case cases[] = {
        {"steady 60 a second", {{8, 1000}}, 1},
        {"one run of slow frames", {{30, kSlow}}, 1 - kStep},
        {"a run one frame short", {{30, kSlow - 1}}, 1},
        {"slow frames broken up by quick ones", {{30, kSlow - 1}, {8, 1}, {30, kSlow - 1}}, 1},
        {"two runs", {{30, 2 * kSlow}}, 1 - 2 * kStep},
        {"slow for long: the floor", {{100, 100 * kSlow}}, RenderScaleChooser::kFloor},
        {"down, then quick for long enough", {{30, kSlow}, {5, kQuick}}, 1},
        {"down, then quick not for long enough", {{30, kSlow}, {5, kQuick - 1}}, 1 - kStep},
        // Between the thresholds it holds, whichever way it came.
        {"down, then in between", {{30, kSlow}, {14, 10 * kQuick}}, 1 - kStep},
        {"never above one", {{5, 10 * kQuick}}, 1},
        {"a broken clock changes nothing", {{-1, 10 * kSlow}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderScaleChooser chooser;
        EXPECT_FALSE(chooser.Fixed());
        EXPECT_FLOAT_EQ(After(chooser, c.runs), c.scale);
    }
}

TEST(RenderScaleTest, AFixedScaleHoldsWhateverTheFramesAndIsKeptInRange) {
    struct Case {
        float given, scale;
    };
    // A given scale out of range is brought to the nearer end: 0.1 is raised to kFloor and 3 is
    // lowered to 1.
    const Case cases[] = {{0.75f, 0.75f}, {1, 1}, {0.5f, 0.5f}, {0.1f, RenderScaleChooser::kFloor}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        RenderScaleChooser chooser(c.given);
        EXPECT_TRUE(chooser.Fixed());
        EXPECT_FLOAT_EQ(After(chooser, {{100, 10 * RenderScaleChooser::kSlowFrames}}), c.scale);
        // Goes on with the chooser that has just had the slow frames, so a step held back from
        // them would show here too.
        EXPECT_FLOAT_EQ(After(chooser, {{1, 10 * RenderScaleChooser::kQuickFrames}}), c.scale);
    }
}

TEST(RenderScaleTest, ParsesAutoOrANumberInRange) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<float> fixed;
    };
    // A number out of range is refused here, not clamped as in the constructor: 0.49 gives false
    // and leaves 0.9 in place. One trailing space is enough to refuse "0.7 ", while "auto"
    // succeeds and empties the optional.
    const Case cases[] = {
        {"auto", true, std::nullopt}, {"0.5", true, 0.5f},  {"1", true, 1.0f},
        {"0.49", false, 0.9f},        {"1.5", false, 0.9f}, {"", false, 0.9f},
        {"0.7 ", false, 0.9f},        {"inf", false, 0.9f}, {nullptr, false, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        std::optional<float> fixed = 0.9f;  // what a refused text leaves alone
        EXPECT_EQ(eng::ParseRenderScale(c.text, fixed), c.ok);
        EXPECT_EQ(fixed, c.fixed);
    }
}

}  // namespace
