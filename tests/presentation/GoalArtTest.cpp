// The goal cards' pictures as painted, read without a GPU.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "presentation/GoalArt.h"

namespace {

struct Px {
    int r, g, b, a;
};

// The pixel at (x, y) in units of the half size from the centre, y up.
Px At(const eng::TexturePixels& t, float x, float y) {
    const float half = t.width * 0.5f;
    const uint8_t* p = t.At(static_cast<int>(half + x * half), static_cast<int>(half + y * half));
    return {p[0], p[1], p[2], p[3]};
}

bool Near(Px p, float r, float g, float b, int tolerance = 3) {
    auto close = [&](int v, float want) {
        return std::abs(v - static_cast<int>(std::lround(want * 255))) <= tolerance;
    };
    return p.a == 255 && close(p.r, r) && close(p.g, g) && close(p.b, b);
}

std::string Show(Px p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

TEST(GoalArtTest, EachGoalKindHasItsPictureInItsColours) {
    struct Probe {
        float x, y;
        float r, g, b;
    };
    struct Case {
        const char* name;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // A battery's body beside its symbol, in the colour's own tone.
        {"goal_battery_red", {{0.40f, -0.70f, 0.90f, 0.22f, 0.20f}}},
        {"goal_battery_blue", {{0.40f, -0.70f, 0.18f, 0.42f, 0.92f}, {0, -0.08f, 1, 1, 1}}},
        {"goal_battery_green", {{0.40f, -0.70f, 0.30f, 0.82f, 0.36f}, {0, -0.12f, 1, 1, 1}}},
        // The base's grey cradle with the white socket in it.
        {"goal_battery_base", {{0.80f, -0.35f, 0.62f, 0.66f, 0.72f}, {0, -0.22f, 1, 1, 1}}},
        // The crate's planks, and its brace where the two bars cross.
        {"goal_wooden_box",
         {{0.45f, 0.0f, 0.72f, 0.48f, 0.25f}, {0, 0, 0.72f * 0.62f, 0.48f * 0.62f, 0.25f * 0.62f}}},
        // The golden base, and the white middle of its star.
        {"goal_golden_base", {{0.70f, -0.35f, 1.0f, 0.78f, 0.18f}, {0, 0.35f, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TexturePixels t = PaintGoalPicture(c.name);
        ASSERT_EQ(t.width, GoalArt::kSize);
        ASSERT_EQ(t.height, GoalArt::kSize);
        for (const Probe& p : c.probes) {
            Px px = At(t, p.x, p.y);
            EXPECT_TRUE(Near(px, p.r, p.g, p.b)) << "at " << p.x << "," << p.y << ": " << Show(px);
        }
        // Transparent round the shape: the corners show the card behind.
        for (float x : {-0.99f, 0.99f})
            for (float y : {-0.99f, 0.99f}) EXPECT_EQ(At(t, x, y).a, 0) << x << "," << y;
    }
}

TEST(GoalArtTest, OnlyTheGoalNamesPaintAndTheBatteryStandsUpright) {
    for (const char* other : {"", "goal_battery", "goal_battery_purple", "battery_body_red", "circle"})
        EXPECT_TRUE(PaintGoalPicture(other).Empty()) << '"' << other << '"';
    // Row 0 is the bottom: the battery's cap is at the top, above the body, and nothing is
    // painted at the bottom's middle beyond the body's foot.
    eng::TexturePixels t = PaintGoalPicture("goal_battery_red");
    EXPECT_EQ(At(t, 0, 0.80f).a, 255) << "the cap";
    EXPECT_EQ(At(t, 0.40f, 0.80f).a, 0) << "beside the cap";
    EXPECT_EQ(At(t, 0, -0.95f).a, 0) << "below the foot";
}

}  // namespace
