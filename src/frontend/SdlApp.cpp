#include "frontend/SdlApp.h"

#include <GLES3/gl3.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "desktop/DesktopServices.h"
#include "desktop/FrameCapture.h"
#include "engine/AtomicFile.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/MemoryInfo.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/Ui.h"
#include "gles/GlRenderer.h"

namespace desktop {

namespace {

constexpr double kTargetFrameSeconds = 1.0 / 60.0;
// A frame longer than this (the window dragged, the machine stalled) counts as this long, so the
// game does not leap ahead when it comes back.
constexpr double kMaxFrameSeconds = 0.1;
// While in the background the window only waits for events, waking this often to redraw.
constexpr int kBackgroundWaitMs = 100;
constexpr double kFitShare = 0.9;
constexpr int kMinWindowW = 160, kMinWindowH = 346;

bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// One way of getting a GL ES 3 context through SDL, tried in order until one works.
struct ContextAttempt {
    const char* name;
    bool forceEgl;  // X11 only: EGL instead of GLX
    bool es3;       // ask for ES 3.0; otherwise whatever the driver offers by default
};
constexpr ContextAttempt kAttempts[] = {
    {"GLX", false, true},
    {"EGL", true, true},
    {"default context", false, false},
};

std::string GlDescription() {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + ", " + str(GL_RENDERER);
}

}  // namespace

// ---- Window sizing ---------------------------------------------------------------------------

headless::WindowSize FitWindow(int usableW, int usableH) {
    const double aspect = eng::Canvas::kReferenceResolution.x / eng::Canvas::kReferenceResolution.y;
    double h = std::floor(usableH * kFitShare);
    double w = std::round(h * aspect);
    if (w > usableW * kFitShare) {
        w = std::floor(usableW * kFitShare);
        h = std::round(w / aspect);
    }
    return {std::max(kMinWindowW, static_cast<int>(w)), std::max(kMinWindowH, static_cast<int>(h))};
}

// ---- Event routing ---------------------------------------------------------------------------

eng::Vec2 SdlEventRouter::ToScreen(float windowX, float windowY, const Screen& s) {
    // SDL reports points; the drawable may hold more pixels than that (high-density displays).
    float sx = static_cast<float>(s.drawableW) / static_cast<float>(std::max(1, s.windowW));
    float sy = static_cast<float>(s.drawableH) / static_cast<float>(std::max(1, s.windowH));
    return {windowX * sx, static_cast<float>(s.drawableH) - windowY * sy};
}

bool SdlEventRouter::Handle(const SDL_Event& e, const Screen& screen, headless::Session& session) {
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            HandleWindowEvent(e.window, session);
            break;
        // SDL also turns touches into mouse events; those carry SDL_TOUCH_MOUSEID and are left to
        // the finger events below, so a touch is never seen twice.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !pointerHeld()) {
                mouseHeld_ = true;
                PointerDown(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), screen),
                            session);
            }
            break;
        case SDL_MOUSEMOTION:
            // Like a finger, the pointer only moves while it is down.
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouseHeld_)
                PointerMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), screen),
                            session);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseHeld_) {
                mouseHeld_ = false;
                PointerUp(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), screen),
                          session);
            }
            break;
        // Finger positions are fractions of the window.
        case SDL_FINGERDOWN:
            if (!pointerHeld()) {
                finger_ = e.tfinger.fingerId;
                PointerDown(ToScreen(e.tfinger.x * screen.windowW, e.tfinger.y * screen.windowH, screen),
                            session);
            }
            break;
        case SDL_FINGERMOTION:
            if (finger_ == e.tfinger.fingerId)
                PointerMove(ToScreen(e.tfinger.x * screen.windowW, e.tfinger.y * screen.windowH, screen),
                            session);
            break;
        case SDL_FINGERUP:
            if (finger_ == e.tfinger.fingerId) {
                finger_.reset();
                PointerUp(ToScreen(e.tfinger.x * screen.windowW, e.tfinger.y * screen.windowH, screen),
                          session);
            }
            break;
        // Text entry: typed text and the field's keys go to the engine's text field.
        case SDL_TEXTINPUT:
            session.engine().textEntry().Type(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    session.engine().textEntry().Press(eng::TextEntry::Key::Enter);
                    break;
                case SDLK_ESCAPE:
                    session.engine().textEntry().Press(eng::TextEntry::Key::Escape);
                    break;
                case SDLK_BACKSPACE:
                    session.engine().textEntry().Press(eng::TextEntry::Key::Backspace);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return true;
}

void SdlEventRouter::HandleWindowEvent(const SDL_WindowEvent& w, headless::Session& session) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            unfocused_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            unfocused_ = false;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimised_ = false;
            break;
        default:
            return;
    }
    UpdateBackground(session);
}

void SdlEventRouter::UpdateBackground(headless::Session& session) {
    if (!followLifecycle_) return;
    bool background = minimised_ || unfocused_;
    if (background == session.inBackground()) return;
    // A press that was under way when the window went away ends where it was, so the game never
    // waits for a release that will not come.
    if (background && pointerHeld()) {
        mouseHeld_ = false;
        finger_.reset();
        session.engine().input().QueuePointerUp(last_);
    }
    session.SetBackground(background);
}

void SdlEventRouter::PointerDown(eng::Vec2 p, headless::Session& session) {
    last_ = p;
    session.engine().input().QueuePointerDown(p);
}

void SdlEventRouter::PointerMove(eng::Vec2 p, headless::Session& session) {
    last_ = p;
    session.engine().input().QueuePointerMove(p);
}

void SdlEventRouter::PointerUp(eng::Vec2 p, headless::Session& session) {
    last_ = p;
    session.engine().input().QueuePointerUp(p);
}

// ---- The app ---------------------------------------------------------------------------------

namespace {
// A software GL driver (llvmpipe) takes and gives back buffers of tens of KiB every frame. With
// glibc's adaptive thresholds those come from fresh mappings or from the top of the heap, which is
// trimmed again at each clear: thousands of page faults a frame. Fixed thresholds keep the memory
// in the heap between frames (measured: 220,000 minor faults in 6 s of level 13 down to 20,000).
// Set before the driver loads; the environment's MALLOC_* tunables still take precedence.
void KeepDriverBuffersInTheHeap() {
#if defined(__GLIBC__)
    if (!HasEnv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 128 << 20);
    if (!HasEnv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 4 << 20);
    if (!HasEnv("MALLOC_TOP_PAD_")) mallopt(M_TOP_PAD, 16 << 20);
#endif
}
}  // namespace

SdlApp::Opened SdlApp::Open(const headless::Options& options) {
    KeepDriverBuffersInTheHeap();
    // SDL would otherwise settle for its offscreen or dummy driver, which is no window at all.
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY"))
        return {nullptr, "no display (DISPLAY and WAYLAND_DISPLAY are unset)"};
    // Only the drivers the environment names a display for: SDL would otherwise probe the rest
    // (and complain about them) before settling for a window that is not on any screen.
    if (!HasEnv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, HasEnv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    // A touch reaches us once, as a finger; the mouse never pretends to be one.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return {nullptr, std::string("no display (") + SDL_GetError() + ")"};
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driverName = driver ? driver : "?";
    if (driverName == "offscreen" || driverName == "dummy") {
        SDL_Quit();
        return {nullptr, "no display (SDL found only its " + driverName + " video driver)"};
    }

    headless::WindowSize size;
    if (options.windowSize) {
        size = *options.windowSize;
    } else {
        SDL_Rect usable{0, 0, 1280, 800};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        size = FitWindow(usable.w, usable.h);
    }

    std::string failures;
    for (const ContextAttempt& a : kAttempts) {
        if (a.forceEgl && driverName != "x11") continue;
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, a.forceEgl ? "1" : "0");
        SDL_GL_ResetAttributes();
        if (a.es3) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow(
            "Voltaro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            failures += std::string(failures.empty() ? "" : "; ") + a.name + ": " + SDL_GetError();
            continue;
        }
        SDL_GLContext gl = SDL_GL_CreateContext(window);
        if (!gl) {
            failures += std::string(failures.empty() ? "" : "; ") + a.name + ": " + SDL_GetError();
            SDL_DestroyWindow(window);
            continue;
        }
        std::unique_ptr<SdlApp> app(new SdlApp(window, gl, !options.Timed()));
        app->scale_ = eng::RenderScaleChooser(
            options.renderScaleGiven ? options.renderScale
                                     : (options.Timed() ? std::optional<float>(1.0f) : std::nullopt));
        app->description_ = driverName + ", " + a.name + ", " + GlDescription();
        if (!app->renderer_)
            return {nullptr,
                    "the renderer could not start on " + app->description_ + ": " + app->rendererError_};
        return {std::move(app), {}};
    }
    SDL_Quit();
    return {nullptr, "no OpenGL ES 3 context for the window (" + failures + ")"};
}

SdlApp::SdlApp(SDL_Window* window, SDL_GLContext gl, bool followLifecycle)
    : window_(window), gl_(gl), router_(followLifecycle) {
    SDL_SetWindowMinimumSize(window_, kMinWindowW / 2, kMinWindowH / 2);
    // Adaptive vsync first, then plain; where neither works, Pace() keeps the 60 a second.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    renderer_ = eng::CreateGlRenderer(&rendererError_);
    screen_ = CurrentScreen();
    if (const char* log = std::getenv("VOLTARO_FRAME_LOG"); log && *log) {
        // Refused, as every file the game writes, when a link or anything but a regular file is there.
        std::string error;
        const int fd = eng::OpenLogFile(log, eng::LogStart::Truncate, &error);
        frameLog_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (fd >= 0 && !frameLog_) {
            error = std::strerror(errno);
            ::close(fd);
        }
        if (!frameLog_)
            std::fprintf(stderr, "voltaro: cannot write the frame log %s: %s\n", log, error.c_str());
        logOpened_ = logSecondStart_ = SDL_GetPerformanceCounter();
    }
    if (const char* log = std::getenv("VOLTARO_FRAME_STATS"); log && *log) {
        std::string error;
        const int fd = eng::OpenLogFile(log, eng::LogStart::Truncate, &error);
        statsLog_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (fd >= 0 && !statsLog_) {
            error = std::strerror(errno);
            ::close(fd);
        }
        if (!statsLog_)
            std::fprintf(stderr, "voltaro: cannot write the frame statistics %s: %s\n", log, error.c_str());
        statsOpened_ = SDL_GetPerformanceCounter();
    }
}

SdlApp::~SdlApp() {
    if (frameLog_) std::fclose(frameLog_);
    if (statsLog_) std::fclose(statsLog_);
    // The renderer's GL objects go while their context is current, then the context, the window.
    if (gl_) SDL_GL_MakeCurrent(window_, gl_);
    renderer_.reset();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

SdlEventRouter::Screen SdlApp::CurrentScreen() const {
    SdlEventRouter::Screen s;
    SDL_GetWindowSize(window_, &s.windowW, &s.windowH);
    SDL_GL_GetDrawableSize(window_, &s.drawableW, &s.drawableH);
    s.windowW = std::max(1, s.windowW);
    s.windowH = std::max(1, s.windowH);
    s.drawableW = std::max(1, s.drawableW);
    s.drawableH = std::max(1, s.drawableH);
    return s;
}

eng::DeviceInfo SdlApp::Device() const {
    eng::DeviceInfo d;
    d.model = std::string("Voltaro Desktop (") + SDL_GetPlatform() + ")";
    d.screenWidth = screen_.drawableW;
    d.screenHeight = screen_.drawableH;
    d.deviceId = DesktopDeviceId();
    return d;
}

void SdlApp::Attach(eng::Engine& engine) {
    eng::PlatformServices services = DesktopPlatform();
    auto capture = std::make_unique<FrameCapture>();
    capture_ = capture.get();
    services.capture = std::move(capture);
    eng::InstallPlatform(engine, std::move(services));
    KeepScreenInStep(engine);
    // The engine's render step draws into the window's back buffer; Frame() presents it.
    engine.onRender = [this, &engine] { Draw(engine); };
}

void SdlApp::Detach(eng::Engine& engine) {
    engine.onRender = nullptr;
    if (capture_) capture_->Finish();
    capture_ = nullptr;
    // The sound device closes with the window, not whenever the process happens to end.
    eng::SetAudioBackend(nullptr);
}

void SdlApp::KeepScreenInStep(eng::Engine& engine) {
    screen_ = CurrentScreen();
    const eng::CanvasScaler& scaler = engine.canvasScaler();
    if (scaler.screenW != static_cast<float>(screen_.drawableW) ||
        scaler.screenH != static_cast<float>(screen_.drawableH) ||
        engine.device().screenWidth != screen_.drawableW || engine.device().screenHeight != screen_.drawableH)
        engine.SetScreenSize(screen_.drawableW, screen_.drawableH);
}

void SdlApp::Draw(eng::Engine& engine) {
    SDL_GL_MakeCurrent(window_, gl_);
    renderer_->Render(engine.scene(), screen_.drawableW, screen_.drawableH);
}

double SdlApp::TakeFrameSeconds() {
    uint64_t now = SDL_GetPerformanceCounter();
    double seconds = lastCounter_ ? static_cast<double>(now - lastCounter_) /
                                        static_cast<double>(SDL_GetPerformanceFrequency())
                                  : kTargetFrameSeconds;
    lastCounter_ = now;
    return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

void SdlApp::Pace() {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const uint64_t period = static_cast<uint64_t>(freq * kTargetFrameSeconds);
    uint64_t now = SDL_GetPerformanceCounter();
    if (nextDeadline_ == 0 || now > nextDeadline_ + period) {
        // First frame, or far behind (a slow machine, a stall): start counting again from now
        // rather than rushing frames to catch up.
        nextDeadline_ = now + period;
        return;
    }
    if (now < nextDeadline_) {
        uint32_t ms = static_cast<uint32_t>(static_cast<double>(nextDeadline_ - now) * 1000.0 / freq);
        if (ms > 0) SDL_Delay(ms);
    }
    nextDeadline_ += period;
}

bool SdlApp::Frame(headless::Session& session) {
    eng::Engine& engine = session.engine();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!router_.Handle(e, screen_, session)) return false;
    KeepScreenInStep(engine);

    if (session.inBackground()) {
        // Nothing runs while the app is away; the window still shows its last picture.
        wasInBackground_ = true;
        Draw(engine);
        SDL_GL_SwapWindow(window_);
        SDL_WaitEventTimeout(nullptr, kBackgroundWaitMs);
        return true;
    }
    if (wasInBackground_) {
        // The time spent away is not frame time.
        wasInBackground_ = false;
        lastCounter_ = 0;
        nextDeadline_ = 0;
    }
    const uint64_t frameStart = SDL_GetPerformanceCounter();
    if (renderer_) renderer_->SetRenderScale(scale_.Scale());
    engine.Frame(TakeFrameSeconds());
    if (capture_) {
        // Game code's screenshots: the back buffer still holds the frame just drawn.
        capture_->Poll();
        if (capture_->Pending())
            capture_->Deliver(renderer_->ReadPixels(screen_.drawableW, screen_.drawableH));
    }
    SDL_GL_SwapWindow(window_);
    if (frameLog_) LogFrame(frameStart);
    if (statsLog_) LogFrameStats(frameStart);
    // The frame's work up to the swap's return (the software rasteriser finishes in it); the
    // scale it chooses holds from the next frame.
    scale_.Feed(static_cast<double>(SDL_GetPerformanceCounter() - frameStart) * 1000.0 /
                static_cast<double>(SDL_GetPerformanceFrequency()));
    Pace();
    return true;
}

void SdlApp::LogFrame(uint64_t frameStart) {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    ++logFrames_;
    logBusyMs_ += static_cast<double>(now - frameStart) * 1000.0 / freq;
    if (static_cast<double>(now - logSecondStart_) < freq) return;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const eng::ProcessMemory memory = eng::ReadProcessMemory();
    const eng::RenderResources held = renderer_ ? renderer_->HeldResources() : eng::RenderResources{};
    std::fprintf(frameLog_, "%.3f %d %.3f %.1f %lld %lld %lld %d %d %d\n",
                 static_cast<double>(now - logOpened_) / freq, logFrames_, logBusyMs_,
                 static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
                 static_cast<long long>(memory.residentKiB.value_or(0)),
                 static_cast<long long>(memory.heapKiB.value_or(0)),
                 static_cast<long long>(memory.anonymousKiB.value_or(0)), held.textures, held.meshes,
                 held.layouts);
    if (std::fflush(frameLog_) != 0 || std::ferror(frameLog_)) {
        // Said once; a log with seconds missing would mislead, so it stops here.
        std::fprintf(stderr, "voltaro: cannot write the frame log: %s; it stops here\n",
                     std::strerror(errno));
        std::fclose(frameLog_);
        frameLog_ = nullptr;
    }
    logSecondStart_ = now;
    logFrames_ = 0;
    logBusyMs_ = 0;
}

void SdlApp::LogFrameStats(uint64_t frameStart) {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const eng::RenderStats r = renderer_ ? renderer_->LastFrameStats() : eng::RenderStats{};
    // seconds, work ms, draw calls, vertices, pixels drawn, view pixels, full-view passes,
    // stream uploads, their bytes, mesh uploads, render scale
    std::fprintf(
        statsLog_, "%.4f %.3f %d %lld %lld %lld %d %d %lld %d %.3f\n",
        static_cast<double>(now - statsOpened_) / freq, static_cast<double>(now - frameStart) * 1000.0 / freq,
        r.drawCalls, static_cast<long long>(r.vertices), static_cast<long long>(r.pixelsDrawn),
        static_cast<long long>(screen_.drawableW) * screen_.drawableH, r.fullViewPasses, r.streamUploads,
        static_cast<long long>(r.streamBytes), r.meshUploads, static_cast<double>(scale_.Scale()));
    if (std::ferror(statsLog_)) {
        std::fprintf(stderr, "voltaro: cannot write the frame statistics: %s; they stop here\n",
                     std::strerror(errno));
        std::fclose(statsLog_);
        statsLog_ = nullptr;
    }
}

std::string SdlApp::Screenshot(headless::Session& session, const std::filesystem::path& path) {
    // The back buffer's contents after a swap are undefined, so the picture is drawn again: the
    // scene has not changed since the last frame, so it is the same picture.
    KeepScreenInStep(session.engine());
    Draw(session.engine());
    glFinish();
    return eng::WritePng(path, renderer_->ReadPixels(screen_.drawableW, screen_.drawableH));
}

}  // namespace desktop
