// The GL renderer, offscreen through Mesa's software rasteriser: what lands in which pixels.
//
// Set VOLTARO_TEST_PICTURES to a folder to keep a PNG of every frame a test reads, for a look.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "OffscreenTest.h"
#include "TestSupport.h"
#include "desktop/GlContext.h"
#include "desktop/StbImage.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "gles/GlRenderer.h"
#include "presentation/IconArt.h"
#include "scene/StartupScene.h"
#include "tech/BackdoorHandler.h"

namespace {

using eng::Rgba;

using test::Frame;
using test::Near;
using test::Px;
using test::Show;

class RendererTest : public test::OffscreenRenderTest {
  public:  // the helpers serve the case tables' lambdas too
    eng::GameObject* MakeCanvas(int sortingOrder = 0) {
        eng::GameObject* c = scene().CreateObject("Canvas");
        c->AddComponent<eng::Canvas>()->sortingOrder = sortingOrder;
        c->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
        return c;
    }
    // A rectangle whose bottom-left corner sits at canvas point `at`.
    eng::GameObject* MakeRect(eng::GameObject* parent, eng::Vec2 at, eng::Vec2 size,
                              const char* name = "Rect") {
        eng::GameObject* o = scene().CreateObject(name, parent);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(at);
        return o;
    }
    eng::Image* MakeImage(eng::GameObject* parent, eng::Vec2 at, eng::Vec2 size, Rgba color,
                          std::string sprite) {
        auto* img = MakeRect(parent, at, size, "Image")->AddComponent<eng::Image>();
        img->color = color;
        img->sprite = std::move(sprite);
        return img;
    }
    eng::Camera* MakeCamera(Rgba background, eng::Vec3 at = {0, 0, -10}) {
        eng::GameObject* o = scene().CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->SetPosition(at);
        auto* cam = o->AddComponent<eng::Camera>();
        cam->backgroundColor = background;
        return cam;
    }
    eng::MeshRenderer* MakeMesh(eng::PrimitiveMesh kind, eng::Vec3 at, Rgba color,
                                eng::Vec3 scale = {1, 1, 1}) {
        eng::GameObject* o = scene().CreateObject("Mesh");
        o->SetPosition(at);
        o->SetLocalScale(scale);
        o->AddComponent<eng::MeshFilter>()->primitive = kind;
        auto* r = o->AddComponent<eng::MeshRenderer>();
        r->OwnMaterial().color = color;
        return r;
    }

  protected:
};

constexpr Rgba kBackground{0.2f, 0.4f, 0.6f, 1};
constexpr Rgba kNoCameraBackground{0.10f, 0.13f, 0.22f, 1};
constexpr float kScale = 1.0f / 3;  // canvas units to pixels at kWidth × kHeight

// ---------------------------------------------------------------------------------------------
// Background and letterboxing

TEST_F(RendererTest, BackgroundIsTheMainCamerasColour) {
    struct Case {
        const char* name;
        void (*build)(RendererTest&);
        Rgba expected;
    };
    const Case cases[] = {
        {"no camera", [](RendererTest&) {}, kNoCameraBackground},
        {"one untagged camera",
         [](RendererTest& t) {
             t.MakeCamera({1, 0, 0, 1})->gameObject()->SetTag("Untagged");
         },
         {1, 0, 0, 1}},
        {"the tagged one wins over an earlier untagged one",
         [](RendererTest& t) {
             t.MakeCamera({0, 1, 0, 1})->gameObject()->SetTag("Untagged");
             t.MakeCamera({0, 0, 1, 1});
         },
         {0, 0, 1, 1}},
        {"a camera on an inactive object does not count",
         [](RendererTest& t) {
             t.MakeCamera({1, 0, 1, 1})->gameObject()->SetActive(false);
             t.MakeCamera({1, 1, 0, 1})->gameObject()->SetTag("Untagged");
         },
         {1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto* o : scene().Roots()) scene().Destroy(o);
        scene().FlushDestroyed();
        c.build(*this);
        Frame f = Render();
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 3}})
            EXPECT_TRUE(Near(f.At(x, y), c.expected)) << x << "," << y << " " << Show(f.At(x, y));
    }
}

// One renderer over frames in which the main camera changes: the camera it drew with last is
// given up as soon as it no longer qualifies.
TEST_F(RendererTest, BackgroundFollowsTheMainCameraFromFrameToFrame) {
    eng::Camera* red = MakeCamera({1, 0, 0, 1});
    eng::Camera* green = MakeCamera({0, 1, 0, 1});
    eng::Handle<eng::Camera> redHandle = red;
    struct Step {
        const char* name;
        std::function<void()> change;
        Rgba expected;
    };
    const Step steps[] = {
        {"the first tagged camera", [] {}, {1, 0, 0, 1}},
        {"it is switched off", [&] { red->SetEnabled(false); }, {0, 1, 0, 1}},
        {"the next one loses its tag, the first is back",
         [&] {
             green->gameObject()->SetTag("Untagged");
             red->SetEnabled(true);
         },
         {1, 0, 0, 1}},
        {"its object goes inactive: the untagged one stands in",
         [&] { red->gameObject()->SetActive(false); },
         {0, 1, 0, 1}},
        {"it is active again: a tagged camera takes over from the stand-in",
         [&] { red->gameObject()->SetActive(true); },
         {1, 0, 0, 1}},
        {"it is destroyed",
         [&] {
             scene().Destroy(red->gameObject());
             scene().FlushDestroyed();
         },
         {0, 1, 0, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        Frame f = Render();
        EXPECT_TRUE(Near(f.At(kWidth / 2, kHeight / 2), step.expected))
            << Show(f.At(kWidth / 2, kHeight / 2));
    }
    EXPECT_FALSE(redHandle.Get());
}

TEST_F(RendererTest, CanvasIsLetterboxedWithBlackBars) {
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    auto* full = scene().CreateObject("Full", canvas)->AddComponent<eng::RectTransform>();
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};
    full->gameObject()->AddComponent<eng::Image>()->sprite = "rect";  // white, edge to edge

    struct Case {
        int w, h;
        bool barsAtSides;
    };
    for (Case c : {Case{800, 600, true}, Case{400, 1200, false}, Case{1125, 2000, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Frame f = Render(c.w, c.h);
        eng::CanvasScaler scaler{static_cast<float>(c.w), static_cast<float>(c.h)};
        eng::Vec2 lo = scaler.CanvasToScreen({0, 0}),
                  hi = scaler.CanvasToScreen(eng::Canvas::kReferenceResolution);
        const Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
        int cx = c.w / 2, cy = c.h / 2;
        EXPECT_TRUE(Near(f.At(cx, cy), white));
        if (c.barsAtSides) {
            ASSERT_GT(lo.x, 3);
            EXPECT_TRUE(Near(f.At(0, cy), black)) << Show(f.At(0, cy));
            EXPECT_TRUE(Near(f.At(c.w - 1, cy), black));
            EXPECT_TRUE(Near(f.At(static_cast<int>(lo.x) - 2, cy), black));
            EXPECT_TRUE(Near(f.At(static_cast<int>(lo.x) + 2, cy), white));
            EXPECT_TRUE(Near(f.At(static_cast<int>(hi.x) + 1, cy), black));
            EXPECT_TRUE(Near(f.At(static_cast<int>(hi.x) - 2, cy), white));
            EXPECT_TRUE(Near(f.At(cx, 0), white));
        } else {
            ASSERT_GT(lo.y, 3);
            EXPECT_TRUE(Near(f.At(cx, 0), black));
            EXPECT_TRUE(Near(f.At(cx, c.h - 1), black));
            EXPECT_TRUE(Near(f.At(cx, static_cast<int>(lo.y) - 2), black));
            EXPECT_TRUE(Near(f.At(cx, static_cast<int>(lo.y) + 2), white));
            EXPECT_TRUE(Near(f.At(cx, static_cast<int>(hi.y) + 1), black));
            EXPECT_TRUE(Near(f.At(0, cy), white));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(RendererTest, ImageCoversItsRectAndFillCutsItFromTheRight) {
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba red{1, 0, 0, 1};
    // Canvas (300, 600) size (450, 300): pixels x 100..250, y 200..300.
    eng::Image* img = MakeImage(canvas, {300, 600}, {450, 300}, red, "rect");
    for (float fill : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(fill);
        img->fillAmount = fill;
        Frame f = Render();
        int right = 100 + static_cast<int>(150 * fill);
        int wrong = 0;
        for (int y = 195; y < 305; ++y)
            for (int x = 95; x < 255; ++x) {
                bool inside = x >= 100 && x < right && y >= 200 && y < 300;
                wrong += !Near(f.At(x, y), inside ? red : kBackground);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RendererTest, PixelsDrawnAddUpEveryQuadsAreaOverlapsIncluded) {
    MakeCamera(kBackground);
    struct Rect {
        eng::Vec2 at, size;  // canvas units; the frame is a third of the canvas
    };
    struct Case {
        const char* name;
        std::vector<Rect> rects;
        int64_t pixels;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one image", {{{300, 600}, {450, 300}}}, 150 * 100},
        {"two apart", {{{0, 0}, {300, 300}}, {{600, 900}, {150, 600}}}, 100 * 100 + 50 * 200},
        {"one over another", {{{0, 0}, {600, 600}}, {{300, 300}, {600, 600}}}, 2 * 200 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* canvas = MakeCanvas();
        for (const Rect& r : c.rects) MakeImage(canvas, r.at, r.size, {1, 0, 0, 1}, "rect");
        Render();
        const eng::RenderStats stats = renderer_->LastFrameStats();
        EXPECT_NEAR(static_cast<double>(stats.pixelsDrawn), static_cast<double>(c.pixels),
                    2 + c.pixels * 0.002);
        EXPECT_EQ(stats.fullViewPasses, 0);
        canvas->SetActive(false);
    }
}

TEST_F(RendererTest, HierarchyOrderCanvasOrderAndInactiveObjects) {
    MakeCamera(kBackground);
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    eng::GameObject* top = MakeCanvas(5);  // created first, sorted last
    eng::GameObject* bottom = MakeCanvas(0);
    MakeImage(top, {0, 0}, {300, 300}, red, "rect");
    MakeImage(bottom, {0, 0}, {600, 600}, blue, "rect");
    eng::Image* parent = MakeImage(bottom, {600, 0}, {300, 300}, blue, "rect");
    MakeImage(parent->gameObject(), {0, 0}, {150, 150}, green, "rect");  // a child draws over its parent
    eng::Image* later = MakeImage(bottom, {0, 900}, {300, 300}, blue, "rect");
    eng::Image* earlier = MakeImage(bottom, {0, 900}, {300, 300}, red, "rect");
    earlier->gameObject()->SetParent(bottom);  // re-parenting moves it last: it draws over `later`
    eng::Image* hidden = MakeImage(bottom, {600, 900}, {300, 300}, red, "rect");
    hidden->gameObject()->SetActive(false);
    eng::Image* disabled = MakeImage(bottom, {600, 1500}, {300, 300}, red, "rect");
    disabled->SetEnabled(false);
    (void)later;

    Frame f = Render();
    auto at = [&](float cx, float cy) {
        return f.At(static_cast<int>(cx * kScale), static_cast<int>(cy * kScale));
    };
    EXPECT_TRUE(Near(at(150, 150), red)) << "higher sorting order on top";
    EXPECT_TRUE(Near(at(450, 450), blue));
    EXPECT_TRUE(Near(at(675, 75), green)) << "child over parent";
    EXPECT_TRUE(Near(at(825, 225), blue));
    EXPECT_TRUE(Near(at(150, 1050), red)) << "later sibling over earlier";
    EXPECT_TRUE(Near(at(750, 1050), kBackground)) << "inactive object drawn";
    EXPECT_TRUE(Near(at(750, 1650), kBackground)) << "disabled image drawn";
}

TEST_F(RendererTest, PicturesOfEveryKindKeepTheirOrderWhicheverShaderDrawsThem) {
    // A stack of overlapping squares whose pictures alternate between the common kinds, the rarer
    // ones and the game's painted icons: each covers the middle of the one before, so the middle
    // shows the last.
    AddIconArt(scene().texturePainters());
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    const char* sprites[] = {"rect", "star", "circle", "gem", "", "padlock", "rect"};
    const Rgba colours[] = {red, green, blue, red, green, blue, white};
    for (size_t i = 0; i < std::size(sprites); ++i) {
        const float inset = 60.0f * static_cast<float>(i);
        MakeImage(canvas, {150 + inset, 900 + inset}, {900 - 2 * inset, 900 - 2 * inset}, colours[i],
                  sprites[i]);
    }
    Frame f = Render();
    auto at = [&](float cx, float cy) {
        return f.At(static_cast<int>(cx * kScale), static_cast<int>(cy * kScale));
    };
    EXPECT_TRUE(Near(at(600, 1350), white)) << Show(at(600, 1350));
    EXPECT_TRUE(Near(at(160, 910), red)) << "the first, outside all the rest";
    // The star's points reach past the circle drawn after it: in its top point the star shows.
    EXPECT_TRUE(Near(at(600, 1700), green)) << Show(at(600, 1700));
    // Between the gem's table and the circle's rim, the circle, over the star.
    EXPECT_TRUE(Near(at(600, 1600), blue)) << Show(at(600, 1600));
    // Between the padlock's body and the round rectangle's edge, the round rectangle over the gem.
    EXPECT_TRUE(Near(at(600, 1170), green)) << Show(at(600, 1170));
}

TEST_F(RendererTest, PicturesAreDrawnByName) {
    AddIconArt(scene().texturePainters());  // the game's icons are painted, the shapes are the renderer's
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba red{1, 0.1f, 0.1f, 1};
    // 600 units square: 200 pixels, centred on pixel (187.5, 406); R is its half size.
    eng::Image* img = MakeImage(canvas, {262.5f, 918}, {600, 600}, red, "");
    enum Expect { In, Out };
    struct Probe {
        float x, y;  // in units of R from the centre
        Expect expect;
    };
    struct Case {
        const char* sprite;
        std::vector<Probe> probes;
    };
    const float s72 = std::sin(72 * 3.14159265f / 180), c72 = std::cos(72 * 3.14159265f / 180);
    const Case cases[] = {
        {"", {{0, 0, In}, {0.97f, 0, In}, {0, -0.97f, In}, {0.99f, 0.99f, Out}, {-0.99f, -0.99f, Out}}},
        {"circle", {{0, 0, In}, {0.95f, 0, In}, {0, -0.95f, In}, {0.75f, 0.75f, Out}}},
        {"ring", {{0, 0, Out}, {0.5f, 0, Out}, {0.8f, 0, In}, {0, -0.8f, In}, {0.8f, 0.8f, Out}}},
        {"star",
         {{0, 0, In}, {0, 0.9f, In}, {0.9f * s72, 0.9f * c72, In}, {0, -0.9f, Out}, {0.6f, 0.6f, Out}}},
        {"gem", {{0, 0, In}, {0, -0.85f, In}, {0, 0.85f, Out}, {-0.9f, -0.6f, Out}, {0.9f, -0.6f, Out}}},
        // The gear alone, in the image's colour: its hole and the corners are empty.
        {"icon_gear", {{0, 0, Out}, {0.5f * 0.9f, 0, In}, {0, -0.85f * 0.9f, In}, {0.99f, 0.99f, Out}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sprite \"") + c.sprite + "\"");
        img->sprite = c.sprite;
        Frame f = Render();
        for (const Probe& p : c.probes) {
            Px px = f.At(static_cast<int>(187.5f + p.x * 100), static_cast<int>(406 + p.y * 100));
            std::string where = std::to_string(p.x) + "," + std::to_string(p.y) + " " + Show(px);
            switch (p.expect) {
                // Inside: the image's colour, darkened at most by the picture's own shading.
                case In:
                    EXPECT_TRUE(px.r > 150 && px.g < 40 && px.b < 40) << "inside at " << where;
                    break;
                case Out:
                    EXPECT_TRUE(Near(px, kBackground)) << "outside at " << where;
                    break;
            }
        }
    }
}

// A name the scene's texture painters know is drawn as their picture (row 0 at the bottom), times
// the image's colour and cut by its fill; the names they do not know stay the renderer's own.
TEST_F(RendererTest, PaintedPicturesComeFromTheScenesPainters) {
    int painted = 0;
    scene().texturePainters().Add([&](std::string_view name) -> std::optional<eng::PaintedTexture> {
        if (name != "test_half") return std::nullopt;
        ++painted;
        // 8 x 8: the bottom half opaque green, the top half transparent.
        eng::PaintedTexture t;
        t.pixels.width = t.pixels.height = 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t a = y < 4 ? 255 : 0;
                t.pixels.rgba.insert(t.pixels.rgba.end(), {0, 255, 0, a});
            }
        return t;
    });
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    // 600 units square: 200 pixels, centred on pixel (187.5, 406).
    eng::Image* img = MakeImage(canvas, {262.5f, 918}, {600, 600}, {1, 1, 1, 1}, "test_half");
    MakeImage(canvas, {0, 0}, {300, 300}, {1, 0, 0, 1}, "circle");
    Frame f = Render();
    EXPECT_TRUE(Near(f.At(187, 356), {0, 1, 0, 1})) << Show(f.At(187, 356));
    EXPECT_TRUE(Near(f.At(120, 330), {0, 1, 0, 1})) << Show(f.At(120, 330));
    EXPECT_TRUE(Near(f.At(187, 456), kBackground)) << Show(f.At(187, 456));
    EXPECT_TRUE(Near(f.At(50, 50), {1, 0, 0, 1})) << "a circle is still a circle";
    EXPECT_TRUE(Near(f.At(2, 2), kBackground)) << "outside the circle";

    img->color = {1, 0, 1, 1};  // green times magenta: black
    img->fillAmount = 0.5f;
    f = Render();
    EXPECT_TRUE(Near(f.At(130, 356), {0, 0, 0, 1})) << Show(f.At(130, 356));
    EXPECT_TRUE(Near(f.At(250, 356), kBackground)) << "cut off by the fill: " << Show(f.At(250, 356));
    EXPECT_EQ(painted, 1) << "painted once, then kept";
}

TEST_F(RendererTest, PaintedPicturesKeepTheirPlaceInOneStreamSentOnlyWhenItChanges) {
    // Two painted pictures, each one plain 4 x 4 colour.
    scene().texturePainters().Add([](std::string_view name) -> std::optional<eng::PaintedTexture> {
        const bool green = name == "test_green";
        if (!green && name != "test_blue") return std::nullopt;
        eng::PaintedTexture t;
        t.pixels.width = t.pixels.height = 4;
        for (int i = 0; i < 16; ++i)
            t.pixels.rgba.insert(t.pixels.rgba.end(),
                                 {0, uint8_t(green ? 255 : 0), uint8_t(green ? 0 : 255), 255});
        return t;
    });
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    // In hierarchy order, each over the one before where they overlap (canvas x 0..900 is
    // pixels 0..300): green 0..100, red 50..150, blue 100..200, green again 150..250.
    MakeImage(canvas, {0, 600}, {300, 300}, {1, 1, 1, 1}, "test_green");
    eng::Image* red = MakeImage(canvas, {150, 600}, {300, 300}, {1, 0, 0, 1}, "rect");
    MakeImage(canvas, {300, 600}, {300, 300}, {1, 1, 1, 1}, "test_blue");
    MakeImage(canvas, {450, 600}, {300, 300}, {1, 1, 1, 1}, "test_green");
    struct Spot {
        int x;
        Rgba want;
    };
    const Spot spots[] = {{25, {0, 1, 0, 1}},  {75, {1, 0, 0, 1}},  {125, {0, 0, 1, 1}},
                          {175, {0, 1, 0, 1}}, {225, {0, 1, 0, 1}}, {275, kBackground}};
    const int y = 250;  // canvas y 600..900 is rows 200..300
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const Frame f = Render();
        for (const Spot& s : spots)
            EXPECT_TRUE(Near(f.At(s.x, y), s.want)) << s.x << " " << Show(f.At(s.x, y));
        // The canvas is one stream, sent once; the same screen again sends nothing.
        EXPECT_EQ(renderer_->LastFrameStats().streamUploads, frame == 0 ? 1 : 0);
    }
    red->color = {1, 1, 0, 1};
    EXPECT_TRUE(Near(Render().At(75, y), {1, 1, 0, 1}));
    EXPECT_EQ(renderer_->LastFrameStats().streamUploads, 1);
}

TEST_F(RendererTest, UnknownPictureIsAPlainRectangleAndIsLoggedOnce) {
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba red{1, 0, 0, 1};
    MakeImage(canvas, {262.5f, 918}, {600, 600}, red, "no_such_picture");
    eng::LogRecorder log;
    Frame f = Render();
    Render();
    EXPECT_TRUE(Near(f.At(88, 307), red)) << "the corner is square";
    EXPECT_TRUE(Near(f.At(187, 406), red));
    int warnings = 0;
    for (const auto& e : log.Entries())
        warnings += e.type == eng::LogType::Warning && e.message.find("no_such_picture") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// The game's icons are its painters' pictures: without them the renderer knows none of the names
// and draws each as it draws any name it does not know.
TEST_F(RendererTest, TheGamesIconsAreNotTheRenderersPictures) {
    // A renderer of its own, the suite's put back after: a renderer keeps what it found for a name
    // (another test's painted picture, or here none), so the two must not meet.
    std::string error;
    std::unique_ptr<eng::Renderer> own = eng::CreateGlRenderer(&error);
    ASSERT_TRUE(own) << error;
    std::swap(renderer_, own);
    struct PutBack {
        std::unique_ptr<eng::Renderer>& renderer;
        std::unique_ptr<eng::Renderer>& suite;
        ~PutBack() { std::swap(renderer, suite); }
    } putBack{renderer_, own};
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba red{1, 0, 0, 1};
    eng::Image* img = MakeImage(canvas, {262.5f, 918}, {600, 600}, red, "");
    for (std::string_view name : IconArt::kPictures) {
        SCOPED_TRACE(std::string(name));
        img->sprite = std::string(name);
        eng::LogRecorder log;
        Frame f = Render();
        EXPECT_TRUE(Near(f.At(88, 307), red)) << "a square corner: " << Show(f.At(88, 307));
        EXPECT_TRUE(Near(f.At(187, 406), red)) << Show(f.At(187, 406));
        int warnings = 0;
        for (const auto& e : log.Entries())
            warnings +=
                e.type == eng::LogType::Warning && e.message.find(std::string(name)) != std::string::npos;
        EXPECT_EQ(warnings, 1);
    }
}

// The settings button as the game builds it: a rounded face in the button's colour with the light
// gear over it; a press on the gear reaches the button.
TEST_F(RendererTest, GearButtonIsAFaceWithTheLightGearOnIt) {
    AddIconArt(scene().texturePainters());
    MakeCamera(kBackground);
    eng::GameObject* canvas = MakeCanvas();
    const Rgba face{0.6f, 0.1f, 0.1f, 1};
    // 600 units square: 200 pixels, centred on pixel (187.5, 406); R is its half size.
    eng::Image* img = MakeImage(canvas, {262.5f, 918}, {600, 600}, face, "");
    eng::Image* gear = AddGearIcon(scene(), img->gameObject());
    EXPECT_FALSE(gear->raycastTarget);
    EXPECT_EQ(gear->sprite, "icon_gear");
    Frame f = Render();
    auto at = [&](float x, float y) {
        return f.At(static_cast<int>(187.5f + x * 100), static_cast<int>(406 + y * 100));
    };
    const float r = IconArt::kGearOnButton;
    struct Probe {
        float x, y;
        const char* what;
        int expect;  // 0 face, 1 light gear, 2 background
    };
    const Probe probes[] = {
        {0, 0, "the gear's hole", 0},
        {0.5f * r, 0, "the gear's ring", 1},
        {0, -0.85f * r, "a tooth", 1},
        {0.85f * r * 0.924f, 0.85f * r * 0.383f, "between two teeth", 0},
        {0.9f, 0, "the face past the teeth", 0},
        {0.99f, 0.99f, "the face's rounded corner", 2},
    };
    for (const Probe& p : probes) {
        Px px = at(p.x, p.y);
        const Rgba light{IconArt::kGearLight[0], IconArt::kGearLight[1], IconArt::kGearLight[2], 1};
        const Rgba want = p.expect == 0 ? face : p.expect == 1 ? light : kBackground;
        EXPECT_TRUE(Near(px, want)) << p.what << " " << Show(px);
    }
}

TEST_F(RendererTest, DisabledButtonIsDimmed) {
    MakeCamera({0, 0, 0, 1});
    eng::GameObject* canvas = MakeCanvas();
    eng::Image* img = MakeImage(canvas, {0, 0}, {600, 600}, {1, 1, 1, 1}, "rect");
    auto* button = img->gameObject()->AddComponent<eng::Button>();
    int lit = Render().At(100, 100).Luma();
    button->interactable = false;
    int dimmed = Render().At(100, 100).Luma();
    EXPECT_GT(lit, 250);
    EXPECT_LT(dimmed, 130);
    EXPECT_GT(dimmed, 60);
}

// ---------------------------------------------------------------------------------------------
// Text

class RendererTextTest : public RendererTest {
  protected:
    // A white backdrop over the whole canvas and a black label at canvas (150, 900), 825 × 300:
    // pixels x 50..325, y 300..400.
    void SetUp() override {
        RendererTest::SetUp();
        MakeCamera(kBackground);
        canvas_ = MakeCanvas();
        MakeImage(canvas_, {0, 0}, eng::Canvas::kReferenceResolution, {1, 1, 1, 1}, "rect");
        label_ = MakeRect(canvas_, {150, 900}, {825, 300}, "Label")->AddComponent<eng::Text>();
        label_->fontSize = 60;
        label_->color = {0, 0, 0, 1};
    }
    eng::GameObject* canvas_ = nullptr;
    eng::Text* label_ = nullptr;
};

TEST_F(RendererTextTest, LabelInksInsideItsRectOnly) {
    label_->text = "Voltaro 123";
    label_->alignment = eng::TextAnchor::MiddleCenter;
    Frame f = Render();
    int inside = f.CountDark(50, 300, 325, 400);
    EXPECT_GT(inside, 150);
    EXPECT_EQ(f.CountDark(0, 0, kWidth, kHeight) - inside, 0);
}

TEST_F(RendererTextTest, AnUnchangedLabelIsNotLaidOutOrSentAgainAndAChangedOneIs) {
    label_->text = "Volts 42";
    label_->alignment = eng::TextAnchor::MiddleCenter;
    const Frame first = Render();
    const Frame same = Render();
    EXPECT_EQ(renderer_->LastFrameStats().textLayouts, 0);
    EXPECT_EQ(renderer_->LastFrameStats().streamUploads, 0);
    EXPECT_TRUE(same.image.rgba == first.image.rgba);

    // A new text, a new size, a new place: each is laid out and drawn anew, where it now is.
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    eng::RectTransform* rt = label_->GetComponent<eng::RectTransform>();
    const Case cases[] = {
        {"text", [&] { label_->text = "Volts 43"; }},
        {"size", [&] { label_->fontSize = 40; }},
        {"place",
         [&] {
             rt->SetAnchoredPosition({150, 1500});
         }},
        {"alignment", [&] { label_->alignment = eng::TextAnchor::UpperLeft; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const Frame changed = Render();
        EXPECT_EQ(renderer_->LastFrameStats().textLayouts, 1);
        EXPECT_GE(renderer_->LastFrameStats().streamUploads, 1);
        EXPECT_FALSE(changed.image.rgba == first.image.rgba);
        // What a renderer that never keeps a layout draws for the same scene.
        std::string error;
        auto fresh = eng::CreateGlRenderer(&error);
        ASSERT_TRUE(fresh) << error;
        fresh->Render(scene(), kWidth, kHeight);
        EXPECT_TRUE(fresh->ReadPixels(kWidth, kHeight).rgba == changed.image.rgba);
    }
    // Back as it was: the same picture as the first frame.
    label_->text = "Volts 42";
    label_->fontSize = 60;
    label_->alignment = eng::TextAnchor::MiddleCenter;
    rt->SetAnchoredPosition({150, 900});
    EXPECT_TRUE(Render().image.rgba == first.image.rgba);
}

TEST_F(RendererTextTest, AlignmentPlacesTheInk) {
    label_->text = "Battery";
    struct Case {
        eng::TextAnchor anchor;
        const char* name;
        int hAlign;  // -1 left, 0 centre
        int vAlign;  // 1 top, 0 middle, -1 bottom
    };
    const Case cases[] = {
        {eng::TextAnchor::UpperLeft, "UpperLeft", -1, 1},
        {eng::TextAnchor::UpperCenter, "UpperCenter", 0, 1},
        {eng::TextAnchor::MiddleLeft, "MiddleLeft", -1, 0},
        {eng::TextAnchor::MiddleCenter, "MiddleCenter", 0, 0},
        {eng::TextAnchor::LowerLeft, "LowerLeft", -1, -1},
        {eng::TextAnchor::LowerCenter, "LowerCenter", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label_->alignment = c.anchor;
        Frame::Box b = Render().DarkBox();
        ASSERT_FALSE(b.Empty());
        if (c.hAlign < 0) {
            EXPECT_LE(b.x0 - 50, 3);
        } else {
            EXPECT_NEAR((b.x0 + b.x1) / 2.0, (50 + 325) / 2.0, 3);
        }
        // A 20-pixel em: capitals rise about 15 pixels, and the line box adds a few above and below.
        if (c.vAlign > 0) {
            EXPECT_NEAR(b.y1, 400 - 5, 4);
        } else if (c.vAlign == 0) {
            EXPECT_NEAR((b.y0 + b.y1) / 2.0, 350, 4);
        } else {
            EXPECT_NEAR(b.y0, 300 + 5, 4);
        }
        EXPECT_GT(b.x1 - b.x0, 50) << "seven letters at 20 pixels";
    }
}

TEST_F(RendererTextTest, NewlinesAndWrappingMakeLines) {
    label_->alignment = eng::TextAnchor::UpperLeft;
    label_->text = "H";
    Frame::Box one = Render().DarkBox();
    label_->text = "H\nH\nH";
    Frame::Box three = Render().DarkBox();
    ASSERT_FALSE(one.Empty());
    ASSERT_FALSE(three.Empty());
    int lineHeight = one.y1 - one.y0 + 1;
    EXPECT_GT(three.y1 - three.y0 + 1, 2.5 * lineHeight);
    EXPECT_EQ(three.x1, one.x1) << "each line starts at the left edge";

    // Words that do not fit the rect's width go on to the next line instead of past its edge.
    label_->text = "one two three four five six seven eight nine ten eleven twelve";
    Frame f = Render();
    Frame::Box wrapped = f.DarkBox();
    EXPECT_LE(wrapped.x1, 325);
    EXPECT_GT(wrapped.y1 - wrapped.y0 + 1, 2 * lineHeight);
}

TEST_F(RendererTextTest, ChineseComesFromTheFallbackFont) {
    label_->alignment = eng::TextAnchor::MiddleCenter;
    auto ink = [&](const char* text) {
        label_->text = text;
        Frame f = Render();
        std::vector<bool> dark;
        for (int y = 300; y < 400; ++y)
            for (int x = 50; x < 325; ++x) dark.push_back(f.At(x, y).Luma() < 100);
        return dark;
    };
    auto zhong = ink("中"), wen = ink("文"), missing = ink("\xEE\x80\x80");  // U+E000: in no font
    EXPECT_GT(std::count(zhong.begin(), zhong.end(), true), 30);
    EXPECT_GT(std::count(wen.begin(), wen.end(), true), 30);
    // Two different characters draw differently: neither is the missing-glyph box.
    EXPECT_NE(zhong, wen);
    EXPECT_NE(zhong, missing);
}

TEST_F(RendererTextTest, GlyphsAreRasterisedAtTheirScreenSize) {
    label_->text = "Battery";
    label_->alignment = eng::TextAnchor::MiddleCenter;
    Frame small = Render();
    Frame large = Render(kWidth * 3, kHeight * 3);
    Frame::Box a = small.DarkBox(), b = large.DarkBox();
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    EXPECT_NEAR(static_cast<double>(b.y1 - b.y0 + 1) / (a.y1 - a.y0 + 1), 3.0, 0.3);
    EXPECT_NEAR(static_cast<double>(b.x1 - b.x0 + 1) / (a.x1 - a.x0 + 1), 3.0, 0.3);
    // Crisp: at 60 pixels most ink is solid, with one-pixel edges. A small raster stretched to this
    // size would be mostly grey ramps.
    int ink = 0, solid = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            int l = large.At(x, y).Luma();
            ink += l < 200;
            solid += l < 40;
        }
    EXPECT_GT(solid, ink * 6 / 10) << solid << " solid of " << ink;
}

// ---------------------------------------------------------------------------------------------
// Meshes

class RendererMeshTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        MakeCamera(kBackground);
        settings_ = scene().CreateObject("Render Settings")->AddComponent<eng::RenderSettings>();
    }
    eng::Light* MakeLight(eng::Vec3 euler, float intensity = 1) {
        eng::GameObject* o = scene().CreateObject("Light");
        o->SetEulerAngles(euler);
        auto* l = o->AddComponent<eng::Light>();
        l->intensity = intensity;
        return l;
    }
    // Flat colours: white ambient and no light show each material's colour as it is.
    void Unlit() { settings_->ambientLight = {1, 1, 1, 1}; }
    Px Centre(const Frame& f) { return f.At(kWidth / 2, kHeight / 2); }
    eng::RenderSettings* settings_ = nullptr;
};

TEST_F(RendererMeshTest, CopiesOfOneMeshAreDrawnTogetherEachInItsOwnPlaceAndColour) {
    Unlit();
    struct Copy {
        eng::Vec3 at;
        Rgba color;
        eng::Vec3 scale;
    };
    // Boxes 10 units from the eye, one of them mirrored (its faces wind the other way), one
    // nearer in front of another, and a sphere among them.
    const Copy boxes[] = {
        {{-1.8f, 3, 0}, {1, 0, 0, 1}, {1, 1, 1}}, {{0, 3, 0}, {0, 1, 0, 1}, {1, 1, 1}},
        {{1.8f, 3, 0}, {0, 0, 1, 1}, {1, 1, 1}},  {{-1.8f, -3, 0}, {1, 1, 0, 1}, {-1, 1, 1}},
        {{0, -3, 0}, {0, 1, 1, 1}, {1, 1, 1}},    {{0, -3, -2}, {1, 0, 1, 1}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Copy& c : boxes) MakeMesh(eng::PrimitiveMesh::Box, c.at, c.color, c.scale);
    MakeMesh(eng::PrimitiveMesh::Sphere, {1.8f, -3, 0}, {1, 1, 1, 1});
    const Frame f = Render();
    auto where = [](eng::Vec3 w) {
        return std::pair<int, int>{kWidth / 2 + static_cast<int>(w.x * 70.3f * 10 / (10 + w.z)),
                                   kHeight / 2 + static_cast<int>(w.y * 70.3f * 10 / (10 + w.z))};
    };
    for (const Copy& c : boxes) {
        auto [x, y] = where(c.at);
        EXPECT_TRUE(Near(f.At(x, y), c.color)) << x << "," << y << " " << Show(f.At(x, y));
    }
    // Beside the small near box, the far one behind it shows.
    auto [bx, by] = where({0, -3, 0});
    EXPECT_TRUE(Near(f.At(bx + 30, by), {0, 1, 1, 1})) << Show(f.At(bx + 30, by));
    auto [sx, sy] = where({1.8f, -3, 0});
    EXPECT_TRUE(Near(f.At(sx, sy), {1, 1, 1, 1})) << Show(f.At(sx, sy));
    // The boxes as two calls (as they are and mirrored: its faces wind the other way), the
    // sphere as one: the last box joins the first ones past the mirrored one, which it does not
    // touch.
    EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 3);
}

// Where two faces lie at one depth the one drawn first shows, so a copy of a mesh joins the call
// of an earlier copy only past draws it cannot touch.
TEST_F(RendererMeshTest, ACopyIsDrawnWithAnEarlierOneOnlyPastDrawsItDoesNotTouch) {
    Unlit();
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        const char* name;
        eng::Vec3 quadAt;  // a green square, its own mesh, drawn between the two boxes
        Rgba centre;       // what shows at the middle of the view
        int64_t drawCalls;
    };
    // Boxes 10 units away: a red one above, then a blue one whose front face is at the
    // middle of the view at the depth 10, nearest to farthest by their origins.
    const Case cases[] = {
        // The square's face and the blue box's front face are one: the square, drawn first, shows.
        {"square on the box's face", {0, 0, 0}, green, 3},
        // The square well below: the blue box joins the red one's call.
        {"square apart", {-1.5f, -3, 0}, blue, 2},
    };
    MakeMesh(eng::PrimitiveMesh::Box, {0, 3, 0}, red);
    eng::GameObject* square = MakeMesh(eng::PrimitiveMesh::Quad, {0, 0, 0}, green, {2, 2, 1})->gameObject();
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 0.5f}, blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        square->SetPosition(c.quadAt);
        const Frame f = Render();
        EXPECT_TRUE(Near(f.At(kWidth / 2, kHeight / 2), c.centre)) << Show(f.At(kWidth / 2, kHeight / 2));
        EXPECT_TRUE(Near(f.At(kWidth / 2, kHeight / 2 + 211), red))
            << Show(f.At(kWidth / 2, kHeight / 2 + 211));
        EXPECT_EQ(renderer_->LastFrameStats().drawCalls, c.drawCalls);
    }
}

TEST_F(RendererMeshTest, PrimitivesShowTheirFrontLitFaces) {
    settings_->ambientLight = {0.1f, 0.1f, 0.1f, 1};
    eng::Light* light = MakeLight({0, 0, 0});  // shines along +z, from the camera onto the object
    struct Case {
        const char* name;
        eng::PrimitiveMesh kind;
        eng::Vec3 scale;
    };
    const Case cases[] = {
        {"box", eng::PrimitiveMesh::Box, {3, 3, 3}},
        {"mirrored box", eng::PrimitiveMesh::Box, {-3, 3, 3}},
        {"rounded box", eng::PrimitiveMesh::RoundedBox, {3, 3, 3}},
        {"sphere", eng::PrimitiveMesh::Sphere, {3, 3, 3}},
        {"cylinder", eng::PrimitiveMesh::Cylinder, {3, 3, 3}},
        {"capsule", eng::PrimitiveMesh::Capsule, {3, 3, 3}},
        {"quad", eng::PrimitiveMesh::Quad, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::MeshRenderer* r = MakeMesh(c.kind, {0, 0, 0}, {1, 1, 1, 1}, c.scale);
        r->OwnMaterial().SetFloat("_Glossiness", 0);
        light->gameObject()->SetEulerAngles({0, 0, 0});
        Frame lit = Render();
        // Seen from the side the light does not reach, only the ambient tenth is left. A mesh
        // wound the wrong way would show its far inside instead, and get it backwards.
        light->gameObject()->SetEulerAngles({0, 180, 0});
        Frame dark = Render();
        EXPECT_GT(Centre(lit).Luma(), 220) << Show(Centre(lit));
        EXPECT_LT(Centre(dark).Luma(), 40) << Show(Centre(dark));
        EXPECT_TRUE(Near(lit.At(5, 5), kBackground));
        scene().Destroy(r->gameObject());
        scene().FlushDestroyed();
    }
}

TEST_F(RendererMeshTest, LightIntensityAndColourScaleTheDiffuse) {
    settings_->ambientLight = {0, 0, 0, 1};
    eng::Light* light = MakeLight({0, 0, 0});
    MakeMesh(eng::PrimitiveMesh::Quad, {0, 0, 0}, {1, 1, 1, 1}, {4, 4, 1})
        ->OwnMaterial()
        .SetFloat("_Glossiness", 0);
    Px full = Centre(Render());
    light->intensity = 0.5f;
    Px half = Centre(Render());
    light->intensity = 1;
    light->color = {1, 0, 0, 1};
    Px red = Centre(Render());
    EXPECT_GT(full.Luma(), 250);
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_GT(red.r, 250);
    EXPECT_EQ(red.g, 0);
}

TEST_F(RendererMeshTest, NearerOpaqueMeshHidesFartherOneWhateverTheOrder) {
    Unlit();
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, -2}, {1, 0, 0, 1}, {2, 2, 2});
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 2}, {0, 0, 1, 1}, {6, 6, 1});
    Frame f = Render();
    EXPECT_TRUE(Near(Centre(f), {1, 0, 0, 1})) << Show(Centre(f));
    // Beside the small red box, the big blue one behind it shows.
    int x = kWidth / 2 + 140;
    EXPECT_TRUE(Near(f.At(x, kHeight / 2), {0, 0, 1, 1})) << Show(f.At(x, kHeight / 2));
}

TEST_F(RendererMeshTest, TransparentMeshesBlendBackToFront) {
    Unlit();
    // Created near first: drawn in scene order the far one would end up on top.
    MakeMesh(eng::PrimitiveMesh::Quad, {0, 0, -1}, {1, 0, 0, 0.5f}, {3, 3, 1});
    MakeMesh(eng::PrimitiveMesh::Quad, {0, 0, 1}, {0, 1, 0, 0.5f}, {3, 3, 1});
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 4}, {0, 0, 1, 1}, {8, 8, 1});
    Px p = Centre(Render());
    // blue, then half green over it, then half red over that.
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_NEAR(p.g, 64, 3);
    EXPECT_NEAR(p.b, 64, 3);
}

TEST_F(RendererMeshTest, CameraTransformIsTheView) {
    Unlit();
    eng::Camera* cam = scene().FindObjectOfType<eng::Camera>();
    cam->gameObject()->SetPosition({0, 0, 10});
    cam->gameObject()->SetEulerAngles({0, 180, 0});  // looking back along -z at the origin
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 0}, {1, 0, 0, 1}, {2, 2, 2});
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 20}, {0, 1, 0, 1}, {30, 30, 1});  // behind the camera
    // Left of the view: with the camera turned round, world +x is on screen left.
    MakeMesh(eng::PrimitiveMesh::Box, {3, 0, 0}, {0, 0, 1, 1}, {1, 1, 1});
    Frame f = Render();
    EXPECT_TRUE(Near(Centre(f), {1, 0, 0, 1})) << Show(Centre(f));
    EXPECT_TRUE(Near(f.At(5, 5), kBackground));
    int blueLeft = 0, blueRight = 0;
    for (int x = 0; x < kWidth; ++x) {
        bool blue = Near(f.At(x, kHeight / 2), {0, 0, 1, 1});
        (x < kWidth / 2 ? blueLeft : blueRight) += blue;
    }
    EXPECT_GT(blueLeft, 5);
    EXPECT_EQ(blueRight, 0);
}

TEST_F(RendererMeshTest, GameBuiltMeshIsRedrawnWhenItChanges) {
    Unlit();
    eng::GameObject* o = scene().CreateObject("Triangle");
    auto* filter = o->AddComponent<eng::MeshFilter>();
    o->AddComponent<eng::MeshRenderer>()->OwnMaterial().color = {1, 1, 0, 1};
    // Clockwise as the camera sees it, so facing it.
    filter->mesh.vertices = {{-2, -2, 0}, {0, 2, 0}, {2, -2, 0}};
    filter->mesh.triangles = {0, 1, 2};
    EXPECT_TRUE(Near(Centre(Render()), {1, 1, 0, 1}));
    for (auto& v : filter->mesh.vertices) v.x += 10;  // off to the side
    EXPECT_TRUE(Near(Centre(Render()), kBackground));
    filter->mesh.triangles = {0, 2, 1, 0, 1, 7};  // now facing away, plus a bad index to ignore
    for (auto& v : filter->mesh.vertices) v.x -= 10;
    EXPECT_TRUE(Near(Centre(Render()), kBackground));
}

// Rounded boxes of different corner radii in one frame each keep their own corners, whatever
// order they are drawn in, and an unchanged scene uploads no mesh again.
TEST_F(RendererMeshTest, RoundedBoxesKeepTheirOwnRadiusAndAreUploadedOnce) {
    Unlit();
    for (const bool roundFirst : {true, false}) {
        SCOPED_TRACE(roundFirst ? "the round box first" : "the square box first");
        // Radii no other test draws, so this renderer builds them here.
        const float round = roundFirst ? 0.37f : 0.41f, square = roundFirst ? 0.013f : 0.017f;
        auto make = [&](float radius, eng::Vec3 at) {
            eng::MeshRenderer* r = MakeMesh(eng::PrimitiveMesh::RoundedBox, at, {1, 1, 0, 1}, {4, 4, 1});
            r->gameObject()->GetComponent<eng::MeshFilter>()->cornerRadius = radius;
            return r;
        };
        eng::MeshRenderer* shown = make(round, {0, 0, 0});
        const Frame alone = Render();
        // Another rounded box far out of view, drawn before or after the one in view.
        eng::MeshRenderer* other = make(square, {500, 0, 0});
        if (!roundFirst) {
            scene().Destroy(shown->gameObject());
            scene().FlushDestroyed();
            shown = make(round, {0, 0, 0});
        }
        const Frame both = Render();
        EXPECT_EQ(renderer_->LastFrameStats().meshUploads, 1);  // the new radius, once
        EXPECT_TRUE(alone.image.rgba == both.image.rgba) << "the box in view lost its round corners";
        const Frame again = Render();
        EXPECT_EQ(renderer_->LastFrameStats().meshUploads, 0);
        EXPECT_TRUE(again.image.rgba == both.image.rgba);
        for (eng::MeshRenderer* r : {shown, other}) scene().Destroy(r->gameObject());
        scene().FlushDestroyed();
    }
}

// Level after level, the game makes meshes and labels and lets them go: the renderer holds what
// the objects on screen need, and what went with the objects leaves it too, so it holds the
// same after the tenth level as after the first.
TEST_F(RendererMeshTest, MeshesAndLabelsOfObjectsThatWentAreLetGo) {
    Unlit();
    eng::GameObject* canvas = MakeCanvas();
    eng::Text* score = MakeRect(canvas, {150, 900}, {825, 300}, "Score")->AddComponent<eng::Text>();
    score->text = "0";
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) renderer_->Render(scene(), kWidth, kHeight);
    };
    frames(241);  // the renderer is the suite's: what earlier tests' objects left goes first
    const eng::RenderResources before = renderer_->HeldResources();
    EXPECT_GT(before.layouts, 0);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A game-built mesh, as the board's art makes, and a score that counts up.
        eng::GameObject* o = scene().CreateObject("Round Mesh");
        auto* filter = o->AddComponent<eng::MeshFilter>();
        o->AddComponent<eng::MeshRenderer>()->OwnMaterial().color = {1, 1, 0, 1};
        filter->mesh.vertices = {{-2, -2, 0}, {0, 2, 0}, {2, -2, 0}};
        filter->mesh.triangles = {0, 1, 2};
        for (int points = 1; points <= 20; ++points) {
            score->text = std::to_string(round * 100 + points);
            frames(1);
        }
        const eng::RenderResources playing = renderer_->HeldResources();
        EXPECT_EQ(playing.meshes, before.meshes + 1);
        EXPECT_GT(playing.layouts, before.layouts);
        scene().Destroy(o);
        scene().FlushDestroyed();
        score->text = "0";
        frames(241);  // what is unused for two seconds goes; the renderer looks every two seconds
        const eng::RenderResources after = renderer_->HeldResources();
        EXPECT_EQ(after.meshes, before.meshes);
        EXPECT_EQ(after.textures, before.textures);
        EXPECT_EQ(after.layouts, before.layouts);
    }
}

TEST_F(RendererMeshTest, CurvedPrimitivesAreCutForTheSizeTheyShowAtAndKeepTheirOutline) {
    Unlit();
    const Rgba yellow{1, 1, 0, 1};
    for (eng::PrimitiveMesh kind : {eng::PrimitiveMesh::Sphere, eng::PrimitiveMesh::RoundedBox}) {
        SCOPED_TRACE(static_cast<int>(kind));
        struct Shown {
            int64_t vertices;
            int pixels;
        };
        // The camera looks from z = -10 along +z.
        auto show = [&](float distance, float scale) {
            eng::MeshRenderer* r = MakeMesh(kind, {0, 0, distance - 10}, yellow, {scale, scale, scale});
            r->gameObject()->GetComponent<eng::MeshFilter>()->cornerRadius = 0.3f;
            Frame f = Render();
            Shown s{renderer_->LastFrameStats().vertices, 0};
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) s.pixels += Near(f.At(x, y), yellow, 40);
            scene().Destroy(r->gameObject());
            scene().FlushDestroyed();
            return s;
        };
        const Shown nearBy = show(10, 3);
        const Shown asLargeFarAway = show(400, 120);  // the same size on screen: cut as finely
        const Shown small = show(200, 3);             // a twentieth of the size on screen
        EXPECT_EQ(asLargeFarAway.vertices, nearBy.vertices);
        EXPECT_LT(small.vertices, nearBy.vertices);
        // Cut coarser, the small one keeps its outline: a four-hundredth of the pixels, give or
        // take those along its rim.
        const float expected = static_cast<float>(nearBy.pixels) / 400.0f;
        EXPECT_NEAR(static_cast<float>(small.pixels), expected, 0.15f * expected + 12) << nearBy.pixels;
    }
}

TEST_F(RendererMeshTest, MaterialTextureIsSampledTimesTheMainColour) {
    Unlit();
    const int cx = kWidth / 2, cy = kHeight / 2;
    // A 4-unit quad (281 pixels) with an 8 × 8 checker: cells of 35 pixels, light in the
    // bottom-left corner; the dark cells are 90/255 of the colour.
    eng::MeshRenderer* quad = MakeMesh(eng::PrimitiveMesh::Quad, {0, 0, 0}, {1, 0.5f, 0, 1}, {4, 4, 1});
    quad->OwnMaterial().texture = "checker";
    Frame f = Render();
    auto cell = [&](const Frame& fr, int i, int j) { return fr.At(cx - 123 + 35 * i, cy - 123 + 35 * j); };
    EXPECT_TRUE(Near(cell(f, 0, 0), {1, 0.5f, 0, 1})) << Show(cell(f, 0, 0));
    EXPECT_TRUE(Near(cell(f, 1, 1), {1, 0.5f, 0, 1})) << Show(cell(f, 1, 1));
    EXPECT_TRUE(Near(cell(f, 1, 0), {90 / 255.0f, 45 / 255.0f, 0, 1}, 4)) << Show(cell(f, 1, 0));
    EXPECT_TRUE(Near(cell(f, 0, 7), {90 / 255.0f, 45 / 255.0f, 0, 1}, 4)) << Show(cell(f, 0, 7));
    // Stripes run across u only.
    quad->OwnMaterial().texture = "stripes";
    Frame striped = Render();
    EXPECT_TRUE(Near(cell(striped, 0, 3), {1, 0.5f, 0, 1})) << Show(cell(striped, 0, 3));
    EXPECT_TRUE(Near(cell(striped, 1, 3), {90 / 255.0f, 45 / 255.0f, 0, 1}, 4)) << Show(cell(striped, 1, 3));
    EXPECT_TRUE(Near(cell(striped, 1, 6), {90 / 255.0f, 45 / 255.0f, 0, 1}, 4)) << Show(cell(striped, 1, 6));
    // A picture: its inside takes the colour, its outside is cut away from an opaque mesh.
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 3}, {0, 0, 1, 1}, {20, 20, 1});
    quad->OwnMaterial().texture = "circle";
    Frame circle = Render();
    EXPECT_TRUE(Near(circle.At(cx, cy), {1, 0.5f, 0, 1})) << Show(circle.At(cx, cy));
    EXPECT_TRUE(Near(circle.At(cx + 120, cy + 120), {0, 0, 1, 1})) << Show(circle.At(cx + 120, cy + 120));
    // No texture: the plain colour all over.
    quad->OwnMaterial().texture.clear();
    Frame plain = Render();
    EXPECT_TRUE(Near(cell(plain, 1, 0), {1, 0.5f, 0, 1})) << Show(cell(plain, 1, 0));
    EXPECT_TRUE(Near(plain.At(cx + 120, cy + 120), {1, 0.5f, 0, 1}));
}

// ---------------------------------------------------------------------------------------------
// Sprites, 3D text and particles in the world

int CountNear(const Frame& f, Rgba want, int tolerance = 12, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
              int y1 = 1 << 20) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(f.image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(f.image.width, x1); ++x)
            n += Near(f.At(x, y), want, tolerance);
    return n;
}

// Columns [first, last] holding pixels near `want`; {-1, -1} when none do.
std::pair<int, int> ColumnsNear(const Frame& f, Rgba want, int tolerance = 40) {
    std::pair<int, int> r{-1, -1};
    for (int x = 0; x < f.image.width; ++x)
        for (int y = 0; y < f.image.height; ++y)
            if (Near(f.At(x, y), want, tolerance)) {
                if (r.first < 0) r.first = x;
                r.second = x;
                break;
            }
    return r;
}

class RendererWorldTest : public RendererMeshTest {
  protected:
    // At the default camera's distance of 10 units, one world unit is about 70 pixels.
    eng::SpriteRenderer* MakeSprite(const char* picture, eng::Vec3 at, Rgba color, float size) {
        eng::GameObject* o = scene().CreateObject("Sprite");
        o->SetPosition(at);
        o->SetLocalScale({size, size, 1});
        auto* s = o->AddComponent<eng::SpriteRenderer>();
        s->sprite = picture;
        s->color = color;
        return s;
    }
    eng::TextMesh* MakeWords(const char* text, eng::Vec3 at, Rgba color, float characterSize) {
        eng::GameObject* o = scene().CreateObject("Words");
        o->SetPosition(at);
        auto* t = o->AddComponent<eng::TextMesh>();
        t->text = text;
        t->color = color;
        t->fontSize = 10;
        t->characterSize = characterSize;
        return t;
    }
};

TEST_F(RendererWorldTest, SpriteShowsItsPictureInItsColourAndDepthTestsAgainstMeshes) {
    Unlit();
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 3}, {0, 0, 1, 1}, {20, 20, 1});  // a wall behind
    MakeSprite("circle", {0, 0, 0}, {1, 0, 0, 1}, 4);
    Frame f = Render();
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(Near(Centre(f), {1, 0, 0, 1})) << Show(Centre(f));
    // Inside the quad's square but outside the circle: the wall shows through.
    EXPECT_TRUE(Near(f.At(cx + 120, cy + 120), {0, 0, 1, 1})) << Show(f.At(cx + 120, cy + 120));
    // The circle is 4 units across: about 280 pixels at this distance, with a smooth rim.
    std::pair<int, int> cols = ColumnsNear(f, {1, 0, 0, 1});
    EXPECT_NEAR(cols.second - cols.first, 280, 12) << cols.first << ".." << cols.second;
    // Its rim is smoothed over about a pixel: red and blue mixed all round (the circle is some
    // 880 pixels round), but no wider band of them.
    int rim = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Px p = f.At(x, y);
            rim += p.r > 30 && p.r < 225 && std::abs(p.r + p.b - 255) <= 3;
        }
    EXPECT_GT(rim, 400);
    EXPECT_LT(rim, 2000);

    // A nearer opaque box hides the sprite's left half whatever order they are made in.
    MakeMesh(eng::PrimitiveMesh::Box, {-2, 0, -2}, {0, 1, 0, 1}, {4, 8, 1});
    Frame hidden = Render();
    EXPECT_TRUE(Near(hidden.At(cx - 60, cy), {0, 1, 0, 1})) << Show(hidden.At(cx - 60, cy));
    EXPECT_TRUE(Near(hidden.At(cx + 60, cy), {1, 0, 0, 1})) << Show(hidden.At(cx + 60, cy));
}

TEST_F(RendererWorldTest, SpritesBlendAndSortFarToNear) {
    Unlit();
    // Made near first: drawn in scene order the far one would cover it.
    MakeSprite("rect", {0, 0, -1}, {1, 0, 0, 0.5f}, 3);
    MakeSprite("rect", {0, 0, 1}, {0, 1, 0, 0.5f}, 3);
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 4}, {0, 0, 1, 1}, {8, 8, 1});
    Px p = Centre(Render());
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_NEAR(p.g, 64, 3);
    EXPECT_NEAR(p.b, 64, 3);
    // At one depth the higher sorting order is on top.
    scene().Destroy(scene().FindObjectsOfType<eng::SpriteRenderer>()[1]->gameObject());
    scene().FlushDestroyed();
    eng::SpriteRenderer* under = MakeSprite("rect", {0, 0, -1}, {0, 1, 0, 1}, 3);
    under->sortingOrder = 5;
    scene().FindObjectsOfType<eng::SpriteRenderer>()[0]->sortingOrder = 9;
    EXPECT_TRUE(Near(Centre(Render()), {0.5f, 0.5f, 0, 1})) << Show(Centre(Render()));
}

TEST_F(RendererWorldTest, CameraFacingSpriteShowsEdgeOnWhereAFlatOneVanishes) {
    Unlit();
    eng::SpriteRenderer* s = MakeSprite("rect", {0, 0, 0}, {1, 1, 0, 1}, 3);
    s->gameObject()->SetEulerAngles({0, 90, 0});  // edge on to the camera
    Frame flat = Render();
    EXPECT_LT(CountNear(flat, {1, 1, 0, 1}), 300);
    s->faceCamera = true;
    Frame facing = Render();
    EXPECT_TRUE(Near(Centre(facing), {1, 1, 0, 1})) << Show(Centre(facing));
    EXPECT_GT(CountNear(facing, {1, 1, 0, 1}), 190 * 190);
}

// A sprite named after a painted picture shows it in the world, times the sprite's colour: the
// padlock's body in the colour with its dark keyhole, and the wall round its shackle.
TEST_F(RendererWorldTest, SpriteOfAPaintedPictureShowsThePicture) {
    AddIconArt(scene().texturePainters());
    Unlit();
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 3}, {0, 0, 1, 1}, {20, 20, 1});  // a blue wall behind
    MakeSprite("padlock", {0, 0, 0}, {1, 1, 0, 1}, 4);                        // about 280 pixels: R about 140
    Frame f = Render();
    const int cx = kWidth / 2, cy = kHeight / 2;
    auto at = [&](float x, float y) {
        return f.At(cx + static_cast<int>(x * 140), cy + static_cast<int>(y * 140));
    };
    struct Probe {
        float x, y;
        Rgba expect;
        const char* what;
    };
    const Probe probes[] = {
        {0.4f, -0.3f, {1, 1, 0, 1}, "the body"},          {0, -0.22f, {0.25f, 0.25f, 0, 1}, "the keyhole"},
        {0, 0.6f, {1, 1, 0, 1}, "the shackle's top"},     {0, 0.35f, {0, 0, 1, 1}, "inside the shackle"},
        {0.8f, 0.8f, {0, 0, 1, 1}, "beside the shackle"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(at(p.x, p.y), p.expect)) << p.what << " " << Show(at(p.x, p.y));
    // A fill cut keeps the left half.
    eng::SpriteRenderer* s = scene().FindObjectOfType<eng::SpriteRenderer>();
    s->material = std::make_shared<eng::Material>();
    s->material->SetFloat("_CutoffX", 0.5f);
    Frame cut = Render();
    EXPECT_TRUE(Near(cut.At(cx - 56, cy - 42), {1, 1, 0, 1})) << Show(cut.At(cx - 56, cy - 42));
    EXPECT_TRUE(Near(cut.At(cx + 56, cy - 42), {0, 0, 1, 1})) << Show(cut.At(cx + 56, cy - 42));
}

TEST_F(RendererWorldTest, TextMeshInksAroundItsObjectSizedByFontAndCharacterSize) {
    Unlit();
    const Rgba white{1, 1, 1, 1};
    eng::TextMesh* t = MakeWords("HH", {0, 0, 0}, white, 0.1f);  // a 1-unit em
    Frame small = Render();
    std::pair<int, int> a = ColumnsNear(small, white);
    ASSERT_GE(a.first, 0) << "no ink";
    // Centred on the object.
    EXPECT_NEAR((a.first + a.second) / 2.0, kWidth / 2.0, 4);
    t->characterSize = 0.2f;
    std::pair<int, int> b = ColumnsNear(Render(), white);
    double ratio = double(b.second - b.first) / double(a.second - a.first);
    EXPECT_NEAR(ratio, 2.0, 0.12);
    // Two H's of a 1-unit em are about one and a half units wide: at 70 pixels a unit, a hundred.
    EXPECT_GT(a.second - a.first, 70);
    EXPECT_LT(a.second - a.first, 140);
    // A nearer opaque mesh hides it.
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, -2}, {0, 0, 0, 1}, {20, 20, 1});
    EXPECT_EQ(CountNear(Render(), white, 60), 0);
}

TEST_F(RendererWorldTest, ParticleBurstShowsItsColour) {
    Unlit();
    scene().FindObjectOfType<eng::Camera>()->backgroundColor = {0, 0, 0, 1};
    eng::GameObject* o = scene().CreateObject("Sparks");
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->burstCount = 12;
    ps->emissionRate = 0;
    ps->startSpeed = 15;
    ps->spreadAngle = 180;
    ps->startSize = 1.5f;
    ps->endSize = 1.5f;
    ps->startColor = ps->endColor = {1, 0.5f, 0, 1};
    ps->gravity = {0, 0, 0};
    ps->additive = false;
    EXPECT_EQ(CountNear(Render(), {1, 0.5f, 0, 1}), 0);
    ps->Play();
    Frames(6);
    Frame f = Render();
    EXPECT_GT(CountNear(f, {1, 0.5f, 0, 1}, 6), 50);
    // Soft spots: around them the colour fades out through darker shades of itself.
    int fading = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Px p = f.At(x, y);
            fading += p.r > 20 && p.r < 200 && p.b < 5 && std::abs(p.g * 2 - p.r) <= 4;
        }
    EXPECT_GT(fading, 200);
    // Added to what is behind: over a blue wall they turn it towards white, never darker.
    ps->additive = true;
    MakeMesh(eng::PrimitiveMesh::Box, {0, 0, 5}, {0, 0, 1, 1}, {40, 40, 1});
    Frame over = Render();
    int brightened = 0, darkened = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Px p = over.At(x, y);
            brightened += p.b >= 253 && p.r > 200 && p.g > 100;
            darkened += p.b < 250;
        }
    EXPECT_GT(brightened, 50);
    EXPECT_EQ(darkened, 0);
    // Cleared, nothing is left.
    ps->Clear();
    EXPECT_EQ(CountNear(Render(), {1, 0.5f, 0, 1}, 30), 0);
}

// ---------------------------------------------------------------------------------------------
// Image effects on the camera

class RendererEffectsTest : public RendererMeshTest {
  protected:
    void SetUp() override {
        RendererMeshTest::SetUp();
        Unlit();
        camera_ = scene().FindObjectOfType<eng::Camera>();
        camera_->backgroundColor = {0, 0, 0, 1};
        // A white wall filling the view's left half: a hard vertical edge down the middle.
        MakeMesh(eng::PrimitiveMesh::Box, {-10, 0, 0}, {1, 1, 1, 1}, {20, 40, 1});
    }
    // Pixels along the middle row whose red is neither the wall's nor the background's.
    static int Intermediate(const Frame& f, int y) {
        int n = 0;
        for (int x = 0; x < f.image.width; ++x) n += f.At(x, y).r > 12 && f.At(x, y).r < 243;
        return n;
    }
    eng::Camera* camera_ = nullptr;
};

TEST_F(RendererEffectsTest, BlurSoftensAHardEdgeAndWidensWithItsRadius) {
    const int y = kHeight / 2;
    Frame sharp = Render();
    EXPECT_LE(Intermediate(sharp, y), 1);
    auto* blur = camera_->gameObject()->AddComponent<eng::BlurEffect>();
    blur->radius = 30;  // 10 pixels at this size
    Frame soft = Render();
    int narrow = Intermediate(soft, y);
    EXPECT_GE(narrow, 8);
    // The ramp goes one way, bright to dark, and meets the edge in the middle.
    Px mid = soft.At(kWidth / 2, y);
    EXPECT_GT(mid.r, 60);
    EXPECT_LT(mid.r, 195);
    for (int x = kWidth / 2 - 12; x < kWidth / 2 + 12; ++x) EXPECT_GE(soft.At(x, y).r, soft.At(x + 1, y).r);
    // Well away from the edge nothing changes: a blur keeps flat colour flat.
    EXPECT_TRUE(Near(soft.At(20, y), {1, 1, 1, 1})) << Show(soft.At(20, y));
    EXPECT_TRUE(Near(soft.At(kWidth - 20, y), {0, 0, 0, 1})) << Show(soft.At(kWidth - 20, y));
    blur->radius = 120;
    EXPECT_GT(Intermediate(Render(), y), narrow * 2);
    blur->SetEnabled(false);
    EXPECT_LE(Intermediate(Render(), y), 1);
}

TEST_F(RendererEffectsTest, PassesOverTheViewOnlyForEffectsThatShow) {
    const int64_t view = static_cast<int64_t>(kWidth) * kHeight;
    struct Case {
        const char* name;
        bool blurOn;
        float radius;
        bool adjustOn;
        float saturation;
        int passes;  // over the whole view: the blur's two and the copy to the screen
        bool blurred;
    };
    const Case cases[] = {
        {"neither", false, 30, false, 0, 0, false},
        {"blur of no radius", true, 0, false, 1, 0, false},
        {"colour grading at rest", false, 30, true, 1, 0, false},
        {"blur", true, 30, false, 1, 3, true},
        {"colour grading", false, 30, true, 0, 1, false},
        {"both", true, 30, true, 0, 3, true},
    };
    const Frame sharp = Render();  // before the effects are added
    auto* blur = camera_->gameObject()->AddComponent<eng::BlurEffect>();
    auto* adjust = camera_->gameObject()->AddComponent<eng::ColorAdjustEffect>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blur->SetEnabled(c.blurOn);
        blur->radius = c.radius;
        adjust->SetEnabled(c.adjustOn);
        adjust->saturation = c.saturation;
        const Frame f = Render();
        const eng::RenderStats stats = renderer_->LastFrameStats();
        EXPECT_EQ(stats.fullViewPasses, c.passes);
        EXPECT_EQ(Intermediate(f, kHeight / 2) > 4, c.blurred);
        if (c.passes == 0) {
            EXPECT_TRUE(f.image.rgba == sharp.image.rgba);
        }
        if (c.blurred) {
            // The blur's two passes run on a quarter of the view's pixels each: with the wall (at
            // most the view) and the copy to the screen that is two and a half views, where
            // passes at full size would make four.
            EXPECT_LT(stats.pixelsDrawn, 3 * view);
        }
    }
}

TEST_F(RendererEffectsTest, ARenderScaleDrawsTheViewSmallerAndTheCanvasAtFullSize) {
    eng::GameObject* canvas = MakeCanvas();
    // A red bar across the middle, from x = 1/4 to 3/4 of the width, over the wall's edge.
    MakeImage(canvas, {281, 1100}, {562, 240}, {1, 0, 0, 1}, "rect");
    const Frame sharp = Render();
    const int y = (1100 + 120) / 3;
    auto close = [](Px a, Px b) {
        return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
    };
    auto differing = [&](const Frame& a, const Frame& b) {
        int n = 0;
        for (int yy = 0; yy < kHeight; ++yy)
            for (int x = 0; x < kWidth; ++x) n += !close(a.At(x, yy), b.At(x, yy));
        return n;
    };
    for (float scale : {0.5f, 0.75f}) {
        SCOPED_TRACE(scale);
        renderer_->SetRenderScale(scale);
        const Frame f = Render();
        // One pass stretches the view over the screen.
        EXPECT_EQ(renderer_->LastFrameStats().fullViewPasses, 1);
        // The view is the same picture, its edge a pixel or two softer.
        EXPECT_LE(Intermediate(f, kHeight / 4), 3);
        EXPECT_GT(differing(f, sharp), 0);
        EXPECT_LT(differing(f, sharp), kHeight * 3);
        // The bar is drawn at the screen's pixels: its ends are as hard as before.
        for (int x : {kWidth / 4 + 1, kWidth * 3 / 4 - 2}) EXPECT_TRUE(Near(f.At(x, y), {1, 0, 0, 1})) << x;
        for (int x : {kWidth / 4 - 2, kWidth * 3 / 4 + 1})
            EXPECT_TRUE(close(f.At(x, y), sharp.At(x, y))) << x << " " << Show(f.At(x, y));
    }
    renderer_->SetRenderScale(1);
    EXPECT_TRUE(Render().image.rgba == sharp.image.rgba);
    EXPECT_EQ(renderer_->LastFrameStats().fullViewPasses, 0);
}

TEST_F(RendererEffectsTest, ColourAdjustGreysBrightensAndTints) {
    MakeMesh(eng::PrimitiveMesh::Box, {1.3f, 3, -1}, {1, 0, 0, 1}, {1.2f, 1.2f, 1});
    MakeMesh(eng::PrimitiveMesh::Box, {1.3f, -3, -1}, {0, 0.5f, 1, 1}, {1.2f, 1.2f, 1});
    Frame before = Render();
    auto* adjust = camera_->gameObject()->AddComponent<eng::ColorAdjustEffect>();
    adjust->saturation = 0;
    Frame grey = Render();
    int coloured = 0;
    for (int yy = 0; yy < kHeight; yy += 3)
        for (int x = 0; x < kWidth; x += 3) {
            Px p = grey.At(x, yy);
            coloured += std::abs(p.r - p.g) > 2 || std::abs(p.g - p.b) > 2;
        }
    EXPECT_EQ(coloured, 0);
    // Greys of the colours' own luminance: the red box goes dark, the white wall stays white.
    auto where = [](eng::Vec3 w) {  // the centre of a box at w, 10 units from the camera
        return std::pair<int, int>{kWidth / 2 + static_cast<int>(w.x * 70.3f * 10 / (10 + w.z)),
                                   kHeight / 2 + static_cast<int>(w.y * 70.3f * 10 / (10 + w.z))};
    };
    auto [rx, ry] = where({1.3f, 3, -1});
    EXPECT_TRUE(Near(before.At(rx, ry), {1, 0, 0, 1})) << Show(before.At(rx, ry));
    EXPECT_NEAR(grey.At(rx, ry).r, 54, 3);
    auto [bx, by] = where({1.3f, -3, -1});
    EXPECT_NEAR(grey.At(bx, by).r, std::lround((0.7152 * 0.5 + 0.0722) * 255), 3);
    EXPECT_TRUE(Near(grey.At(20, kHeight / 2), {1, 1, 1, 1}));

    adjust->saturation = 1;
    adjust->brightness = 0.5f;
    adjust->tint = {1, 0.5f, 1, 1};
    Frame dim = Render();
    EXPECT_NEAR(dim.At(20, kHeight / 2).r, 128, 3);
    EXPECT_NEAR(dim.At(20, kHeight / 2).g, 64, 3);
    adjust->brightness = 1;
    adjust->tint = {1, 1, 1, 1};
    adjust->contrast = 0;  // everything mid grey
    EXPECT_TRUE(Near(Render().At(kWidth - 20, kHeight / 2), {0.5f, 0.5f, 0.5f, 1}, 3));
}

TEST_F(RendererEffectsTest, CanvasStaysSharpAndUnadjustedOnTopOfTheEffects) {
    auto* blur = camera_->gameObject()->AddComponent<eng::BlurEffect>();
    blur->radius = 60;
    camera_->gameObject()->AddComponent<eng::ColorAdjustEffect>()->saturation = 0;
    eng::GameObject* canvas = MakeCanvas();
    // A red bar across the middle, from x = 1/4 to 3/4 of the width.
    MakeImage(canvas, {281, 1100}, {562, 240}, {1, 0, 0, 1}, "rect");
    Frame f = Render();
    const int y = (1100 + 120) / 3;
    EXPECT_TRUE(Near(f.At(kWidth / 2, y), {1, 0, 0, 1})) << Show(f.At(kWidth / 2, y));
    // Its ends are hard: red straight next to what the blurred view shows.
    int soft = 0;
    for (int x = kWidth / 4 - 3; x < kWidth * 3 / 4 + 3; ++x) {
        Px p = f.At(x, y);
        bool red = Near(p, {1, 0, 0, 1});
        bool grey = std::abs(p.r - p.g) <= 2 && std::abs(p.g - p.b) <= 2;
        soft += !red && !grey;
    }
    EXPECT_EQ(soft, 0);
    // Below it the view is still blurred.
    EXPECT_GE(Intermediate(f, kHeight / 4), 8);
    // And letterbox bars stay black outside the view at another shape of window.
    Frame wide = Render(kWidth * 2, kHeight);
    EXPECT_TRUE(Near(wide.At(5, kHeight / 2), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(wide.At(kWidth * 2 - 5, kHeight / 2), {0, 0, 0, 1}));
    EXPECT_GE(Intermediate(wide, kHeight / 4), 8);
}

// ---------------------------------------------------------------------------------------------
// The start-up scene and screenshots

TEST_F(RendererTest, StartupSceneAndItsOpenDebugMenu) {
    using L = scene::DebugMenuLayout;
    scene::BuildStartupScene(engine(), {true});
    engine().RunStarts();
    Frames(5);
    Frame closed = Render();
    auto at = [](const Frame& f, float cx, float cy) {
        return f.At(static_cast<int>(cx * kScale), static_cast<int>(cy * kScale));
    };
    // The menu button: a dark face with a light gear, at the right edge where the layout says.
    eng::GameObject* menuButton = scene().Find("Backdoor Menu Button");
    ASSERT_NE(menuButton, nullptr);
    const float bx = 562.5f + menuButton->GetComponent<eng::RectTransform>()->anchoredPosition().x;
    const float by = 1218 + L::kMenuButtonY;
    Px face = at(closed, bx - 50, by - 50);
    EXPECT_LT(face.Luma(), 70) << Show(face);
    EXPECT_GT(at(closed, bx + 18, by).Luma(), 200) << "the gear";

    // Open, the first page button (600 × 50) shows white with its black title where it was not
    // before.
    menuButton->GetComponent<eng::Button>()->Click();
    Frames(30);
    Frame open = Render();
    eng::Rect r = scene().Find("[ Game Handler ] Button")->GetComponent<eng::RectTransform>()->CanvasRect();
    const float pageX = r.x + r.w / 2, pageY = r.y + r.h / 2;
    EXPECT_LT(at(closed, pageX - 250, pageY).Luma(), 240);
    EXPECT_GT(at(open, pageX - 250, pageY).Luma(), 245);
    int x0 = static_cast<int>((pageX - 300) * kScale), y0 = static_cast<int>((pageY - 25) * kScale);
    EXPECT_GT(open.CountDark(x0, y0, x0 + 200, y0 + 16), 20) << "the page's title";
}

TEST_F(RendererTest, ScreenshotRoundTripsThroughPng) {
    MakeCamera(kBackground);
    MakeImage(MakeCanvas(), {0, 2136}, {300, 300}, {1, 0, 0, 1}, "rect");  // top-left corner
    Frame f = Render();
    EXPECT_TRUE(Near(f.At(10, kHeight - 10), {1, 0, 0, 1})) << "rows run top down";
    test::TempFolder folder;
    auto path = folder.path() / "shots" / "frame.png";
    ASSERT_EQ(eng::WritePng(path, f.image), "");
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_TRUE(std::equal(f.image.rgba.begin(), f.image.rgba.end(), data));
    stbi_image_free(data);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    eng::FrameImage bad{4, 4, std::vector<uint8_t>(10)};
    EXPECT_NE(eng::WritePng(folder.path() / "bad.png", bad), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "bad.png"));
    EXPECT_NE(eng::WritePng(path / "x.png", f.image), "") << "a file is not a folder";
}

}  // namespace

namespace {
TEST_F(RendererWorldTest, ASpritesCutOffKeepsItsLeftPart) {
    Unlit();
    struct Case {
        float cutoff;
        int width;  // pixels of red, about 70 a unit at this distance
    };
    // A bar 4 units wide: the fraction keeps that much of it from its left edge; none is drawn
    // at 0 or below, or for a fraction that is not a number.
    for (Case c : {Case{1, 280}, Case{0.5f, 140}, Case{0.25f, 70}, Case{2, 280}, Case{0, -1},
                   Case{std::nanf(""), -1}}) {
        SCOPED_TRACE(c.cutoff);
        for (auto* s : scene().FindObjectsOfType<eng::SpriteRenderer>()) scene().Destroy(s->gameObject());
        scene().FlushDestroyed();
        eng::SpriteRenderer* bar = MakeSprite("rect", {0, 0, 0}, {1, 0, 0, 1}, 4);
        bar->material = std::make_shared<eng::Material>();
        bar->material->SetFloat("_CutoffX", c.cutoff);
        const std::pair<int, int> cols = ColumnsNear(Render(), {1, 0, 0, 1});
        if (c.width < 0) {
            EXPECT_EQ(cols.first, -1);
            continue;
        }
        EXPECT_NEAR(cols.second - cols.first, c.width, 6);
        EXPECT_NEAR(cols.first, kWidth / 2 - 140, 6);  // the left edge stays
    }
}
}  // namespace
