#pragma once
// The headless runner's front end: the simulated clock, plus screenshots drawn by the GL renderer
// into an offscreen OpenGL ES context (EGL, surfaceless or pbuffer) at the device's screen size.
// The context is made only when a run asks for a picture, so plain runs need no GL at all.

#include <memory>
#include <string>
#include <vector>

#include "frontend/Runner.h"

namespace eng {
class GlContext;
class Renderer;
}  // namespace eng

namespace desktop {

class FrameCapture;

class OffscreenFrontEnd : public headless::SimulatedClockFrontEnd {
  public:
    OffscreenFrontEnd();
    ~OffscreenFrontEnd() override;

    // Makes the context and the renderer; an error text, empty on success.
    std::string PrepareScreenshots();
    // Which GL path draws the pictures, once prepared.
    std::string Description() const;

    std::string Screenshot(headless::Session& session, const std::filesystem::path& path) override;
    // Game code's screenshots: read back after the frame that asked, written off the main thread.
    void Attach(eng::Engine& engine) override;
    bool Frame(headless::Session& session) override;
    void Detach(eng::Engine& engine) override;

  private:
    FrameCapture* capture_ = nullptr;  // owned by the engine
    std::unique_ptr<eng::GlContext> gl_;
    std::unique_ptr<eng::Renderer> renderer_;
};

// The whole headless run: the offscreen context is prepared first when the run wants pictures
// (a failure is reported and gives status 1 before anything runs), then the game runs.
int RunHeadless(const headless::Program& program, const headless::Options& options,
                const headless::Script& script);

}  // namespace desktop
