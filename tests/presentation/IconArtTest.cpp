// The game's icons as painted, read without a GPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "presentation/IconArt.h"

// A namespace of its own: the unity build compiles this file together with others that have
// pixel helpers of the same names.
namespace icon_art_test {
namespace {

struct Px {
    int grey, a;
};

// The pixel at (x, y) in units of the half size from the centre, y up.
Px At(const eng::TexturePixels& t, float x, float y) {
    const float half = t.width * 0.5f;
    const uint8_t* p = t.At(static_cast<int>(half + x * half), static_cast<int>(half + y * half));
    return {p[0], p[3]};
}

std::string Show(Px p) {
    return "(grey " + std::to_string(p.grey) + ", alpha " + std::to_string(p.a) + ")";
}

enum Expect { kIn, kOut, kDark };

struct Probe {
    float x, y;
    Expect expect;
};

TEST(IconArtTest, EachIconIsItsShapeOnATransparentSquare) {
    const float g = IconArt::kGearInPicture;
    struct Case {
        const char* name;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // A table on top, a point at the bottom, nothing beside the pavilion.
        {"gem", {{0, 0, kIn}, {0, -0.85f, kIn}, {0, 0.85f, kOut}, {-0.9f, -0.6f, kOut}, {0.9f, -0.6f, kOut}}},
        // The upper limb, the lower limb, and the empty corners the zigzag leaves.
        {"bolt", {{-0.1f, 0.2f, kIn}, {0.05f, -0.3f, kIn}, {0.5f, 0.6f, kOut}, {-0.5f, -0.6f, kOut}}},
        // The body, its dark keyhole, the shackle's top and the gap under it.
        {"padlock",
         {{0.4f, -0.3f, kIn},
          {0, -0.22f, kDark},
          {0, -0.45f, kDark},
          {0, 0.6f, kIn},
          {0, 0.32f, kOut},
          {0.85f, 0.6f, kOut}}},
        // The palm, the raised finger and the space beside it.
        {"hand", {{0, -0.35f, kIn}, {-0.12f, 0.6f, kIn}, {0.3f, 0.6f, kOut}, {0.9f, 0.9f, kOut}}},
        // The hole, the ring, a tooth, the gap between two teeth.
        {"icon_gear",
         {{0, 0, kOut},
          {0.5f * g, 0, kIn},
          {0.9f * g, 0, kIn},
          {0.9f * g * 0.924f, 0.9f * g * 0.383f, kOut},
          {0.99f, 0.99f, kOut}}},
        // Both strokes' middles, and the room above the short one and under the long one.
        {"tick", {{-0.40f, -0.215f, kIn}, {0.24f, 0.035f, kIn}, {-0.62f, 0.6f, kOut}, {0.4f, -0.5f, kOut}}},
        // The middle, a ray, the gap between two rays.
        {"burst", {{0, 0, kIn}, {0, 0.3f, kIn}, {0.7f * 0.259f, 0.7f * 0.966f, kOut}}},
    };
    ASSERT_EQ(std::size(cases), IconArt::kPictures.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TexturePixels t = PaintIconPicture(c.name);
        ASSERT_EQ(t.width, IconArt::kSize);
        ASSERT_EQ(t.height, IconArt::kSize);
        ASSERT_EQ(t.rgba.size(), static_cast<size_t>(IconArt::kSize) * IconArt::kSize * 4);
        for (const Probe& p : c.probes) {
            Px px = At(t, p.x, p.y);
            const std::string where = std::to_string(p.x) + "," + std::to_string(p.y) + " " + Show(px);
            switch (p.expect) {
                case kIn:
                    EXPECT_TRUE(px.a > 200 && px.grey > 170) << "inside at " << where;
                    break;
                case kOut:
                    EXPECT_EQ(px.a, 0) << "outside at " << where;
                    break;
                case kDark:
                    EXPECT_TRUE(px.a == 255 && std::abs(px.grey - 64) <= 3) << "dark at " << where;
                    break;
            }
        }
        // The square's corners are always clear.
        for (auto [x, y] : {std::pair{0, 0},
                            {IconArt::kSize - 1, 0},
                            {0, IconArt::kSize - 1},
                            {IconArt::kSize - 1, IconArt::kSize - 1}})
            EXPECT_EQ(t.At(x, y)[3], 0) << "corner " << x << "," << y;
    }
}

// Every edge is smoothed: part-covered pixels all round, and never an opaque pixel right beside a
// clear one.
TEST(IconArtTest, EdgesAreAntialiased) {
    const int n = IconArt::kSize;
    for (std::string_view name : IconArt::kPictures) {
        SCOPED_TRACE(std::string(name));
        eng::TexturePixels t = PaintIconPicture(name);
        ASSERT_EQ(t.width, n);
        int partial = 0, opaque = 0, hardSteps = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int a = t.At(x, y)[3];
                partial += a > 0 && a < 255;
                opaque += a == 255;
                if (x + 1 < n) hardSteps += std::abs(a - t.At(x + 1, y)[3]) == 255;
                if (y + 1 < n) hardSteps += std::abs(a - t.At(x, y + 1)[3]) == 255;
            }
        // Past a few hundred pixels of rim at this size; the burst fades out along its rays.
        EXPECT_GT(partial, 300);
        EXPECT_GT(opaque, n * n / 40) << "a solid inside";
        EXPECT_EQ(hardSteps, 0);
    }
}

// The tick is its two strokes: every pixel it covers lies on one of them, and both are covered
// along their whole length.
TEST(IconArtTest, TickPixelsLieOnItsTwoStrokes) {
    struct P {
        float x, y;
    };
    const P a{-0.62f, 0.02f}, corner{-0.18f, -0.45f}, b{0.66f, 0.52f};
    const float halfWidth = 0.16f;
    auto segment = [](P p, P s, P e) {
        const float ex = e.x - s.x, ey = e.y - s.y, px = p.x - s.x, py = p.y - s.y;
        const float k = std::clamp((px * ex + py * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        return std::hypot(px - ex * k, py - ey * k);
    };
    eng::TexturePixels t = PaintIconPicture("tick");
    ASSERT_EQ(t.width, IconArt::kSize);
    const float half = IconArt::kSize * 0.5f, pixel = 1 / half;
    int covered = 0, astray = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            if (t.At(x, y)[3] == 0) continue;
            ++covered;
            const P p{(x + 0.5f - half) / half, (y + 0.5f - half) / half};
            astray += std::min(segment(p, a, corner), segment(p, corner, b)) > halfWidth + pixel;
        }
    EXPECT_EQ(astray, 0) << "of " << covered;
    for (float k = 0; k <= 1.0f; k += 0.05f)
        for (auto [s, e] : {std::pair{a, corner}, {corner, b}}) {
            const P p{s.x + (e.x - s.x) * k, s.y + (e.y - s.y) * k};
            EXPECT_EQ(At(t, p.x, p.y).a, 255) << "a gap at " << p.x << "," << p.y;
        }
}

// Shading the image's colour takes: the gem's facets (the table brightest, the pavilion's left
// half in shade) and the burst's rays fading outwards.
TEST(IconArtTest, GemFacetsAndBurstFade) {
    eng::TexturePixels gem = PaintIconPicture("gem");
    const Px table = At(gem, 0, 0.4f), left = At(gem, -0.3f, -0.3f), right = At(gem, 0.3f, -0.3f);
    EXPECT_GT(table.grey, right.grey);
    EXPECT_GT(right.grey, left.grey + 20) << Show(left) << " " << Show(right);
    EXPECT_NEAR(left.grey, std::lround(0.70f * 255), 3);

    eng::TexturePixels burst = PaintIconPicture("burst");
    int last = 256;
    for (float r = 0.2f; r < 0.98f; r += 0.1f) {
        const int a = At(burst, 0, r).a;
        EXPECT_LE(a, last) << "at " << r;
        last = a;
    }
    EXPECT_EQ(At(burst, 0, 0.1f).a, 255);
    EXPECT_LT(At(burst, 0, 0.9f).a, 100);
}

TEST(IconArtTest, PainterKnowsEachIconAndNothingElse) {
    eng::TexturePainters painters;
    AddIconArt(painters);
    for (std::string_view name : IconArt::kPictures) {
        SCOPED_TRACE(std::string(name));
        std::optional<eng::PaintedTexture> t = painters.Paint(name);
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->repeatsAcross);
        EXPECT_EQ(t->pixels.rgba, PaintIconPicture(name).rgba);
    }
    for (std::string_view other : {"", "star", "circle", "gear", "goal_battery_red", "Gem", "gem "}) {
        EXPECT_FALSE(painters.Paint(other)) << "\"" << other << "\"";
        EXPECT_TRUE(PaintIconPicture(other).Empty()) << "\"" << other << "\"";
    }
    // No two icons are the same picture.
    for (size_t i = 0; i < IconArt::kPictures.size(); ++i)
        for (size_t j = i + 1; j < IconArt::kPictures.size(); ++j)
            EXPECT_NE(PaintIconPicture(IconArt::kPictures[i]).rgba,
                      PaintIconPicture(IconArt::kPictures[j]).rgba)
                << IconArt::kPictures[i] << " and " << IconArt::kPictures[j];
}

}  // namespace
}  // namespace icon_art_test
