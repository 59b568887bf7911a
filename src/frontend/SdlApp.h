#pragma once
// The desktop front end: one SDL2 window in portrait with an OpenGL ES 3 context, paced at 60
// frames a second, whose mouse and touch become the engine's pointer and whose focus and
// minimising are the app going to the background.
//
// Sections: window sizing (FitWindow), event routing (SdlEventRouter), the app (SdlApp).

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/RenderScale.h"
#include "frontend/Runner.h"

namespace eng {
class Renderer;
}

namespace desktop {

class FrameCapture;

// ---- Window sizing ---------------------------------------------------------------------------

// The window's first size for a display whose usable area is usableW × usableH: 90 % of the
// usable height with the canvas's portrait aspect, narrowed (aspect kept) when the display is too
// narrow for that.
headless::WindowSize FitWindow(int usableW, int usableH);

// ---- Event routing ---------------------------------------------------------------------------

// Turns SDL's events for the window into the engine's pointer and the app's lifecycle. Kept apart
// from the window so it can be driven with hand-made events.
class SdlEventRouter {
  public:
    // The window in SDL's units (points, origin top-left) and its drawable in pixels.
    struct Screen {
        int windowW = 1, windowH = 1;
        int drawableW = 1, drawableH = 1;
    };

    // `followWindowLifecycle`: focus and minimising send the app to the background. Timed runs
    // (a script or a length) turn it off, so where the user clicks never changes what they do.
    explicit SdlEventRouter(bool followWindowLifecycle) : followLifecycle_(followWindowLifecycle) {}

    // Returns false when the event asks the app to quit (the window closed).
    bool Handle(const SDL_Event& event, const Screen& screen, headless::Session& session);

    // A point of the window (SDL's units, origin top-left, y down) as the engine's screen point
    // (drawable pixels, origin bottom-left, y up).
    static eng::Vec2 ToScreen(float windowX, float windowY, const Screen& screen);

    bool pointerHeld() const { return mouseHeld_ || finger_.has_value(); }

  private:
    void HandleWindowEvent(const SDL_WindowEvent& w, headless::Session& session);
    void PointerDown(eng::Vec2 p, headless::Session& session);
    void PointerMove(eng::Vec2 p, headless::Session& session);
    void PointerUp(eng::Vec2 p, headless::Session& session);
    void UpdateBackground(headless::Session& session);

    bool followLifecycle_;
    bool mouseHeld_ = false;
    std::optional<SDL_FingerID> finger_;  // the one finger that drives the pointer
    eng::Vec2 last_{};
    bool minimised_ = false, unfocused_ = false;
};

// ---- The app ---------------------------------------------------------------------------------

class SdlApp : public headless::FrontEnd {
  public:
    struct Opened {
        std::unique_ptr<SdlApp> app;  // null when there is no window to be had
        std::string error;            // why not
    };
    // Opens the window and its GL context. With no display (DISPLAY and WAYLAND_DISPLAY unset,
    // or SDL finding none) it opens nothing and says why.
    static Opened Open(const headless::Options& options);

    ~SdlApp() override;
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // Which video driver and GL path the window uses, e.g. "x11, GLX, OpenGL ES 3.2 Mesa …".
    const std::string& Description() const { return description_; }

    eng::DeviceInfo Device() const override;
    void Attach(eng::Engine& engine) override;
    bool Frame(headless::Session& session) override;
    bool RealTime() const override { return true; }
    std::string Screenshot(headless::Session& session, const std::filesystem::path& path) override;
    void Detach(eng::Engine& engine) override;

  private:
    SdlApp(SDL_Window* window, SDL_GLContext gl, bool followLifecycle);
    FrameCapture* capture_ = nullptr;  // game code's screenshots; owned by the engine
    SdlEventRouter::Screen CurrentScreen() const;
    void KeepScreenInStep(eng::Engine& engine);
    double TakeFrameSeconds();
    void Pace();
    void Draw(eng::Engine& engine);

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<eng::Renderer> renderer_;
    std::string rendererError_;  // why renderer_ is null
    SdlEventRouter router_;
    std::string description_;
    SdlEventRouter::Screen screen_;
    bool vsync_ = false;
    bool wasInBackground_ = false;
    uint64_t lastCounter_ = 0;   // the previous frame's start; 0: none yet
    uint64_t nextDeadline_ = 0;  // when the next frame may start

    // With VOLTARO_FRAME_LOG set to a file, one line a second for benchmarks: seconds since the
    // window opened, frames shown in that second, the milliseconds they spent at work (the wait
    // for the next frame left out), the process's CPU milliseconds so far, and its resident KiB,
    // heap KiB in use and anonymous resident KiB (eng::ProcessMemory; 0 where unknown), and the
    // textures, meshes and laid-out labels the renderer holds.
    void LogFrame(uint64_t frameStart);
    // VOLTARO_FRAME_STATS: one line per frame shown, after its swap returned: seconds since the
    // window opened, the frame's work in ms, the renderer's counters for it and the render scale
    // it was drawn at.
    void LogFrameStats(uint64_t frameStart);
    std::FILE* frameLog_ = nullptr;
    eng::RenderScaleChooser scale_;  // the 3D view's share of the window's pixels
    std::FILE* statsLog_ = nullptr;
    uint64_t statsOpened_ = 0;
    uint64_t logOpened_ = 0, logSecondStart_ = 0;
    int logFrames_ = 0;
    double logBusyMs_ = 0;
};

}  // namespace desktop
