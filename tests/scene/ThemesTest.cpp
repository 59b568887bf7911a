// The level themes and the battery art: colours that stay apart for every player, and battery
// textures that tell the three colours apart by lightness and by the shape of their print.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "presentation/BatteryArt.h"
#include "presentation/GoalArt.h"
#include "puzzle/UIGoalController.h"
#include "scene/StartupScene.h"
#include "scene/Themes.h"

namespace {

using eng::Rgba;

// ---------------------------------------------------------------------------------------------
// Colour science: sRGB as the screen shows it, relative luminance and contrast as WCAG 2 defines
// them, CIELAB distance, and the Viénot–Brettel–Mollon (1999) simulation of the two common
// red-green dichromacies.

double Encoded(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

using test::Contrast;
using test::Linear;
using test::Luminance;

struct Lab {
    double L, a, b;
};
Lab ToLab(Rgba c) {
    double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
    double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double DeltaE(Rgba p, Rgba q) {
    Lab a = ToLab(p), b = ToLab(q);
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

struct Vision {
    const char* name;
    std::array<double, 9> m;  // on linear RGB, row-major
};
const Vision kVisions[] = {
    {"normal vision", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"protanopia", {0.11238, 0.88762, 0, 0.11238, 0.88762, 0, 0.00401, -0.00401, 1}},
    {"deuteranopia", {0.29275, 0.70725, 0, 0.29275, 0.70725, 0, -0.02234, 0.02234, 1}},
};
Rgba Seen(const Vision& v, Rgba c) {
    double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
    auto row = [&](int i) {
        auto k = static_cast<size_t>(i * 3);
        return static_cast<float>(Encoded(v.m[k] * r + v.m[k + 1] * g + v.m[k + 2] * b));
    };
    return {row(0), row(1), row(2), 1};
}

// WCAG 2's least contrast for the parts of a graphic a user has to make out (non-text contrast).
constexpr double kGraphicContrast = 3.0;
// CIELAB ΔE of about 2.3 is just noticeable side by side; 25 and more reads as two different
// colours at a glance, which a battery standing on the floor or against a wall needs, at a
// glance, for every player.
constexpr double kApartAtAGlance = 25;

std::string Name(int colorIndex) {
    return std::string(BatteryArt::kBodyTextures[static_cast<size_t>(colorIndex)]);
}

// ---------------------------------------------------------------------------------------------
// Level themes

TEST(ThemesTest, AtLeastThreeDistinctThemesOfOpaqueColours) {
    const std::vector<ThemeStats> themes = scene::LevelThemes();
    ASSERT_GE(themes.size(), 3u);
    for (size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE("theme " + std::to_string(i));
        const ThemeStats& t = themes[i];
        for (Rgba c :
             {t.PlayerColor, t.FloorColor, t.WallColor, t.SkyColor, t.ObstacleColor, t.SkyGradientTopColor,
              t.SkyGradientBottomColor, t.WaterColor, t.UIDarkColor, t.UIMidColor, t.UILightColor}) {
            for (float ch : {c.r, c.g, c.b}) {
                EXPECT_GE(ch, 0.0f);
                EXPECT_LE(ch, 1.0f);
            }
            EXPECT_EQ(c.a, 1.0f);
        }
        // The sky is a gradient, not one colour twice.
        EXPECT_GT(DeltaE(t.SkyGradientTopColor, t.SkyGradientBottomColor), 10);
        // Each theme is its own mood: floors and skies of any two themes differ plainly.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_GT(DeltaE(t.FloorColor, themes[j].FloorColor), kApartAtAGlance) << "theme " << j;
            EXPECT_GT(DeltaE(t.SkyGradientTopColor, themes[j].SkyGradientTopColor), kApartAtAGlance)
                << "theme " << j;
        }
    }
}

TEST(ThemesTest, LevelSlotColoursStandOutFromTheScreenBehindThem) {
    // The home row's passed (UILight) and locked (UIDark) slots sit on the home background
    // (UIMid); a player has to make out both, and tell them from each other.
    const std::vector<ThemeStats> themes = scene::LevelThemes();
    for (size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE("theme " + std::to_string(i));
        const ThemeStats& t = themes[i];
        EXPECT_GE(Contrast(t.UILightColor, t.UIMidColor), kGraphicContrast);
        EXPECT_GE(Contrast(t.UIDarkColor, t.UIMidColor), kGraphicContrast);
        EXPECT_GT(Luminance(t.UILightColor), Luminance(t.UIMidColor));
        EXPECT_LT(Luminance(t.UIDarkColor), Luminance(t.UIMidColor));
    }
}

TEST(ThemesTest, FloorAndWallsStandApartFromEveryBatteryForEveryPlayer) {
    const std::vector<ThemeStats> themes = scene::LevelThemes();
    for (size_t i = 0; i < themes.size(); ++i) {
        const std::pair<const char*, Rgba> surfaces[] = {{"floor", themes[i].FloorColor},
                                                         {"walls", themes[i].WallColor}};
        for (auto [surface, colour] : surfaces)
            for (int b = 0; b < BatteryArt::kColorCount; ++b)
                for (const Vision& v : kVisions) {
                    Rgba body = BatteryLookOf(b)->body;
                    EXPECT_GE(DeltaE(Seen(v, colour), Seen(v, body)), kApartAtAGlance)
                        << "theme " << i << ", " << surface << " against " << Name(b) << ", " << v.name;
                }
    }
}

// The game's scene hands its art to the renderers: every texture a battery theme names and every
// goal card's picture is painted by the scene's painters, as the art paints it, a battery body
// running on round the cylinder and nothing else; other names are left to the renderer.
class SceneArtTest : public test::EngineTest {};

TEST_F(SceneArtTest, TheStartupScenePaintsEveryBatteryThemesTexturesAndGoalPicture) {
    EXPECT_FALSE(scene().texturePainters().Paint("battery_body_red")) << "painted before the scene is built";
    scene::BuildStartupScene(engine(), {true});
    const eng::TexturePainters& painters = scene().texturePainters();
    for (const BatteryTheme& look : scene::BatteryThemes()) {
        for (const std::string& name : {look.BatteryBodyTexture, look.BatteryPlusCoverTexture}) {
            SCOPED_TRACE(name);
            std::optional<eng::PaintedTexture> painted = painters.Paint(name);
            ASSERT_TRUE(painted);
            EXPECT_EQ(painted->repeatsAcross, name == look.BatteryBodyTexture);
            eng::TexturePixels direct = PaintBatteryTexture(name);
            EXPECT_EQ(painted->pixels.width, direct.width);
            EXPECT_EQ(painted->pixels.height, direct.height);
            EXPECT_TRUE(painted->pixels.rgba == direct.rgba);
        }
    }
    // Every goal card's picture too, as the goal card names them.
    eng::GameObject* card = scene().FindTemplate("Gaming Left Goal Obj");
    ASSERT_NE(card, nullptr);
    const UIGoalController* goals = card->GetComponent<UIGoalController>();
    ASSERT_NE(goals, nullptr);
    ASSERT_EQ(goals->GoalsSpriteList.size(), GoalArt::kPictures.size());
    for (const std::string& name : goals->GoalsSpriteList) {
        SCOPED_TRACE(name);
        std::optional<eng::PaintedTexture> painted = painters.Paint(name);
        ASSERT_TRUE(painted);
        EXPECT_FALSE(painted->repeatsAcross);
        EXPECT_TRUE(painted->pixels.rgba == PaintGoalPicture(name).rgba);
    }
    for (const char* other : {"checker", "stripes", "circle", "battery_body_purple", ""})
        EXPECT_FALSE(painters.Paint(other)) << '"' << other << '"';
}

TEST(ThemesTest, BatteryThemesNameTheArtInColourIndexOrder) {
    const std::vector<BatteryTheme> looks = scene::BatteryThemes();
    ASSERT_EQ(looks.size(), 3u);
    const char* bodies[] = {"battery_body_red", "battery_body_blue", "battery_body_green"};
    const char* covers[] = {"battery_plus_red", "battery_plus_blue", "battery_plus_green"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BatteryTheme& look = looks[static_cast<size_t>(i)];
        EXPECT_EQ(look.BatteryBodyTexture, bodies[i]);
        EXPECT_EQ(look.BatteryPlusCoverTexture, covers[i]);
        // Names the renderer paints, as the colour and part they say.
        auto body = ParseBatteryTexture(look.BatteryBodyTexture);
        auto cover = ParseBatteryTexture(look.BatteryPlusCoverTexture);
        ASSERT_TRUE(body && cover);
        EXPECT_EQ(body->colorIndex, i);
        EXPECT_FALSE(body->plusCover);
        EXPECT_EQ(cover->colorIndex, i);
        EXPECT_TRUE(cover->plusCover);
    }
}

// ---------------------------------------------------------------------------------------------
// Battery art

Rgba ColourAt(const eng::TexturePixels& t, int x, int y) {
    const uint8_t* p = t.At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Near(Rgba a, Rgba b, float tolerance = 1.5f / 255) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Where a texture shows its print: 1 where a texel is nearer the ink than the ground.
using Mask = std::vector<bool>;
Mask InkMask(const eng::TexturePixels& t, int x0, int y0, int w, int h, Rgba ink, Rgba ground) {
    auto dist = [](Rgba a, Rgba b) {
        return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    Mask m;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            Rgba c = ColourAt(t, (x + t.width) % t.width, y);
            m.push_back(dist(c, ink) < dist(c, ground));
        }
    return m;
}
double Coverage(const Mask& m) {
    return static_cast<double>(std::count(m.begin(), m.end(), true)) / double(m.size());
}
double Overlap(const Mask& a, const Mask& b) {  // intersection over union
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? static_cast<double>(both) / double(either) : 1;
}

// The body's symbol facing -z: its slot spans a quarter of the width around u = 0.75, and the
// rows of the symbol with a little margin.
struct SymbolBox {
    int x0, y0, w, h;
};
SymbolBox FrontSymbolBox() {
    const int w = BatteryArt::kBodyWidth / BatteryArt::kMarksAround;
    const float lo = BatteryArt::kMarkCentre - 1.2f * BatteryArt::kMarkHalfHeight;
    const float hi = BatteryArt::kMarkCentre + 1.2f * BatteryArt::kMarkHalfHeight;
    const int y0 = static_cast<int>(lo * BatteryArt::kBodyHeight),
              y1 = static_cast<int>(hi * BatteryArt::kBodyHeight);
    return {BatteryArt::kBodyWidth * 3 / 4 - w / 2, y0, w, y1 - y0};
}

Mask BodySymbol(int colorIndex) {
    const BatteryLook& look = *BatteryLookOf(colorIndex);
    SymbolBox b = FrontSymbolBox();
    return InkMask(PaintBatteryTexture(Name(colorIndex)), b.x0, b.y0, b.w, b.h, look.mark, look.body);
}

TEST(BatteryArtTest, OnlyTheSixBatteryNamesPaint) {
    for (const char* name : {"", "checker", "circle", "battery_body_purple", "battery_body_red ",
                             "Battery_Body_Red", "battery_plus_", "battery_body_red_"}) {
        EXPECT_TRUE(PaintBatteryTexture(name).Empty()) << '"' << name << '"';
        EXPECT_FALSE(ParseBatteryTexture(name)) << '"' << name << '"';
    }
    EXPECT_EQ(BatteryLookOf(-1), nullptr);
    EXPECT_EQ(BatteryLookOf(3), nullptr);
    for (int i = 0; i < 3; ++i) {
        for (bool cover : {false, true}) {
            std::string name(cover ? BatteryArt::kPlusCoverTextures[static_cast<size_t>(i)]
                                   : BatteryArt::kBodyTextures[static_cast<size_t>(i)]);
            SCOPED_TRACE(name);
            eng::TexturePixels t = PaintBatteryTexture(name);
            EXPECT_EQ(t.width, cover ? BatteryArt::kPlusCoverSize : BatteryArt::kBodyWidth);
            EXPECT_EQ(t.height, cover ? BatteryArt::kPlusCoverSize : BatteryArt::kBodyHeight);
            ASSERT_EQ(t.rgba.size(), static_cast<size_t>(t.width * t.height * 4));
            bool opaque = true;
            for (size_t k = 3; k < t.rgba.size(); k += 4) opaque = opaque && t.rgba[k] == 255;
            EXPECT_TRUE(opaque);
        }
    }
}

TEST(BatteryArtTest, BodiesDifferInLightnessAndTheirPrintStandsOut) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(Name(i));
        const BatteryLook& look = *BatteryLookOf(i);
        EXPECT_GE(Contrast(look.mark, look.body), kGraphicContrast) << "the symbols";
        EXPECT_GE(Contrast(look.band, look.body), kGraphicContrast)
            << "plus signs and cover symbols, body on band";
        // The painted body is the look's body colour: between two symbols at their height, in
        // the band, and at the rims' metal, which is the same on every colour.
        eng::TexturePixels t = PaintBatteryTexture(Name(i));
        const int between = BatteryArt::kBodyWidth / (2 * BatteryArt::kMarksAround);
        auto row = [&](float v) { return static_cast<int>(v * BatteryArt::kBodyHeight); };
        EXPECT_TRUE(Near(ColourAt(t, between, row(BatteryArt::kMarkCentre)), look.body));
        EXPECT_TRUE(Near(ColourAt(t, between, row(BatteryArt::kBandTop - 0.03f)), look.band));
        // The rims are grey metal, the same on every colour.
        eng::TexturePixels red = PaintBatteryTexture(Name(0));
        for (int y :
             {0, row(BatteryArt::kBottomRimTop) - 2, row(BatteryArt::kTopRimBottom) + 2, t.height - 1}) {
            Lab metal = ToLab(ColourAt(t, between, y));
            EXPECT_LT(std::hypot(metal.a, metal.b), 4) << "row " << y;
            EXPECT_GT(metal.L, 45) << "row " << y;
            EXPECT_TRUE(Near(ColourAt(t, between, y), ColourAt(red, between, y))) << "row " << y;
        }
    }
    // In grey, the three bodies are three clearly different greys: at least 15 apart in CIE L*
    // (one and a half steps of the Munsell value scale), so a player without hue still tells
    // them apart.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) {
            double a = ToLab(BatteryLookOf(i)->body).L, b = ToLab(BatteryLookOf(j)->body).L;
            EXPECT_GE(std::abs(a - b), 15) << Name(i) << " against " << Name(j);
        }
    // And the marks' polarity is a cue of its own: light print on the darker two, dark on the
    // lightest.
    EXPECT_GT(Luminance(BatteryLookOf(0)->mark), Luminance(BatteryLookOf(0)->body));
    EXPECT_GT(Luminance(BatteryLookOf(1)->mark), Luminance(BatteryLookOf(1)->body));
    EXPECT_LT(Luminance(BatteryLookOf(2)->mark), Luminance(BatteryLookOf(2)->body));
}

TEST(BatteryArtTest, EachColourPrintsItsOwnShape) {
    const Mask shapes[3] = {BodySymbol(0), BodySymbol(1), BodySymbol(2)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(Name(i));
        // A symbol, not a speck and not a block.
        EXPECT_GT(Coverage(shapes[i]), 0.12);
        EXPECT_LT(Coverage(shapes[i]), 0.45);
        for (int j = 0; j < i; ++j) EXPECT_LT(Overlap(shapes[i], shapes[j]), 0.6) << "against " << Name(j);
    }
    // What tells them apart, measured on the masks: the dot is round and as wide at the top as at
    // the bottom; the triangle is narrow at the top and wide at its base; the bolt's ink wanders
    // from one side to the other going down.
    SymbolBox box = FrontSymbolBox();
    auto widthAt = [&](const Mask& m, float v) {  // ink across one row at v of the symbol's height
        int y = static_cast<int>(v * static_cast<float>(box.h));
        return std::count(m.begin() + y * box.w, m.begin() + (y + 1) * box.w, true);
    };
    auto centreAt = [&](const Mask& m, float v) {
        int y = static_cast<int>(v * static_cast<float>(box.h));
        double sum = 0, n = 0;
        for (int x = 0; x < box.w; ++x)
            if (m[static_cast<size_t>(y * box.w + x)]) sum += x, n += 1;
        return n > 0 ? sum / n - box.w / 2.0 : 0;
    };
    EXPECT_NEAR(widthAt(shapes[1], 0.3f), widthAt(shapes[1], 0.7f), 3) << "dot";
    EXPECT_GT(widthAt(shapes[2], 0.3f), 2 * widthAt(shapes[2], 0.7f)) << "triangle";
    EXPECT_GT(centreAt(shapes[0], 0.85f) - centreAt(shapes[0], 0.15f), 8) << "bolt";
    for (int i : {1, 2}) EXPECT_NEAR(centreAt(shapes[i], 0.85f), centreAt(shapes[i], 0.15f), 1.5) << Name(i);
}

TEST(BatteryArtTest, BodyPrintRepeatsAroundWithNoSeam) {
    const int quarter = BatteryArt::kBodyWidth / BatteryArt::kMarksAround;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(Name(i));
        eng::TexturePixels t = PaintBatteryTexture(Name(i));
        // Every texel matches the one a slot further round, across u = 0 too: turned by a
        // quarter the battery looks the same, and the wrap shows no join.
        int worst = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs(t.At(x, y)[ch] - t.At((x + quarter) % t.width, y)[ch]));
        EXPECT_LE(worst, 1);
        // And the print is there in every slot (a body of one colour would pass the above).
        const BatteryLook& look = *BatteryLookOf(i);
        SymbolBox b = FrontSymbolBox();
        for (int k = 0; k < BatteryArt::kMarksAround; ++k)
            EXPECT_GT(Coverage(InkMask(t, b.x0 + k * quarter, b.y0, b.w, b.h, look.mark, look.body)), 0.12)
                << k;
    }
}

TEST(BatteryArtTest, PlusCoverCarriesTheSymbolRoundARingAndAPlainMiddle) {
    const int n = BatteryArt::kPlusCoverSize;
    auto texel = [n](float x, float y) {  // from the cover's centre, in its radius
        return std::pair<int, int>{static_cast<int>((x + 1) * 0.5f * n),
                                   static_cast<int>((y + 1) * 0.5f * n)};
    };
    Mask tops[3];
    for (int i = 0; i < 3; ++i) {
        const BatteryLook& look = *BatteryLookOf(i);
        std::string name(BatteryArt::kPlusCoverTextures[static_cast<size_t>(i)]);
        SCOPED_TRACE(name);
        eng::TexturePixels t = PaintBatteryTexture(name);
        auto at = [&](float x, float y) {
            auto [tx, ty] = texel(x, y);
            return ColourAt(t, tx, ty);
        };
        EXPECT_TRUE(Near(at(0, 0), look.band)) << "the middle, under the terminal";
        EXPECT_TRUE(Near(at(0, 0.3f), look.band));
        EXPECT_LT(Luminance(at(0, 0.9f)), Luminance(look.band)) << "the rim line";
        EXPECT_TRUE(Near(at(0.7f, -0.7f), look.band)) << "the corners, seen on the cover's side";
        // Three symbols round the ring, each the same, turned a third further.
        const float r = BatteryArt::kCoverMarkRing;
        for (int k = 0; k < BatteryArt::kCoverMarks; ++k) {
            float a = 1.5707963f + 6.2831853f * static_cast<float>(k) / BatteryArt::kCoverMarks;
            EXPECT_TRUE(Near(at(r * std::cos(a), r * std::sin(a)), look.body, 0.08f)) << "symbol " << k;
        }
        // The top symbol's box, short of the rim line, to tell the colours apart by shape here too.
        const float half = 1.25f * BatteryArt::kCoverMarkSize;
        auto [x0, y0] = texel(-half, r - half);
        auto [x1, y1] = texel(half, r + half);
        tops[i] = InkMask(t, x0, y0, x1 - x0, y1 - y0, look.body, look.band);
        EXPECT_GT(Coverage(tops[i]), 0.12);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_LT(Overlap(tops[i], tops[j]), 0.6) << Name(i) << " against " << Name(j);
}

}  // namespace
