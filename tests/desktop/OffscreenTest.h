#pragma once
// What the offscreen renderer tests share: one OpenGL ES context and renderer per test suite, a
// frame read back in the canvas's frame of reference, and pixel helpers.
//
// Set VOLTARO_TEST_PICTURES to a folder to keep a PNG of every frame a test reads, for a look.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "desktop/GlContext.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/Renderer.h"
#include "gles/GlRenderer.h"

namespace test {

using eng::Rgba;

struct Px {
    int r, g, b;
    int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

inline bool Near(Px p, Rgba want, int tolerance = 3) {
    auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return std::abs(p.r - c(want.r)) <= tolerance && std::abs(p.g - c(want.g)) <= tolerance &&
           std::abs(p.b - c(want.b)) <= tolerance;
}

inline std::string Show(Px p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// The framebuffer in the canvas's own frame of reference: x right, y up from the bottom-left.
struct Frame {
    eng::FrameImage image;
    Px At(int x, int y) const {
        size_t i = (static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.width) +
                    static_cast<size_t>(x)) *
                   4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
    // Pixels whose luma is below `threshold` inside [x0, x1) × [y0, y1).
    int CountDark(int x0, int y0, int x1, int y1, int threshold = 100) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
                n += At(x, y).Luma() < threshold;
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

class OffscreenRenderTest : public EngineTest {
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

  public:                                              // for the lambdas of case tables too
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

    static inline eng::GlContext* gl_ = nullptr;
    static inline std::string contextError_;
    static inline std::unique_ptr<eng::Renderer> renderer_;
    int pictureCount_ = 0;
};

// A plain view for art tests: the main camera ten units back at (0, 0, -10), looking along +z at
// the origin over `background`, and white ambient light with no lamp, so every surface shows its
// colour (or its texture's) as it is.
class FlatViewRenderTest : public OffscreenRenderTest {
  protected:
    explicit FlatViewRenderTest(Rgba background) : background_(background) {}
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        if (HasFatalFailure()) return;
        eng::GameObject* cam = scene().CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->SetPosition({0, 0, -10});
        camera_ = cam->AddComponent<eng::Camera>();
        camera_->backgroundColor = background_;
        settings_ = scene().CreateObject("Render Settings")->AddComponent<eng::RenderSettings>();
        settings_->ambientLight = {1, 1, 1, 1};
    }

  public:  // for the lambdas of case tables
    eng::Camera* camera_ = nullptr;
    eng::RenderSettings* settings_ = nullptr;

  private:
    Rgba background_;
};

}  // namespace test
