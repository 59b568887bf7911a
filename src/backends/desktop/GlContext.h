#pragma once
// An offscreen OpenGL ES 3.0 context through EGL, drawing into a framebuffer object of a chosen
// size: what the headless runner, the renderer tests and the benchmarks draw into when there is
// no window.
//
// Two ways in, tried in order:
//   1. Mesa's surfaceless platform (EGL_MESA_platform_surfaceless): no display server at all,
//      which is what CI and containers have;
//   2. the default EGL display with a tiny pbuffer, for drivers without the surfaceless platform.
// Either way the picture lives in our own framebuffer object, so its size is ours to choose.

#include <memory>
#include <string>

namespace eng {

class GlContext {
  public:
    struct Result {
        std::unique_ptr<GlContext> context;  // null when none could be made
        std::string error;                   // why, when context is null
    };

    // Makes a context, makes it current on this thread and binds a width × height framebuffer
    // (colour RGBA8, depth 24 / stencil 8). Never throws and never aborts: failures come back in
    // Result::error.
    static Result CreateOffscreen(int width, int height);

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Which way in worked and what draws, e.g.
    // "EGL surfaceless (Mesa), OpenGL ES 3.2 Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& Description() const { return description_; }
    // "surfaceless" or "pbuffer".
    const std::string& Platform() const { return platform_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // Re-creates the framebuffer at a new size (contents are lost); false on failure.
    bool Resize(int width, int height);
    // Makes the context current again and binds its framebuffer.
    bool MakeCurrent();
    unsigned Framebuffer() const { return fbo_; }

  private:
    GlContext() = default;
    bool CreateFramebuffer(int width, int height, std::string& error);
    void DestroyFramebuffer();

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface; only on the pbuffer path
    std::string platform_;
    std::string description_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace eng
