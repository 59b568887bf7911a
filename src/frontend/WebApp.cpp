#include "frontend/WebApp.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "gles/GlRenderer.h"
#include "presentation/GUIHandler.h"
#include "scene/Autoplay.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "web/WebServices.h"

namespace web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kFrameSeconds = headless::kFrameSeconds;

// clang-format off
// Tells the page's tab guard (voltaro.html) that another tab stored newer progress: the page
// shows that the game moved and offers to take it back.
EM_JS(void, JsOvertaken, (), {
    if (typeof window !== "undefined" && window.voltaroTabs && window.voltaroTabs.overtaken) window.voltaroTabs.overtaken();
});
// clang-format on

// After a restore, emscripten's tables still map our old GL names to objects of the lost context,
// and the extensions it enabled at the start are off again: drop the one, enable the other.
// clang-format off
EM_JS(void, ForgetLostGlObjects, (), {
    if (typeof GL === "undefined" || !GL.currentContext) return;
    ["buffers", "programs", "framebuffers", "renderbuffers", "textures", "shaders", "vaos", "queries",
     "samplers", "transformFeedbacks", "syncs"].forEach(function (name) {
        var table = GL[name];
        if (table) for (var i = 0; i < table.length; ++i) table[i] = null;
    });
    if (GL.initExtensions) {
        GL.currentContext.initExtensionsDone = false;
        GL.initExtensions(GL.currentContext);
    }
});
// clang-format on

// clang-format off
// What the page (voltaro.html) measured: the safe-area insets in CSS pixels (0 top, 1 right,
// 2 bottom, 3 left) and the cap on the pixel ratio; 0 and the default where it has none.
EM_JS(double, JsSafeInset, (int side), {
    var insets = Module.voltaroSafeInsets;
    return insets && isFinite(insets[side]) ? insets[side] : 0;
});
EM_JS(double, JsPixelRatioCap, (), {
    var cap = Module.voltaroPixelRatioCap;
    return typeof cap === "number" ? cap : 0;
});
// clang-format on

// The device's pixel ratio as the page draws at it.
double PageRatio() {
    return CappedPixelRatio(emscripten_get_device_pixel_ratio(), JsPixelRatioCap());
}

WebApp* AppOf(void* user) {
    return static_cast<WebApp*>(user);
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* user) {
    WebApp* app = AppOf(user);
    // Nothing shows while the context is lost: a press there would land blind.
    if (e->button != 0 || app->pointerHeld() || app->contextLost()) return EM_FALSE;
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
            if (app->pointerHeld() || app->contextLost()) continue;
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

// Returning true prevents the browser's default, which for a lost context is never to give it
// back.
EM_BOOL OnContextLost(int, const void*, void* user) {
    AppOf(user)->ContextLost();
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void* user) {
    AppOf(user)->ContextRestored();
    return EM_TRUE;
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
        // Web Audio starts suspended; the page (voltaro.html) resumes it at the end of the first
        // touch or click, or on a key, which is when phone browsers allow sound, and suspends it
        // while the page is hidden.
        eng::InstallPlatform(engine, WebPlatform());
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

eng::SafeInsets PageScreen::ToScreenInsets(double top, double right, double bottom, double left) const {
    auto px = [](double css, double scale) {
        return std::isfinite(css) && css > 0 ? static_cast<float>(css * scale) : 0.0f;
    };
    const double sx = pixelW / cssW, sy = pixelH / cssH;
    return {px(top, sy), px(right, sx), px(bottom, sy), px(left, sx)};
}

double CappedPixelRatio(double devicePixelRatio, double cap) {
    if (!(cap >= kPixelRatioCapRange[0] && cap <= kPixelRatioCapRange[1])) cap = kDefaultPixelRatioCap;
    const double dpr = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::min(dpr, cap);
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
    app->screen_ = PageScreen::For(cssW, cssH, PageRatio());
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
    app->KeepScreenInStep();  // the page's safe area before the first frame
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
    if (engine.settings().DamagedCopy()) app->SaveNow();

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
    emscripten_set_webglcontextlost_callback(kCanvas, user, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, user, EM_TRUE, OnContextRestored);
    emscripten_request_animation_frame_loop(OnAnimationFrame, user);
    return app;
}

WebApp::WebApp() = default;

WebApp::~WebApp() {
    if (runner_ && runner_->session()) engine().onRender = nullptr;
    if (glContext_ > 0) emscripten_webgl_make_context_current(glContext_);
    if (renderer_ && contextLost_) eng::AbandonGlContext(*renderer_);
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
    PageScreen now = PageScreen::For(cssW, cssH, PageRatio());
    if (now.pixelW != screen_.pixelW || now.pixelH != screen_.pixelH)
        emscripten_set_canvas_element_size(kCanvas, now.pixelW, now.pixelH);
    screen_ = now;
    const eng::CanvasScaler& scaler = engine().canvasScaler();
    if (scaler.screenW != static_cast<float>(screen_.pixelW) ||
        scaler.screenH != static_cast<float>(screen_.pixelH))
        engine().SetScreenSize(screen_.pixelW, screen_.pixelH);
    const eng::SafeInsets insets =
        screen_.ToScreenInsets(JsSafeInset(0), JsSafeInset(1), JsSafeInset(2), JsSafeInset(3));
    if (!(insets == scaler.safe)) engine().SetSafeInsets(insets);
}

void WebApp::Draw() {
    // No GL call while the context is lost: the browser would only complain of each one.
    if (contextLost_ || !renderer_) return;
    emscripten_webgl_make_context_current(glContext_);
    renderer_->SetRenderScale(scale_.Scale());
    renderer_->Render(engine().scene(), screen_.pixelW, screen_.pixelH);
    ++framesDrawn_;
    if (rebuildStartMs_ >= 0) {
        const double total = emscripten_get_now() - rebuildStartMs_;
        rebuildStartMs_ = -1;
        std::cout << "Voltaro: the graphics were rebuilt in " << std::lround(total) << " ms (renderer "
                  << std::lround(rebuildRendererMs_) << " ms, then the first picture)" << std::endl;
    }
}

void WebApp::AnimationFrame(double nowMs) {
    if (stopped_) return;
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
        if (stopped_) return;
    }
    if (frames == 0 && framesDrawn_ == 0) Draw();
}

void WebApp::SaveIfFlushed() {
    const int flushes = engine().settings().FlushCount();
    if (flushes == savedFlushes_) return;
    savedFlushes_ = flushes;
    SaveNow();
}

SaveResult WebApp::SaveNow() {
    const SaveResult result = storage_->Save();
    if (result == SaveResult::Failed && saveWarnings_ == 0) {
        // Once a session: the game plays on, and the player knows a win is not being kept.
        ++saveWarnings_;
        GameSaver* gs = session().game() ? session().game()->GetGameSaver() : nullptr;
        if (GUIHandler* gui = gs ? gs->GetGUIHandler() : nullptr) gui->DoCannotSave();
    } else if (result == SaveResult::Stale && !stopped_) {
        stopped_ = true;
        session().SetBackground(true);
        JsOvertaken();
    }
    return result;
}

SaveResult WebApp::Stop(bool save) {
    if (stopped_) return SaveResult::Stopped;
    if (!save) storage_->Stop();
    // The game plays no further frame here, so a press under way and events not taken yet go.
    mouseHeld_ = false;
    finger_.reset();
    pending_.clear();
    if (!session().inBackground()) session().SetBackground(true);
    engine().settings().Flush();
    savedFlushes_ = engine().settings().FlushCount();
    const SaveResult result = SaveNow();
    stopped_ = true;
    storage_->Stop();
    return result;
}

void WebApp::SetHidden(bool hidden) {
    pageHidden_ = hidden;
    UpdateBackground();
}

void WebApp::UpdateBackground() {
    const bool background = pageHidden_ || contextLost_;
    if (stopped_ || background == session().inBackground()) return;
    // A press under way when the page went away ends where it was, so the game never waits for a
    // release that will not come.
    if (background && pointerHeld()) {
        mouseHeld_ = false;
        finger_.reset();
        PointerUp(last_);
    }
    session().SetBackground(background);
    if (background) {
        // As the native runner does on leaving: the game has saved; the store is committed. A
        // context lost for want of memory is often followed by the browser closing the tab.
        engine().settings().Flush();
        SaveIfFlushed();
    } else {
        lastMs_ = -1;
    }
}

void WebApp::ContextLost() {
    if (contextLost_) return;
    contextLost_ = true;
    rebuildStartMs_ = -1;
    // Its names went with the context: the renderer must not touch them again, not even to delete.
    if (renderer_) eng::AbandonGlContext(*renderer_);
    UpdateBackground();
}

void WebApp::ContextRestored() {
    if (!contextLost_) return;
    const double start = emscripten_get_now();
    emscripten_webgl_make_context_current(glContext_);
    ForgetLostGlObjects();
    std::string error;
    std::unique_ptr<eng::Renderer> fresh = eng::CreateGlRenderer(&error);
    if (!fresh) {
        // The game keeps waiting; the next restore tries again.
        eng::Log::Error("the renderer could not start again on the restored WebGL2 context: " + error);
        return;
    }
    renderer_ = std::move(fresh);  // the old one goes without a GL call: it was abandoned
    rebuildStartMs_ = start;
    rebuildRendererMs_ = emscripten_get_now() - start;
    contextLost_ = false;
    UpdateBackground();
    // The picture comes back at once, even when the game still waits for the page to show.
    Draw();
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
