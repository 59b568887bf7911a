#pragma once
// The browser front end: the page's canvas with a WebGL2 context (emscripten's html5 API), its
// mouse and touch as the engine's pointer, the page's visibility as the app going to the
// background and back, and frames driven by the browser's animation frames: the browser calls
// Frame() and it returns, nothing here ever blocks.
//
// The game is the runner's run (headless::Runner), one step of it per fixed 1/60 s frame, as many
// steps each animation frame as the real time since the last one covers (at most six, so a stall counts as a
// tenth of a second, as on the desktop), and the picture is drawn once after them. Saves are mirrored to the
// browser's storage after every flush of the store.
//
// Sections: screen mapping (PageScreen), the app (WebApp).

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "frontend/Runner.h"
#include "platform/Math.h"
#include "platform/RenderScale.h"
#include "platform/web/BrowserStorage.h"

namespace eng {
class Engine;
class Renderer;
}  // namespace eng
class GameHandler;
namespace scene {
class Autoplayer;
}

namespace web {

// ---- Screen mapping --------------------------------------------------------------------------

// The canvas as laid out on the page (CSS pixels) and its drawing buffer (device pixels).
struct PageScreen {
    double cssW = 1, cssH = 1;
    int pixelW = 1, pixelH = 1;

    // The drawing buffer for a canvas of cssW × cssH at `devicePixelRatio`, at least 1 × 1.
    static PageScreen For(double cssW, double cssH, double devicePixelRatio);
    // A point of the canvas element (CSS pixels, origin top-left, y down) as the engine's screen
    // point (buffer pixels, origin bottom-left, y up).
    eng::Vec2 ToScreen(double x, double y) const;
};

// How many fixed frames an animation frame runs after `elapsedSeconds` of real time, given the
// time carried over from before (updated): whole frames only, at most kMaxFramesPerDraw.
int FramesDue(double elapsedSeconds, double& carried);
constexpr int kMaxFramesPerDraw = 6;

// ---- The app ---------------------------------------------------------------------------------

class WebApp {
  public:
    // The game's data folder in the in-memory file system, mirrored to browser storage.
    static constexpr const char* kDataFolder = "/voltaro";

    // Builds the engine and the scene on the page's canvas ("#canvas"). Null, with the reason,
    // when the page offers no WebGL2.
    static std::unique_ptr<WebApp> Start(const headless::Options& options, std::string* error);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // One animation frame at `nowMs` (the browser's clock): fixed frames, then the picture.
    void AnimationFrame(double nowMs);
    // The state dump of the game as it is now (for tests driving the page).
    std::string Dump();
    long framesDrawn() const { return framesDrawn_; }

    // Event entry points (public for the C callbacks).
    void PointerDown(eng::Vec2 p);
    void PointerMove(eng::Vec2 p);
    void PointerUp(eng::Vec2 p);
    // The system took the press away (touchcancel): it ends over nothing and clicks nothing.
    void PointerCancel();
    bool pointerHeld() const { return mouseHeld_ || finger_.has_value(); }
    void SetMouseHeld(bool held) { mouseHeld_ = held; }
    std::optional<long> finger_;  // the one touch that drives the pointer
    void SetHidden(bool hidden);
    const PageScreen& screen() const { return screen_; }

  private:
    class PageFrontEnd;

    WebApp();
    void KeepScreenInStep();
    void Draw();
    void SaveIfFlushed();
    void FeedInput();
    eng::Engine& engine();
    headless::Session& session();

    // The run the native front ends make, stepped by the animation frames: until the page
    // closes, with no script or length.
    headless::Program program_;
    headless::Options options_;
    headless::Script script_;
    std::unique_ptr<PageFrontEnd> frontEnd_;
    std::unique_ptr<headless::Runner> runner_;
    std::unique_ptr<eng::Renderer> renderer_;
    // The 3D view's share of the canvas's pixels; chosen from the time between animation frames
    // (the page cannot see the GPU's own time, so it steps down on slow frames and, at 60 a
    // second, stays where it is).
    eng::RenderScaleChooser scale_;
    std::unique_ptr<scene::Autoplayer> autoplayer_;
    std::unique_ptr<BrowserStorage> storage_;
    int glContext_ = 0;
    PageScreen screen_;
    bool mouseHeld_ = false;
    eng::Vec2 last_{};
    // The page's pointer events, kept until the fixed frames that take them (FeedInput).
    struct PendingPointer {
        enum class Kind { Down, Move, Up, Cancel } kind;
        eng::Vec2 at;
    };
    std::deque<PendingPointer> pending_;
    long releasedAtStep_ = -1;  // the fixed step count when the last release went in; -1: none
    double lastMs_ = -1;        // the previous animation frame; -1: none yet (or back from the background)
    double carried_ = 0;
    bool drawThisFrame_ = false;
    long framesDrawn_ = 0;
    int savedFlushes_ = 0;
};

}  // namespace web
