// The GL renderer when its context goes away, as a browser's WebGL context does: an abandoned
// renderer makes no GL call, not even to delete what it made, and a renderer built afresh on
// another context draws the same picture as the first one did.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "desktop/GlContext.h"
#include "engine/Render.h"
#include "engine/Renderer.h"
#include "gles/GlRenderer.h"
#include "scene/StartupScene.h"

namespace {

constexpr int kWidth = 375, kHeight = 812;  // the canvas at a third of its size

// How many GL objects of each kind the current context holds, among the first names it hands out.
struct LiveObjects {
    std::array<int, 6> counts{};  // textures, buffers, vertex arrays, framebuffers, renderbuffers, programs
    bool operator==(const LiveObjects&) const = default;
    int Total() const { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4] + counts[5]; }
    std::string Show() const {
        std::string s;
        for (int c : counts) s += std::to_string(c) + " ";
        return s;
    }
};

LiveObjects CountLiveObjects() {
    LiveObjects live;
    for (GLuint name = 1; name <= 1024; ++name) {
        live.counts[0] += glIsTexture(name) == GL_TRUE;
        live.counts[1] += glIsBuffer(name) == GL_TRUE;
        live.counts[2] += glIsVertexArray(name) == GL_TRUE;
        live.counts[3] += glIsFramebuffer(name) == GL_TRUE;
        live.counts[4] += glIsRenderbuffer(name) == GL_TRUE;
        live.counts[5] += glIsProgram(name) == GL_TRUE;
    }
    return live;
}

class RendererContextLossTest : public test::EngineTest {
  protected:
    // The home screen with its menu open, behind a blur: programs, meshes, textures, glyphs and
    // the effects' framebuffers all in use.
    void SetUp() override {
        scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        Frames(5);
        auto* camera = scene().FindObjectOfType<eng::Camera>();
        ASSERT_NE(camera, nullptr);
        eng::GameObject* camObj = camera->gameObject();
        auto* blur = camObj->GetComponent<eng::BlurEffect>();
        if (!blur) blur = camObj->AddComponent<eng::BlurEffect>();
        blur->SetEnabled(true);
        blur->radius = 20;
    }

    static std::unique_ptr<eng::GlContext> MakeContext() {
        auto made = eng::GlContext::CreateOffscreen(kWidth, kHeight);
        EXPECT_TRUE(made.context) << "no offscreen OpenGL ES 3 context (install libegl-mesa0 and "
                                     "libgl1-mesa-dri): "
                                  << made.error;
        return std::move(made.context);
    }
    static std::unique_ptr<eng::Renderer> MakeRenderer() {
        std::string error;
        auto r = eng::CreateGlRenderer(&error);
        EXPECT_TRUE(r) << error;
        return r;
    }
    eng::FrameImage Draw(eng::Renderer& r) {
        r.Render(scene(), kWidth, kHeight);
        eng::FrameImage image = r.ReadPixels(kWidth, kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return image;
    }
};

TEST_F(RendererContextLossTest, AnAbandonedRendererLeavesTheContextAlone) {
    struct Case {
        const char* name;
        bool abandon;
    };
    for (const Case& c : {Case{"destroyed as usual", false}, Case{"abandoned", true}}) {
        SCOPED_TRACE(c.name);
        auto gl = MakeContext();
        ASSERT_TRUE(gl);
        const LiveObjects before = CountLiveObjects();
        auto renderer = MakeRenderer();
        ASSERT_TRUE(renderer);
        Draw(*renderer);
        const LiveObjects made = CountLiveObjects();
        ASSERT_GT(made.Total(), before.Total() + 10) << made.Show();
        ASSERT_GT(made.counts[3], before.counts[3]) << "the blur's framebuffers";

        if (c.abandon) {
            eng::AbandonGlContext(*renderer);
            // Drawing and reading back make no GL call: what the framebuffer holds stays.
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer->Render(scene(), kWidth, kHeight);
            EXPECT_TRUE(renderer->ReadPixels(kWidth, kHeight).rgba.empty());
            unsigned char px[4] = {};
            glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            EXPECT_EQ(px[0], 255);
            EXPECT_EQ(px[1], 0);
            EXPECT_EQ(px[2], 255);
        }
        renderer.reset();
        glUseProgram(0);  // a program still in use would outlive its deletion
        const LiveObjects left = CountLiveObjects();
        if (c.abandon)
            EXPECT_EQ(left, made) << left.Show() << "against " << made.Show();
        else
            EXPECT_EQ(left, before) << left.Show() << "against " << before.Show();
    }
}

// As in the browser: the first renderer loses its context, a new one is built on the context that
// follows, and the old one is destroyed only then, while the new context is current and the new
// renderer's names are the same small numbers the old one had.
TEST_F(RendererContextLossTest, ARendererBuiltOnTheNextContextDrawsTheSamePicture) {
    auto first = MakeContext();
    ASSERT_TRUE(first);
    auto lost = MakeRenderer();
    ASSERT_TRUE(lost);
    const eng::FrameImage before = Draw(*lost);
    const eng::RenderResources held = lost->HeldResources();
    ASSERT_GT(held.textures + held.meshes + held.layouts, 0);
    eng::AbandonGlContext(*lost);
    first.reset();

    auto next = MakeContext();
    ASSERT_TRUE(next);
    auto fresh = MakeRenderer();
    ASSERT_TRUE(fresh);
    const eng::FrameImage rebuilt = Draw(*fresh);
    const LiveObjects live = CountLiveObjects();
    lost.reset();
    ASSERT_EQ(CountLiveObjects(), live) << "the old renderer deleted the new one's objects";
    const eng::FrameImage after = Draw(*fresh);

    ASSERT_EQ(rebuilt.rgba.size(), before.rgba.size());
    EXPECT_TRUE(rebuilt.rgba == before.rgba) << "the first picture on the new context";
    EXPECT_TRUE(after.rgba == before.rgba) << "once the old renderer is gone";
    const eng::RenderResources now = fresh->HeldResources();
    EXPECT_EQ(now.textures, held.textures);
    EXPECT_EQ(now.meshes, held.meshes);
    EXPECT_EQ(now.layouts, held.layouts);
}

}  // namespace
