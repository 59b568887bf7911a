#include "frontend/OffscreenFrontEnd.h"

#include <iostream>

#include "desktop/FrameCapture.h"
#include "desktop/GlContext.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "gles/GlRenderer.h"

namespace desktop {

OffscreenFrontEnd::OffscreenFrontEnd() = default;
OffscreenFrontEnd::~OffscreenFrontEnd() {
    // The renderer's GL objects belong to the context: they go while it is still current.
    if (gl_) gl_->MakeCurrent();
    renderer_.reset();
    gl_.reset();
}

std::string OffscreenFrontEnd::PrepareScreenshots() {
    if (gl_) return {};
    eng::DeviceInfo device = Device();
    auto made = eng::GlContext::CreateOffscreen(device.screenWidth, device.screenHeight);
    if (!made.context) return "no offscreen OpenGL ES 3 context: " + made.error;
    gl_ = std::move(made.context);
    std::string error;
    renderer_ = eng::CreateGlRenderer(&error);
    if (!renderer_) {
        gl_.reset();
        return "the renderer could not start: " + error;
    }
    return {};
}

std::string OffscreenFrontEnd::Description() const {
    return gl_ ? gl_->Description() : std::string();
}

std::string OffscreenFrontEnd::Screenshot(headless::Session& session, const std::filesystem::path& path) {
    if (std::string error = PrepareScreenshots(); !error.empty()) return error;
    const eng::CanvasScaler& screen = session.engine().canvasScaler();
    int w = static_cast<int>(screen.screenW), h = static_cast<int>(screen.screenH);
    if ((w != gl_->width() || h != gl_->height()) && !gl_->Resize(w, h)) return "cannot size the framebuffer";
    if (!gl_->MakeCurrent()) return "cannot make the offscreen context current";
    renderer_->Render(session.engine().scene(), w, h);
    return eng::WritePng(path, renderer_->ReadPixels(w, h));
}

void OffscreenFrontEnd::Attach(eng::Engine& engine) {
    eng::PlatformServices services;
    auto capture = std::make_unique<FrameCapture>();
    capture_ = capture.get();
    services.capture = std::move(capture);
    eng::InstallPlatform(engine, std::move(services));
}

bool OffscreenFrontEnd::Frame(headless::Session& session) {
    // On the simulated clock a frame lasts as long as it must: the writes asked for last frame
    // are waited for (still off the main thread), so their answers land at the same frame on
    // every machine and the run repeats byte for byte.
    if (capture_) capture_->Finish();
    headless::SimulatedClockFrontEnd::Frame(session);
    if (!capture_) return true;
    if (capture_->Pending()) {
        // The frame that asked has ended: this is the picture it asked for.
        if (std::string error = PrepareScreenshots(); !error.empty()) {
            capture_->Fail(error);
        } else {
            const eng::CanvasScaler& screen = session.engine().canvasScaler();
            const int w = static_cast<int>(screen.screenW), h = static_cast<int>(screen.screenH);
            if ((w != gl_->width() || h != gl_->height()) && !gl_->Resize(w, h))
                capture_->Fail("cannot size the framebuffer");
            else if (!gl_->MakeCurrent())
                capture_->Fail("cannot make the offscreen context current");
            else {
                renderer_->Render(session.engine().scene(), w, h);
                capture_->Deliver(renderer_->ReadPixels(w, h));
            }
        }
    }
    return true;
}

void OffscreenFrontEnd::Detach(eng::Engine&) {
    if (capture_) capture_->Finish();
    capture_ = nullptr;
}

int RunHeadless(const headless::Program& program, const headless::Options& options,
                const headless::Script& script) {
    OffscreenFrontEnd frontEnd;
    if (headless::WantsScreenshots(options, script)) {
        if (std::string error = frontEnd.PrepareScreenshots(); !error.empty()) {
            std::cerr << program.name << ": cannot take screenshots: " << error << "\n";
            return 1;
        }
        // Which GL path drew the pictures matters when two machines' pictures differ.
        if (options.testMode)
            std::cerr << program.name << ": screenshots through " << frontEnd.Description() << "\n";
    }
    return headless::RunGame(program, options, script, frontEnd);
}

}  // namespace desktop
