#include "frontend/WebApp.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/OpenAlBackend.h"
#include "scene/Autoplay.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"

namespace web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kFrameSeconds = headless::kFrameSeconds;

// Haptics as recorded for the dump, played on the phone through the Vibration API where the
// browser has one (it ignores the call elsewhere).
// clang-format off
EM_JS(void, JsVibrate, (int ms), {
    // Before the first touch the browser refuses (and complains); nothing is lost by waiting.
    if (typeof navigator === "undefined" || !navigator.vibrate) return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

class VibratingHaptics : public eng::RecordingHaptics {
  public:
    void Play(eng::HapticType type) override {
        eng::RecordingHaptics::Play(type);
        JsVibrate(Milliseconds(type));
    }
    static int Milliseconds(eng::HapticType type) {
        switch (type) {
            case eng::HapticType::Selection:
                return 10;
            case eng::HapticType::LightImpact:
                return 15;
            case eng::HapticType::MediumImpact:
                return 25;
            case eng::HapticType::HeavyImpact:
                return 40;
            case eng::HapticType::Success:
                return 30;
            case eng::HapticType::Warning:
                return 50;
            case eng::HapticType::Failure:
                return 70;
        }
        return 20;
    }
};

WebApp* AppOf(void* user) {
    return static_cast<WebApp*>(user);
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* user) {
    WebApp* app = AppOf(user);
    if (e->button != 0 || app->pointerHeld()) return EM_FALSE;
    app->SetMouseHeld(true);
    app->PointerDown(app->screen().ToScreen(e->targetX, e->targetY));
    return EM_TRUE;
}

// Moves and releases are followed on the whole window: a drag that leaves the page still ends,
// so the pointer is never left held. The canvas fills the page from its top left, so window
// points are canvas points.
EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* user) {
    WebApp* app = AppOf(user);
    // Like a finger, the pointer only moves while it is down.
    if (!app->pointerHeld() || app->finger_) return EM_FALSE;
    app->PointerMove(app->screen().ToScreen(e->clientX, e->clientY));
    return EM_FALSE;
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* e, void* user) {
    WebApp* app = AppOf(user);
    if (e->button != 0 || !app->pointerHeld() || app->finger_) return EM_FALSE;
    app->SetMouseHeld(false);
    app->PointerUp(app->screen().ToScreen(e->clientX, e->clientY));
    return EM_FALSE;
}

// Returning true prevents the browser's default, which also stops the mouse events it would
// make up from the touch, so a tap reaches the game once.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebApp* app = AppOf(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        eng::Vec2 p = app->screen().ToScreen(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (app->pointerHeld()) continue;
            app->finger_ = t.identifier;
            app->PointerDown(p);
        } else if (app->finger_ == t.identifier) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                app->PointerMove(p);
            } else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
                app->finger_.reset();
                app->PointerCancel();
            } else {
                app->finger_.reset();
                app->PointerUp(p);
            }
        }
    }
    // A touchcancel cannot be cancelled: asking to would only earn a complaint in the console.
    return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    AppOf(user)->SetHidden(e->hidden);
    return EM_FALSE;
}

// Leaving the page (closing the tab, a reload) saves as going to the background does.
const char* OnBeforeUnload(int, const void*, void* user) {
    AppOf(user)->SetHidden(true);
    return nullptr;  // no "leave this page?" question
}

EM_BOOL OnAnimationFrame(double nowMs, void* user) {
    AppOf(user)->AnimationFrame(nowMs);
    return EM_TRUE;
}

}  // namespace

// The page's half of the run: the device it reports, the services it installs, and its frames,
// each one fixed frame of the game after the built-in player's move.
class WebApp::PageFrontEnd : public headless::FrontEnd {
  public:
    explicit PageFrontEnd(WebApp& app) : app_(app) {}

    eng::DeviceInfo Device() const override {
        eng::DeviceInfo device;
        device.model = "Voltaro Web";
        device.screenWidth = app_.screen_.pixelW;
        device.screenHeight = app_.screen_.pixelH;
        return device;
    }

    void Attach(eng::Engine& engine) override {
        engine.SetHaptics(std::make_unique<VibratingHaptics>());
        // Web Audio starts suspended; the page (voltaro.html) resumes it at the end of the first
        // touch or click, or on a key, which is when phone browsers allow sound, and suspends it
        // while the page is hidden.
        eng::SetAudioBackend(eng::CreateOpenAlBackend());
        engine.onRender = [raw = &app_] {
            if (raw->drawThisFrame_) raw->Draw();
        };
    }

    bool Frame(headless::Session& session) override {
        if (app_.autoplayer_ && !app_.autoplayer_->Done())
            app_.autoplayer_->Tick(session.engine(), session.game());
        session.engine().Frame(kFrameSeconds);
        return true;
    }

  private:
    WebApp& app_;
};

// ---- Screen mapping --------------------------------------------------------------------------

PageScreen PageScreen::For(double cssW, double cssH, double devicePixelRatio) {
    PageScreen s;
    s.cssW = std::max(1.0, cssW);
    s.cssH = std::max(1.0, cssH);
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    s.pixelW = std::max(1, static_cast<int>(std::lround(s.cssW * dpr)));
    s.pixelH = std::max(1, static_cast<int>(std::lround(s.cssH * dpr)));
    return s;
}

eng::Vec2 PageScreen::ToScreen(double x, double y) const {
    const double sx = pixelW / cssW, sy = pixelH / cssH;
    return {static_cast<float>(x * sx), static_cast<float>(pixelH - y * sy)};
}

int FramesDue(double elapsedSeconds, double& carried) {
    carried += std::clamp(elapsedSeconds, 0.0, kMaxFramesPerDraw * kFrameSeconds);
    // A hair under a frame counts as one: the browser's frame times jitter around 1/60 s.
    int frames = static_cast<int>(std::floor(carried / kFrameSeconds + 0.05));
    frames = std::clamp(frames, 0, kMaxFramesPerDraw);
    carried = std::max(0.0, carried - frames * kFrameSeconds);
    return frames;
}

// ---- The app ---------------------------------------------------------------------------------

std::unique_ptr<WebApp> WebApp::Start(const headless::Options& options, std::string* error) {
    std::unique_ptr<WebApp> app(new WebApp());
    app->options_ = options;
    app->options_.showcase.clear();  // the page has no showcases
    app->scale_ = eng::RenderScaleChooser(options.renderScaleGiven ? options.renderScale : std::nullopt);

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_TRUE;
    attrs.antialias = EM_TRUE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl <= 0) {
        *error = "this browser offers no WebGL2 for the page";
        return nullptr;
    }
    app->glContext_ = static_cast<int>(gl);
    emscripten_webgl_make_context_current(gl);
    std::string rendererError;
    app->renderer_ = eng::CreateGlRenderer(&rendererError);
    if (!app->renderer_) {
        *error = "the renderer could not start on WebGL2: " + rendererError;
        return nullptr;
    }

    // Saves first: the store reads its file as the engine is made.
    app->storage_ = std::make_unique<BrowserStorage>(kDataFolder);
    app->storage_->Restore();

    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    app->screen_ = PageScreen::For(cssW, cssH, emscripten_get_device_pixel_ratio());
    emscripten_set_canvas_element_size(kCanvas, app->screen_.pixelW, app->screen_.pixelH);

    // The run has no script or length: it goes on until the page closes. The built-in player
    // (?autoplay=N) plays on the page's frames and the game goes on after its levels.
    app->program_.name = "voltaro";
    app->program_.runsUntilClosed = true;
    app->program_.traceToConsole = false;  // the page's console has its own
    app->options_.dataDir = kDataFolder;
    app->options_.autoplay = false;
    app->options_.playedOutside = options.autoplay;
    app->options_.autoplayLevels = 1;
    app->options_.seconds.reset();
    app->options_.frames.reset();
    app->options_.scriptPath.clear();
    app->options_.dumpPath.clear();
    app->options_.screenshotPath.clear();
    app->frontEnd_ = std::make_unique<PageFrontEnd>(*app);
    app->runner_ =
        std::make_unique<headless::Runner>(app->program_, app->options_, app->script_, *app->frontEnd_);
    app->runner_->Start();
    eng::Engine& engine = app->engine();
    if (options.autoplay) {
        app->autoplayer_ = std::make_unique<scene::Autoplayer>(options.autoplayLevels);
        // The page writes its store at once (no writer thread): nothing to wait for.
        app->autoplayer_->onLevel = [raw = app.get()](const scene::AutoplayResult& r) {
            std::cout << headless::StoredAutoplayLine(raw->engine(), r, std::chrono::milliseconds(0)).text
                      << std::endl;
        };
    }
    // A store that could not be read was moved aside in memory: keep that copy in the browser too.
    app->SaveIfFlushed();
    if (engine.settings().DamagedCopy()) app->storage_->Save();

    void* user = app.get();
    emscripten_set_mousedown_callback(kCanvas, user, EM_TRUE, OnMouseDown);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, OnMouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, OnMouseUp);
    emscripten_set_touchstart_callback(kCanvas, user, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, user, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, user, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, user, EM_TRUE, OnTouch);
    emscripten_set_visibilitychange_callback(user, EM_TRUE, OnVisibility);
    emscripten_set_beforeunload_callback(user, OnBeforeUnload);
    emscripten_request_animation_frame_loop(OnAnimationFrame, user);
    return app;
}

WebApp::WebApp() = default;

WebApp::~WebApp() {
    if (runner_ && runner_->session()) engine().onRender = nullptr;
    if (glContext_ > 0) emscripten_webgl_make_context_current(glContext_);
    renderer_.reset();
    autoplayer_.reset();
    runner_.reset();
    eng::SetAudioBackend(nullptr);
}

eng::Engine& WebApp::engine() {
    return runner_->session()->engine();
}

headless::Session& WebApp::session() {
    return *runner_->session();
}

void WebApp::KeepScreenInStep() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    PageScreen now = PageScreen::For(cssW, cssH, emscripten_get_device_pixel_ratio());
    if (now.pixelW != screen_.pixelW || now.pixelH != screen_.pixelH)
        emscripten_set_canvas_element_size(kCanvas, now.pixelW, now.pixelH);
    screen_ = now;
    const eng::CanvasScaler& scaler = engine().canvasScaler();
    if (scaler.screenW != static_cast<float>(screen_.pixelW) ||
        scaler.screenH != static_cast<float>(screen_.pixelH))
        engine().SetScreenSize(screen_.pixelW, screen_.pixelH);
}

void WebApp::Draw() {
    emscripten_webgl_make_context_current(glContext_);
    renderer_->SetRenderScale(scale_.Scale());
    renderer_->Render(engine().scene(), screen_.pixelW, screen_.pixelH);
    ++framesDrawn_;
}

void WebApp::AnimationFrame(double nowMs) {
    KeepScreenInStep();
    if (session().inBackground()) {
        lastMs_ = -1;
        return;
    }
    // The first frame, and the first after the background, run one frame: time spent away is
    // not frame time.
    const double elapsed = lastMs_ < 0 ? kFrameSeconds : (nowMs - lastMs_) / 1000.0;
    if (lastMs_ >= 0) scale_.Feed(elapsed * 1000.0);
    lastMs_ = nowMs;
    const int frames = FramesDue(elapsed, carried_);
    for (int i = 0; i < frames; ++i) {
        FeedInput();
        // Only the last frame of the batch is drawn: the picture of the others would never show.
        drawThisFrame_ = i == frames - 1;
        runner_->Step();
        drawThisFrame_ = false;
        SaveIfFlushed();
    }
    if (frames == 0 && framesDrawn_ == 0) Draw();
}

void WebApp::SaveIfFlushed() {
    const int flushes = engine().settings().FlushCount();
    if (flushes == savedFlushes_) return;
    savedFlushes_ = flushes;
    storage_->Save();
}

void WebApp::SetHidden(bool hidden) {
    if (hidden == session().inBackground()) return;
    // A press under way when the page went away ends where it was, so the game never waits for a
    // release that will not come.
    if (hidden && pointerHeld()) {
        mouseHeld_ = false;
        finger_.reset();
        PointerUp(last_);
    }
    session().SetBackground(hidden);
    if (hidden) {
        // As the native runner does on leaving: the game has saved; the store is committed.
        engine().settings().Flush();
        SaveIfFlushed();
    } else {
        lastMs_ = -1;
    }
}

// The browser delivers events between animation frames, as many as come: two quick taps can
// land before one frame. The game settles a tap over the fixed frames after its release (the
// pointer is placed where it lifted and felt in the next physics step), so events go in one
// press at a time: one fixed frame takes everything up to a release, and the next press waits
// until two physics steps have run since that release. Every tap counts, in order, whatever the
// frame rate.
void WebApp::FeedInput() {
    using Kind = PendingPointer::Kind;
    eng::Input& input = engine().input();
    const long steps = std::lround(engine().time().fixedTime / eng::Time::kFixedDeltaTime);
    while (!pending_.empty()) {
        const PendingPointer e = pending_.front();
        if (e.kind == Kind::Down && releasedAtStep_ >= 0 && steps < releasedAtStep_ + 2) return;
        pending_.pop_front();
        switch (e.kind) {
            case Kind::Down:
                input.QueuePointerDown(e.at);
                break;
            case Kind::Move:
                input.QueuePointerMove(e.at);
                break;
            case Kind::Up:
            case Kind::Cancel:
                if (e.kind == Kind::Up)
                    input.QueuePointerUp(e.at);
                else
                    input.QueuePointerCancel(e.at);
                releasedAtStep_ = steps;
                return;
        }
    }
}

void WebApp::PointerDown(eng::Vec2 p) {
    last_ = p;
    pending_.push_back({PendingPointer::Kind::Down, p});
}

void WebApp::PointerMove(eng::Vec2 p) {
    last_ = p;
    pending_.push_back({PendingPointer::Kind::Move, p});
}

void WebApp::PointerUp(eng::Vec2 p) {
    last_ = p;
    pending_.push_back({PendingPointer::Kind::Up, p});
}

void WebApp::PointerCancel() {
    // Far off the screen's bottom left: over no button, base or battery, so what was lifted goes
    // back as a lift over nothing would put it.
    const eng::Vec2 nowhere{-static_cast<float>(screen_.pixelW), -static_cast<float>(screen_.pixelH)};
    last_ = nowhere;
    pending_.push_back({PendingPointer::Kind::Cancel, nowhere});
}

std::string WebApp::Dump() {
    return scene::StateDumpText(session().game());
}

}  // namespace web
