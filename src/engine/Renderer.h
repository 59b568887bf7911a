#pragma once
// What a front end needs from a renderer: draw the scene into the current framebuffer, and read
// the picture back for screenshots. Backends live under backends/ (GL in backends/gles) and only they touch
// the graphics API; game code never sees this.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Scene;

// An RGBA8 picture, top row first.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// What one frame cost the renderer: draw calls, vertices drawn (by index), the pixels its
// triangles cover summed over every draw (so overdraw counts each time; a mesh counts as the
// circle its bounds cover on the screen, a quad as its own area), passes over the whole view
// (sky, image effects), meshes uploaded, vertex streams sent to the driver and their bytes,
// labels laid out afresh, and the time the renderer spent on its own work (walking the scene,
// layout, sorting, building streams; the GL calls left out).
struct RenderStats {
    int drawCalls = 0;
    int64_t vertices = 0;
    int64_t pixelsDrawn = 0;
    int fullViewPasses = 0;
    int meshUploads = 0;
    int streamUploads = 0;
    int64_t streamBytes = 0;
    int textLayouts = 0;
    double prepareMs = 0;
};

// What a renderer keeps from frame to frame, for watching a long run for growth: textures and
// meshes it has made in the driver, and labels it keeps laid out.
struct RenderResources {
    int textures = 0;
    int meshes = 0;
    int layouts = 0;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    // The numbers of the frame drawn last.
    virtual RenderStats LastFrameStats() const { return {}; }
    virtual RenderResources HeldResources() const { return {}; }
    // The 3D view drawn at `scale` of the framebuffer's pixels each way (0.25 to 1) and stretched
    // over its area; the canvases stay at the framebuffer's own pixels.
    virtual void SetRenderScale(float scale) { (void)scale; }
    // Draws the scene into the current framebuffer of width × height pixels.
    virtual void Render(Scene& scene, int width, int height) = 0;
    // The framebuffer's current contents.
    virtual FrameImage ReadPixels(int width, int height) = 0;
};

// Writes the picture as a PNG; returns an error text, empty on success.
std::string WritePng(const std::filesystem::path& path, const FrameImage& image);

}  // namespace eng
