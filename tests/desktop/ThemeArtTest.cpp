// The level themes' art as the GL renderer draws it, offscreen through Mesa's software
// rasteriser: the battery textures on cylinders, and the sky gradient behind the view.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenTest.h"
#include "TestSupport.h"
#include "desktop/GlContext.h"
#include "engine/Render.h"
#include "gles/GlRenderer.h"
#include "presentation/BatteryArt.h"

namespace {

using eng::Rgba;

using test::Frame;
using test::Near;
using test::Px;
using test::Show;

int Byte(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

class ThemeArtTest : public test::FlatViewRenderTest {
  protected:
    ThemeArtTest() : FlatViewRenderTest(kBackground) {}
    void SetUp() override {
        FlatViewRenderTest::SetUp();
        if (HasFatalFailure()) return;
        // The painter the game's scene registers at start-up.
        AddBatteryArt(scene().texturePainters());
    }

  public:  // for the lambdas of case tables
    static constexpr Rgba kBackground{0.5f, 0.5f, 0.5f, 1};
};

// ---------------------------------------------------------------------------------------------
// Battery bodies

class BatteryBodiesTest : public ThemeArtTest {
  protected:
    // Three batteries side by side, red, blue, green from left to right, unturned, so the
    // symbol printed at u = 0.75 faces the camera.
    void SetUp() override {
        ThemeArtTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* o = scene().CreateObject("Battery");
            o->SetPosition({XOf(i), 0, 0});
            o->SetLocalScale({kScale, kScale, kScale});
            o->AddComponent<eng::MeshFilter>()->primitive = eng::PrimitiveMesh::Cylinder;
            o->AddComponent<eng::MeshRenderer>()->OwnMaterial().texture =
                std::string(BatteryArt::kBodyTextures[static_cast<size_t>(i)]);
        }
    }
    static float XOf(int i) { return 1.75f * static_cast<float>(i - 1); }
    // Where a point of battery i's front face (mesh height y, -1 bottom to 1 top) lands on
    // screen: the face is the radius nearer than the battery's centre, 10 units out.
    static std::pair<int, int> Screen(int i, float meshY) {
        const float depth = 10 - 0.5f * kScale;
        const float pixelsPerUnit = kHeight * 0.5f / std::tan(30 * 3.14159265f / 180) / depth;
        return {static_cast<int>(std::lround(kWidth / 2.0f + XOf(i) * pixelsPerUnit)),
                static_cast<int>(std::lround(kHeight / 2.0f + meshY * kScale * pixelsPerUnit))};
    }
    // Mesh height of a texture row v.
    static float MeshY(float v) { return 2 * v - 1; }

    static constexpr float kScale = 1.4f;
};

TEST_F(BatteryBodiesTest, EachBodyShowsItsColourAndSymbol) {
    Frame f = Render();
    using A = BatteryArt;
    // The print, in the box of the facing symbol: 1 where a pixel is nearer the mark's colour
    // than the body's.
    const int halfW = 30, halfH = 40;
    std::vector<bool> masks[3];
    for (int i = 0; i < 3; ++i) {
        const BatteryLook& look = *BatteryLookOf(i);
        SCOPED_TRACE(A::kBodyTextures[static_cast<size_t>(i)]);
        // Below the symbol and in the band the texture's colours show as they are.
        auto [bx, by] = Screen(i, MeshY(0.5f * (A::kBottomRimTop + A::kMarkCentre - A::kMarkHalfHeight)));
        EXPECT_TRUE(Near(f.At(bx, by), look.body, 6)) << Show(f.At(bx, by));
        auto [nx, ny] = Screen(i, MeshY(A::kBandTop - 0.03f));
        EXPECT_TRUE(Near(f.At(nx, ny), look.band, 6)) << Show(f.At(nx, ny));
        // Off the battery, the background.
        EXPECT_TRUE(Near(f.At(bx, Screen(i, 1.4f).second), kBackground)) << "above it";

        auto [cx, cy] = Screen(i, MeshY(A::kMarkCentre));
        auto dist = [](Px p, Rgba c) {
            int dr = p.r - Byte(c.r), dg = p.g - Byte(c.g), db = p.b - Byte(c.b);
            return dr * dr + dg * dg + db * db;
        };
        double inkLuma = 0, groundLuma = 0;
        int ink = 0;
        for (int y = cy - halfH; y < cy + halfH; ++y)
            for (int x = cx - halfW; x < cx + halfW; ++x) {
                Px p = f.At(x, y);
                bool isInk = dist(p, look.mark) < dist(p, look.body);
                masks[i].push_back(isInk);
                (isInk ? inkLuma : groundLuma) += p.Luma();
                ink += isInk;
            }
        const int total = 4 * halfW * halfH;
        ASSERT_GT(ink, total / 10) << "the symbol shows";
        ASSERT_LT(ink, total / 2);
        inkLuma /= ink;
        groundLuma /= total - ink;
        // Light print on the red and blue bodies, dark print on the green one, well apart.
        if (i == 2)
            EXPECT_LT(inkLuma + 80, groundLuma);
        else
            EXPECT_GT(inkLuma, groundLuma + 80);
    }
    // The bodies are three different greys...
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) {
            auto [xi, yi] = Screen(i, MeshY(0.15f));
            auto [xj, yj] = Screen(j, MeshY(0.15f));
            EXPECT_GT(std::abs(f.At(xi, yi).Luma() - f.At(xj, yj).Luma()), 30) << i << " against " << j;
        }
    // ... and their symbols three different shapes: little overlap between any two.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) {
            int both = 0, either = 0;
            for (size_t k = 0; k < masks[i].size(); ++k) {
                both += masks[i][k] && masks[j][k];
                either += masks[i][k] || masks[j][k];
            }
            EXPECT_LT(static_cast<double>(both) / either, 0.6) << i << " against " << j;
        }
}

TEST_F(BatteryBodiesTest, TurnedByAQuarterABatteryLooksTheSame) {
    Frame before = Render();
    for (eng::GameObject* o : scene().Roots())
        if (o->name() == "Battery") o->SetEulerAngles({0, 90, 0});
    Frame turned = Render();
    int differ = 0, checked = 0;
    for (int i = 0; i < 3; ++i) {
        auto [cx, cy] = Screen(i, MeshY(BatteryArt::kMarkCentre));
        for (int y = cy - 40; y < cy + 40; ++y)
            for (int x = cx - 30; x < cx + 30; ++x, ++checked) {
                Px a = before.At(x, y), b = turned.At(x, y);
                differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
            }
    }
    // The same symbol faces the camera after a quarter turn (a few edge pixels may round the
    // other way).
    EXPECT_LT(differ, checked / 50) << differ << " of " << checked;
}

// ---------------------------------------------------------------------------------------------
// The sky gradient

class SkyTest : public ThemeArtTest {
  protected:
    void SetUp() override {
        ThemeArtTest::SetUp();
        sky_ = std::make_shared<eng::Material>();
        sky_->name = "Sky Gradient";
        sky_->SetColor("_TopColor", kTop);
        sky_->SetColor("_BottomColor", kBottom);
        settings_->skybox = sky_;
    }

  public:
    static constexpr Rgba kTop{0.10f, 0.20f, 0.90f, 1}, kBottom{0.90f, 0.80f, 0.10f, 1};
    std::shared_ptr<eng::Material> sky_;
};

TEST_F(SkyTest, ViewIsAVerticalGradientFromBottomColourToTopColour) {
    Frame f = Render();
    const int cx = kWidth / 2;
    EXPECT_TRUE(Near(f.At(cx, kHeight - 1), kTop, 4)) << Show(f.At(cx, kHeight - 1));
    EXPECT_TRUE(Near(f.At(cx, 0), kBottom, 4)) << Show(f.At(cx, 0));
    EXPECT_TRUE(Near(f.At(cx, kHeight / 2), eng::Lerp(kBottom, kTop, 0.5f), 4))
        << Show(f.At(cx, kHeight / 2));
    EXPECT_TRUE(Near(f.At(cx, kHeight / 4), eng::Lerp(kBottom, kTop, 0.25f), 4))
        << Show(f.At(cx, kHeight / 4));
    // Steadily from one to the other going up, and level across: every row one colour.
    for (int y = 40; y < kHeight; y += 40) {
        EXPECT_LT(f.At(cx, y).r, f.At(cx, y - 40).r) << y;
        EXPECT_GT(f.At(cx, y).b, f.At(cx, y - 40).b) << y;
        for (int x : {0, kWidth / 3, kWidth - 1}) {
            Px a = f.At(x, y), b = f.At(cx, y);
            EXPECT_LE(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}), 1)
                << x << "," << y;
        }
    }
    // Meshes draw over it as over a plain background.
    eng::GameObject* box = scene().CreateObject("Box");
    box->SetLocalScale({2, 2, 2});
    box->AddComponent<eng::MeshFilter>()->primitive = eng::PrimitiveMesh::Box;
    box->AddComponent<eng::MeshRenderer>()->OwnMaterial().color = {1, 0, 0, 1};
    Frame withBox = Render();
    EXPECT_TRUE(Near(withBox.At(cx, kHeight / 2), {1, 0, 0, 1})) << Show(withBox.At(cx, kHeight / 2));
    EXPECT_TRUE(Near(withBox.At(cx, kHeight - 1), kTop, 4));
}

TEST_F(SkyTest, RecolouringTheSharedMaterialShowsOnTheNextFrame) {
    Frame first = Render();
    ASSERT_TRUE(Near(first.At(kWidth / 2, kHeight - 1), kTop, 4));
    // As a theme change does it: the material the settings share, recoloured in place.
    const Rgba dusk{0.40f, 0.10f, 0.50f, 1}, glow{1.00f, 0.60f, 0.40f, 1};
    sky_->SetColor("_TopColor", dusk);
    sky_->SetColor("_BottomColor", glow);
    Frame next = Render();
    EXPECT_TRUE(Near(next.At(kWidth / 2, kHeight - 1), dusk, 4)) << Show(next.At(kWidth / 2, kHeight - 1));
    EXPECT_TRUE(Near(next.At(kWidth / 2, 0), glow, 4)) << Show(next.At(kWidth / 2, 0));
}

TEST_F(SkyTest, WithoutBothColoursTheCameraBackgroundShows) {
    struct Case {
        const char* name;
        void (*change)(SkyTest&);
    };
    const Case cases[] = {
        {"no sky material", [](SkyTest& t) { t.settings_->skybox.reset(); }},
        {"no bottom colour", [](SkyTest& t) { t.sky_->colors.erase("_BottomColor"); }},
        {"no top colour", [](SkyTest& t) { t.sky_->colors.erase("_TopColor"); }},
        {"render settings disabled", [](SkyTest& t) { t.settings_->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene each time.
        for (auto* o : scene().Roots()) scene().Destroy(o);
        scene().FlushDestroyed();
        SetUp();
        c.change(*this);
        Frame f = Render();
        for (int y : {0, kHeight / 2, kHeight - 1})
            EXPECT_TRUE(Near(f.At(kWidth / 2, y), kBackground)) << y << " " << Show(f.At(kWidth / 2, y));
    }
}

TEST_F(SkyTest, GradientSpansTheViewThroughEffectsAndLetterboxing) {
    struct Case {
        const char* name;
        int width, height;
        bool effects;
    };
    for (Case c :
         {Case{"image effects", kWidth, kHeight, true}, Case{"bars at the sides", 2 * kWidth, kHeight, false},
          Case{"bars at the sides with effects", 2 * kWidth, kHeight, true}}) {
        SCOPED_TRACE(c.name);
        auto* adjust = camera_->gameObject()->GetComponent<eng::ColorAdjustEffect>();
        if (!adjust)
            adjust = camera_->gameObject()->AddComponent<eng::ColorAdjustEffect>();  // unchanged colours
        adjust->SetEnabled(c.effects);
        Frame f = Render(c.width, c.height);
        // The view: the canvas's proportions fitted and centred.
        const int viewW = c.height * kWidth / kHeight, x0 = (c.width - viewW) / 2, cx = c.width / 2;
        EXPECT_TRUE(Near(f.At(cx, c.height - 1), kTop, 4)) << Show(f.At(cx, c.height - 1));
        EXPECT_TRUE(Near(f.At(cx, 0), kBottom, 4)) << Show(f.At(cx, 0));
        EXPECT_TRUE(Near(f.At(x0 + 2, c.height / 2), eng::Lerp(kBottom, kTop, 0.5f), 4));
        if (x0 > 3) {
            EXPECT_TRUE(Near(f.At(x0 - 3, c.height / 2), {0, 0, 0, 1})) << "the bar stays black";
            EXPECT_TRUE(Near(f.At(c.width - 1, c.height - 1), {0, 0, 0, 1}));
        }
    }
}

}  // namespace
