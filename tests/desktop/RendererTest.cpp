// The GL renderer, offscreen through Mesa's software rasteriser: what lands in which pixels.
//
// Set VOLTARO_TEST_PICTURES to a folder to keep a PNG of every frame a test reads, for a look.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "platform/desktop/GlContext.h"
#include "platform/desktop/GlRenderer.h"
#include "scene/StartupScene.h"
#include "tech/BackdoorHandler.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

using eng::Rgba;

struct Px {
    int r, g, b;
    int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

bool Near(Px p, Rgba want, int tolerance = 3) {
    auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return std::abs(p.r - c(want.r)) <= tolerance && std::abs(p.g - c(want.g)) <= tolerance &&
           std::abs(p.b - c(want.b)) <= tolerance;
}

std::string Show(Px p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// The framebuffer in the canvas's own frame of reference: x right, y up from the bottom-left.
struct Frame {
    eng::FrameImage image;
    Px At(int x, int y) const {
        size_t i = (static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
    // Pixels whose luma is below `threshold` inside [x0, x1) × [y0, y1).
    int CountDark(int x0, int y0, int x1, int y1, int threshold = 100) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) n += At(x, y).Luma() < threshold;
        return n;
    }
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool Empty() const { return x1 < 0; }
    };
    Box DarkBox(int threshold = 100) const {
        Box b;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (At(x, y).Luma() < threshold) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
};

class RendererTest : public test::EngineTest {
protected:
    static void SetUpTestSuite() {
        auto made = eng::GlContext::CreateOffscreen(kWidth, kHeight);
        gl_ = made.context.release();
        contextError_ = made.error;
    }
    static void TearDownTestSuite() {
        renderer_.reset();
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        // No context is a failure, never a skip: CI has Mesa, and a silent skip would hide a
        // broken renderer.
        ASSERT_NE(gl_, nullptr) << "cannot make an offscreen OpenGL ES 3 context (install libegl-mesa0 and "
                                   "libgl1-mesa-dri): "
                                << contextError_;
        ASSERT_TRUE(gl_->MakeCurrent());
        if (!renderer_) {
            std::string error;
            renderer_ = eng::CreateGlRenderer(&error);
            ASSERT_TRUE(renderer_) << error;
        }
    }

    static constexpr int kWidth = 375, kHeight = 812;  // the canvas at a third of its size

    // Renders the scene at width × height and reads it back; GL must report no error.
    Frame Render(int width = kWidth, int height = kHeight) {
        EXPECT_TRUE(gl_->Resize(width, height));
        renderer_->Render(scene(), width, height);
        Frame f{renderer_->ReadPixels(width, height)};
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (const char* dir = std::getenv("VOLTARO_TEST_PICTURES")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->name()) + "-" + std::to_string(++pictureCount_) + ".png";
            std::replace(name.begin(), name.end(), '/', '_');
            eng::WritePng(std::filesystem::path(dir) / name, f.image);
        }
        return f;
    }

    eng::GameObject* MakeCanvas(int sortingOrder = 0) {
        eng::GameObject* c = scene().CreateObject("Canvas");
        c->AddComponent<eng::Canvas>()->sortingOrder = sortingOrder;
        c->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
        return c;
    }
    // A rectangle whose bottom-left corner sits at canvas point `at`.
    eng::GameObject* MakeRect(eng::GameObject* parent, eng::Vec2 at, eng::Vec2 size, const char* name = "Rect") {
        eng::GameObject* o = scene().CreateObject(name, parent);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(at);
        return o;
    }
    eng::Image* MakeImage(eng::GameObject* parent, eng::Vec2 at, eng::Vec2 size, Rgba color, std::string sprite) {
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
    eng::MeshRenderer* MakeMesh(eng::PrimitiveMesh kind, eng::Vec3 at, Rgba color, eng::Vec3 scale = {1, 1, 1}) {
        eng::GameObject* o = scene().CreateObject("Mesh");
        o->SetPosition(at);
        o->SetLocalScale(scale);
        o->AddComponent<eng::MeshFilter>()->primitive = kind;
        auto* r = o->AddComponent<eng::MeshRenderer>();
        r->OwnMaterial().color = color;
        return r;
    }

    static inline eng::GlContext* gl_ = nullptr;
    static inline std::string contextError_;
    static inline std::unique_ptr<eng::Renderer> renderer_;
    int pictureCount_ = 0;
};


TEST_F(RendererTest, StartupSceneRendersItsMenuButton) {
    scene::BuildStartupScene(engine(), {true});
    engine().RunStarts();
    Frames(5);
    Frame f = Render();
    // The menu button: 120 units square, centred 500 right of and 1080 above the canvas centre.
    const float s = 1.0f / 3;
    Px face = f.At(static_cast<int>((562.5f + 500 - 50) * s), static_cast<int>((1218 + 1080 - 50) * s));
    EXPECT_TRUE(Near(face, Lerp(Rgba{0.10f, 0.13f, 0.22f, 1}, Rgba{0.15f, 0.15f, 0.18f, 1}, 0.85f), 4)) << Show(face);
}

}  // namespace
