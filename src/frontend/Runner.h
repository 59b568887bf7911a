#pragma once
// What every way of running the game shares: the command-line options, reading and checking the
// input script, and the run itself (start-up scene, script, remaining frames, the exit-time pause
// and flush, the state dump). A front end brings the frames and, when it can draw, screenshots;
// nothing here touches a window or a graphics API, so this library links no window system.
//
//   voltaro-headless   frames on a simulated clock, screenshots through an offscreen context
//   voltaro            frames in a window at the display's pace, screenshots of the window

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Services.h"
#include "headless/Script.h"

namespace scene {
struct AutoplayResult;
}

namespace eng {
class Engine;
}
class GameHandler;

namespace headless {

// The simulated clock's frame time; scripts count their waits in frames of this length.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kDefaultSeed = 1;
constexpr double kDefaultRunSeconds = 1.0;

// Whole frames for `seconds` at the runner's frame time.
long FramesFor(double seconds);

// What an executable is, for its messages and its option list.
struct Program {
    std::string name;              // prefix of every message: "voltaro-headless: ..."
    std::string description;       // the paragraph under the usage line
    bool windowOptions = false;    // accepts --window-size
    bool pictureOptions = false;   // draws a picture: accepts --render-scale
    bool runsUntilClosed = false;  // with no script, --seconds or --frames it runs until the user quits
    bool traceToConsole = true;  // the run prints the game's trace (false: the program shows it its own way)
};

struct WindowSize {
    int width = 0, height = 0;
};

struct Options {
    std::filesystem::path dataDir;
    bool testMode = false;
    bool debugMenu = false;  // the tester's debug menu button is shown (test mode shows it too)
    std::optional<double> seconds;
    std::optional<long> frames;
    int seed = kDefaultSeed;
    std::optional<int> level;  // play this level, stored as the player's progress
    bool autoplay = false;     // a built-in player plays through the pointer
    int autoplayLevels = 1;    // how many levels it plays (a lost one counts, and is tried again)
    std::string scriptPath;
    std::string dumpPath;
    std::string screenshotPath;
    std::optional<WindowSize> windowSize;
    // The 3D view's share of the screen's pixels each way; nullopt: chosen from the frame time.
    // Runs with an end of their own (Timed) draw at 1 unless given one, so their pictures do not
    // hang on the machine's speed.
    std::optional<float> renderScale;
    bool renderScaleGiven = false;
    std::string showcase;  // a dormant layer switched on in its own set-up (empty: none)
    // The idle hint in a run with an end of its own, where it is off unless asked for: a script or
    // the built-in player is not a person waiting for help (test mode never has it).
    bool idleHint = false;
    bool playedOutside = false;  // a built-in player outside the run plays (the page's ?autoplay)

    // Whether the run has an end of its own (a script or a length), rather than the user's quit.
    bool Timed() const { return seconds || frames || !scriptPath.empty() || autoplay; }
    // Whether the game shows the idle hint: asked for, or a person plays (a run with no end of its
    // own in a program that runs until it is closed).
    bool IdleHintWanted(bool runsUntilClosed) const {
        return idleHint || (runsUntilClosed && !Timed() && !playedOutside);
    }
};

struct ParsedOptions {
    std::optional<Options> options;  // empty: exit now with `exitStatus`
    int exitStatus = 0;              // 0 after --help, 2 after a bad option
};

std::string UsageText(const Program& program);

// Parses the arguments after the program name. --help prints the usage on `out`; a bad option
// prints one line naming it on `err`.
ParsedOptions ParseOptions(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err);

// The largest script file read; far more than any run plays (a command runs a frame or more).
constexpr uint64_t kMaxScriptBytes = 128ull << 20;

// Reads and checks the whole script (empty path: no script), streaming the file line by line. On
// a bad file or line it prints the reason on `err` and returns nothing; the caller exits with
// status 2.
std::optional<Script> LoadScript(const Program& program, const std::string& path,
                                 const ScriptFeatures& features, std::ostream& err);

// Whether the run will ever take a screenshot (option or script line).
bool WantsScreenshots(const Options& options, const Script& script);

// Writes `text` to `path` ('-' is standard output) whole, through the writer every file of the
// game goes through (eng::WriteFileAtomically): folders made as needed, a failure leaves the old
// file and no temporary one. An error text, empty on success.
std::string WriteTextFile(const std::string& path, const std::string& text);

// The line printed for a level the built-in player finished, told only once its record's fate is
// known: the store's writer is waited for (at most `wait`), and when the level's commit did not
// reach the disk (a full disk, a read-only folder, the wait running out, a record held back) the
// line says why and `saved` is false; the run then ends with status 1.
struct AutoplayLine {
    std::string text;
    bool saved = true;
};
AutoplayLine StoredAutoplayLine(eng::Engine& engine, const scene::AutoplayResult& result,
                                std::chrono::milliseconds wait);

class Session;

// The half of a run that differs between executables.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // The screen the engine is created for.
    virtual eng::DeviceInfo Device() const { return {}; }
    // The engine exists and its scene is not built yet: the place to install services.
    virtual void Attach(eng::Engine&) {}
    // One step of the front end: normally one engine frame (session.engine().Frame(...)). While the
    // session is in the background it may run none. False means the user quit.
    virtual bool Frame(Session& session) = 0;
    // Whether frames take the real time they take (a window) rather than a fixed 1/60 s: then
    // "wait S" and --seconds count the game's own clock, not frames.
    virtual bool RealTime() const { return false; }
    // Writes a picture of the screen as it is now to `path`; an error text, empty on success.
    virtual std::string Screenshot(Session& session, const std::filesystem::path& path);
    // The run is over; the engine still exists.
    virtual void Detach(eng::Engine&) {}
};

// The simulated clock: every frame is kFrameSeconds long, whatever the wall clock does, so runs
// repeat byte for byte.
class SimulatedClockFrontEnd : public FrontEnd {
  public:
    bool Frame(Session& session) override;
};

// One run of the game, while it lasts.
class Session {
  public:
    Session(eng::Engine& engine, GameHandler* game);
    eng::Engine& engine() { return engine_; }
    // The entry component; null once it is gone.
    GameHandler* game();

    // The app goes to the background (true) or comes back; repeated calls change nothing, so the
    // game sees each change once whoever asks for it (a script line, the window, the exit).
    void SetBackground(bool background);
    bool inBackground() const { return background_; }

  private:
    eng::Engine& engine_;
    eng::Handle<GameHandler> game_;
    bool background_ = false;
};

// One run of the game, a frame at a time, so that whoever brings the frames (a loop, a window, the
// browser's animation frames) drives the same run. Start builds the engine and the start-up scene;
// each Step runs what comes next, the script, then the built-in player (--autoplay), then frames
// until --seconds/--frames (or the one-second default, or the user's quit), and runs at most one
// frame (through the front end); Finish takes the screenshot asked for, makes the exit-time pause
// and flush, writes the dump, and ends the engine. The program and options are copied;
// the script and the front end must outlive the runner.
class Runner {
  public:
    Runner(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    void Start();
    // False once the run has nothing more to do (its end, a problem, or the user's quit): call
    // Finish then.
    bool Step();
    // The exit status: 0 done, 1 a problem while running.
    int Finish();
    // The run's session between Start and Finish; null outside it.
    Session* session();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole run: Start, Step until it is over, Finish. Returns the exit status.
int RunGame(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd);

}  // namespace headless
