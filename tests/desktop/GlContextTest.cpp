/*
 * Draws into offscreen OpenGL ES contexts and reads the pixels back, so that size, contents and
 * lifetime are judged by what GL really holds. Each creation returns either a context or an error
 * text, and the new context is current at once, which is why the first test can draw without
 * asking for it.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "desktop/GlContext.h"

namespace {

TEST(GlContextTest, OffscreenFramebufferHasTheAskedSizeAndKeepsWhatIsDrawn) {
    auto made = eng::GlContext::CreateOffscreen(64, 32);
    ASSERT_TRUE(made.context) << "no offscreen OpenGL ES 3 context on this machine (install libegl-mesa0 and "
                                 "libgl1-mesa-dri): "
                              << made.error;
    eng::GlContext& gl = *made.context;
    EXPECT_TRUE(gl.Platform() == "surfaceless" || gl.Platform() == "pbuffer") << gl.Platform();
    EXPECT_NE(gl.Description().find("OpenGL ES 3"), std::string::npos) << gl.Description();

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);

    // Left half red, right half blue, through the scissor: a read-back of both halves shows the
    // framebuffer really holds what was drawn at the size asked for.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(32, 0, 32, 32);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    unsigned char px[4 * 64] = {};
    // One row of 64 pixels, four bytes each, crosses both halves; the last pixel starts at byte 63
    // * 4 = 252.
    glReadPixels(0, 5, 64, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[63 * 4 + 0], 0);
    EXPECT_EQ(px[63 * 4 + 2], 255);

    ASSERT_TRUE(gl.Resize(20, 40));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 40);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Row 39 lies beyond the old height of 32, so green here shows that the framebuffer itself
    // grew and not just the viewport.
    glReadPixels(19, 39, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlContextTest, TwoContextsLiveSideBySideAndABadSizeIsAnError) {
    auto a = eng::GlContext::CreateOffscreen(8, 8);
    auto b = eng::GlContext::CreateOffscreen(8, 8);
    ASSERT_TRUE(a.context && b.context) << a.error << b.error;
    b.context.reset();  // must not pull the shared display out from under the first
    // The second context was made last and so was the current one; the first must be made current
    // again before any GL call.
    ASSERT_TRUE(a.context->MakeCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[2], 255);

    // A zero width, a negative height and a width of 1048576 must each come back as an error text
    // and no context.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {1 << 20, 4}}) {
        auto bad = eng::GlContext::CreateOffscreen(w, h);
        EXPECT_FALSE(bad.context) << w << "x" << h;
        EXPECT_FALSE(bad.error.empty()) << w << "x" << h;
    }
}

}  // namespace
