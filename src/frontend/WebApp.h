#pragma once
// The browser front end: the page's canvas with a WebGL2 context (emscripten's html5 API), its
// mouse and touch as the engine's pointer, the page's visibility as the app going to the
// background and back, and frames driven by the browser's animation frames: the browser calls
// Frame() and it returns, nothing here ever blocks. A WebGL context the browser takes away sends
// the game to the background too, until it comes back and a new renderer is built on it.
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

#include "engine/Math.h"
#include "engine/RenderScale.h"
#include "engine/Ui.h"
#include "frontend/Runner.h"
#include "web/BrowserStorage.h"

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
    // The page's safe-area insets (CSS pixels from the top, right, bottom and left edges) in
    // buffer pixels; a negative or non-finite inset counts as none.
    eng::SafeInsets ToScreenInsets(double top, double right, double bottom, double left) const;
};

// The page draws at the device's pixel ratio up to a cap: a ratio of 3 costs nearly three times
// the fill of ratio 1 for a picture few can tell from ratio 2. A cap outside kPixelRatioCapRange
// (or not a number) means kDefaultPixelRatioCap.
constexpr double kDefaultPixelRatioCap = 2;
constexpr double kPixelRatioCapRange[2] = {0.5, 4};
double CappedPixelRatio(double devicePixelRatio, double cap);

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
    // The browser took the canvas's WebGL context away (webglcontextlost) or gave it back
    // (webglcontextrestored). While it is away nothing is drawn and the game waits as it does in
    // the background; on its return a new renderer builds every GL resource afresh and the game
    // goes on from the frame it stopped at.
    void ContextLost();
    void ContextRestored();
    bool contextLost() const { return contextLost_; }

    // The game goes to another tab: the pointer's events not taken yet go, the store is committed and (with
    // `save`) copied to storage once more, and from then on this tab neither plays nor writes.
    // What that last copy came to (Stopped when the tab had already stopped or `save` is false:
    // a tab whose place was taken without asking must not write over the new tab's record).
    SaveResult Stop(bool save);
    bool stopped() const { return stopped_; }
    // How many times the player has been told that progress cannot be saved (at most once).
    int saveWarnings() const { return saveWarnings_; }
    std::uint64_t storedGeneration() const { return storage_ ? storage_->generation() : 0; }

  private:
    class PageFrontEnd;

    WebApp();
    void KeepScreenInStep();
    // The game runs while the page shows and has its context; otherwise it waits in the background.
    void UpdateBackground();
    void Draw();
    void SaveIfFlushed();
    // Copies the store into storage and answers what that came to: the first failure of the
    // session is shown in the game; a newer record from another tab stops this one.
    SaveResult SaveNow();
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
    bool pageHidden_ = false;
    bool contextLost_ = false;
    // Since the context came back, on the browser's clock (ms): the renderer's rebuild and the first
    // picture after it (which makes the textures, meshes and glyphs it uses); -1 when not rebuilding.
    double rebuildStartMs_ = -1, rebuildRendererMs_ = 0;
    int savedFlushes_ = 0;
    bool stopped_ = false;
    int saveWarnings_ = 0;
};

}  // namespace web
