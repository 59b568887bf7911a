/*
 * Runs a game without a window and, when pictures are wanted, draws its scene through an offscreen
 * OpenGL ES context and saves it as a PNG. The context and the renderer are made together on first
 * need by PrepareScreenshots, which Screenshot also calls, so a run without pictures makes
 * neither. Errors travel as strings, and an empty string means success.
 */
#include "platform/desktop/OffscreenFrontEnd.h"

#include <iostream>

#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "platform/desktop/GlContext.h"
#include "platform/desktop/GlRenderer.h"

namespace desktop {

OffscreenFrontEnd::OffscreenFrontEnd() = default;
OffscreenFrontEnd::~OffscreenFrontEnd() {
    // The renderer's GL objects belong to the context: they go while it is still current.
    if (gl_) gl_->MakeCurrent();
    renderer_.reset();
    gl_.reset();
}

std::string OffscreenFrontEnd::PrepareScreenshots() {
    // A set gl_ implies a working renderer_, because a failed renderer start drops the context
    // again. That makes repeated calls cheap and lets a call after a failure try afresh.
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

std::string OffscreenFrontEnd::Description() const { return gl_ ? gl_->Description() : std::string(); }

std::string OffscreenFrontEnd::Screenshot(headless::Session& session, const std::filesystem::path& path) {
    if (std::string error = PrepareScreenshots(); !error.empty()) return error;
    const eng::CanvasScaler& screen = session.engine().canvasScaler();
    int w = static_cast<int>(screen.screenW), h = static_cast<int>(screen.screenH);
    // The framebuffer follows the engine's screen size, so a picture taken after a size change
    // still matches the scene; equal sizes skip the resize.
    if ((w != gl_->width() || h != gl_->height()) && !gl_->Resize(w, h)) return "cannot size the framebuffer";
    if (!gl_->MakeCurrent()) return "cannot make the offscreen context current";
    renderer_->Render(session.engine().scene(), w, h);
    return eng::WritePng(path, renderer_->ReadPixels(w, h));
}

int RunHeadless(const headless::Program& program, const headless::Options& options,
                const headless::Script& script) {
    OffscreenFrontEnd frontEnd;
    if (headless::WantsScreenshots(options, script)) {
        // Trying this before the game starts ends the run with code 1 at once, rather than at the
        // first screenshot.
        if (std::string error = frontEnd.PrepareScreenshots(); !error.empty()) {
            std::cerr << program.name << ": cannot take screenshots: " << error << "\n";
            return 1;
        }
        // Which GL path drew the pictures matters when two machines' pictures differ.
        if (options.testMode) std::cerr << program.name << ": screenshots through " << frontEnd.Description() << "\n";
    }
    return headless::RunGame(program, options, script, frontEnd);
}

}  // namespace desktop
