#include "frontend/Runner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FileAnalytics.h"
#include "engine/Log.h"
#include "engine/RenderScale.h"
#include "engine/Settings.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/Showcase.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace headless {

namespace {

// Window sizes beyond this are typing mistakes rather than screens.
constexpr int kMaxWindowSide = 16384;

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto r = std::from_chars(begin, end, out);
    return r.ec == std::errc() && r.ptr == end && !text.empty();
}

bool ParseWindowSize(const std::string& text, WindowSize& out) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) return false;
    out = {w, h};
    return true;
}

// File names in messages: long enough for any real path, short enough to read.
std::string ShownPath(std::string_view path) {
    return Excerpt(path, 200);
}

// Trace lines: in test mode everything goes to standard output in order; otherwise only warnings
// and errors are shown, on standard error. Removed with the object.
class TraceToConsole {
  public:
    explicit TraceToConsole(bool testMode) {
        token_ =
            eng::Log::AddListener([testMode](const std::string& m, const std::string& trace, eng::LogType t) {
                if (testMode) {
                    if (t == eng::LogType::Log)
                        std::cout << m << '\n';
                    else
                        std::cout << '[' << eng::LogTypeName(t) << "] " << m << '\n';
                    if (!trace.empty()) std::cout << trace << '\n';
                } else if (t != eng::LogType::Log) {
                    std::cerr << '[' << eng::LogTypeName(t) << "] " << m << '\n';
                }
            });
    }
    ~TraceToConsole() { eng::Log::RemoveListener(token_); }
    TraceToConsole(const TraceToConsole&) = delete;
    TraceToConsole& operator=(const TraceToConsole&) = delete;

  private:
    int token_ = 0;
};

// With VOLTARO_MEMORY_LOG set to a file, one line each time a level starts, for watching a long
// session for growth: the level, the frame, what the engine holds (scene objects and components,
// tweens, routines) and the process's heap in use, resident size and the anonymous part of it
// (KiB; 0 where the system does not say), e.g.
//
//   level 14 frame 43858 objects 1370 components 2201 tweens 44 routines 28
//       heapKiB 4239 residentKiB 12292 anonymousKiB 5100        (one line)
//
// A level's start is the one moment every round looks the same (the last round's effects are
// gone and nothing of the new one has flown yet), so two plays of a level compare like for like.
class MemoryLog {
  public:
    // Null when the variable is not set, or when the file cannot be written (said on standard
    // error; the run goes on without the log). A link or anything else but a regular file at the
    // path is refused, as every file the game writes is.
    static std::unique_ptr<MemoryLog> FromEnvironment(const std::string& program) {
        const char* path = std::getenv("VOLTARO_MEMORY_LOG");
        if (!path || !*path) return nullptr;
        std::string error;
        const int fd = eng::OpenLogFile(path, eng::LogStart::Truncate, &error);
        std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!file) {
            if (fd >= 0) {
                error = std::strerror(errno);
                ::close(fd);
            }
            std::cerr << program << ": cannot write the memory log " << ShownPath(path) << ": " << error
                      << '\n';
            return nullptr;
        }
        return std::unique_ptr<MemoryLog>(new MemoryLog(file, program, path));
    }
    ~MemoryLog() {
        if (file_) std::fclose(file_);
    }
    MemoryLog(const MemoryLog&) = delete;
    MemoryLog& operator=(const MemoryLog&) = delete;

    // After every frame.
    void Watch(eng::Engine& engine, GameHandler* game) {
        const ::GameSaver* saver = game ? game->GetGameSaver() : nullptr;
        const bool playing = saver && saver->isGameStart;
        if (playing && !playing_) Write(engine, *saver);
        playing_ = playing;
    }

  private:
    MemoryLog(std::FILE* file, std::string program, std::string path)
        : file_(file), program_(std::move(program)), path_(std::move(path)) {}
    void Write(eng::Engine& engine, const ::GameSaver& saver) {
        if (!file_) return;
        const eng::LiveCounts n = engine.Counts();
        const eng::ProcessMemory m = eng::ReadProcessMemory();
        const ::LevelSaver* level = saver.GetLevelSaver();
        std::fprintf(file_,
                     "level %d frame %llu objects %zu components %zu tweens %zu routines %zu heapKiB %lld "
                     "residentKiB %lld anonymousKiB %lld\n",
                     level ? level->GetNowLevel() : 0,
                     static_cast<unsigned long long>(engine.time().frameCount), n.objects, n.components,
                     n.tweens, n.routines, static_cast<long long>(m.heapKiB.value_or(0)),
                     static_cast<long long>(m.residentKiB.value_or(0)),
                     static_cast<long long>(m.anonymousKiB.value_or(0)));
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            // Said once; a log with lines missing would mislead whoever reads it, so it stops here.
            std::cerr << program_ << ": cannot write the memory log " << ShownPath(path_) << ": "
                      << std::strerror(errno) << "; it stops here\n";
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    std::FILE* file_;
    std::string program_, path_;
    bool playing_ = false;
};

}  // namespace

// The run's state between steps. Each step carries on with what the run is doing (a command's
// frames, the built-in player, the frames after the script) for one frame; when that is done it
// takes up the next thing, running at once what takes no frame (a dump, a pause), so a step runs
// at most one frame and the frames come in the same order, with the same work between them, as
// in one unbroken loop.
class Runner::Impl {
  public:
    Impl(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd)
        : program_(program), options_(options), script_(script), frontEnd_(frontEnd) {}

    void Start() {
        if (program_.traceToConsole) trace_ = std::make_unique<TraceToConsole>(options_.testMode);
        memoryLog_ = MemoryLog::FromEnvironment(program_.name);
        eng::Engine::Config config;
        config.dataFolder = options_.dataDir;
        config.seed = options_.seed;
        config.device = frontEnd_.Device();
        engine_ = std::make_unique<eng::Engine>(config);
        eng::Engine& engine = *engine_;
        engine.SetAnalytics(std::make_unique<eng::FileAnalytics>(
            engine.dataFolder(), [&engine] { return engine.time().unscaledTime; }));
        frontEnd_.Attach(engine);
        GameHandler* game = scene::BuildStartupScene(
            engine, {options_.testMode, options_.level.value_or(0), options_.debugMenu, options_.seed,
                     options_.IdleHintWanted(program_.runsUntilClosed)});
        if (!options_.showcase.empty()) scene::BuildShowcase(engine, game, options_.showcase);
        engine.RunStarts();
        session_ = std::make_unique<Session>(engine, game);
    }

    bool Step() {
        for (;;) {
            if (doing_ != Doing::Nothing) {
                if (Continue()) return true;
                doing_ = Doing::Nothing;
                if (phase_ == Phase::Script) EndCommand();
            }
            if (phase_ != Phase::Done && (status_ || quit_)) phase_ = Phase::Done;
            switch (phase_) {
                case Phase::Script:
                    if (next_ < script_.size()) {
                        current_ = &script_[next_++];
                        Execute(*current_);
                        if (doing_ == Doing::Nothing) EndCommand();
                    } else {
                        phase_ = options_.autoplay ? Phase::Autoplay : Phase::Remainder;
                    }
                    break;
                case Phase::Autoplay:
                    BeginAutoplay(options_.autoplayLevels, true);
                    phase_ = Phase::Remainder;
                    break;
                case Phase::Remainder:
                    BeginRemainder(!script_.empty() || options_.autoplay);
                    phase_ = Phase::Done;
                    break;
                case Phase::Done:
                    return false;
            }
        }
    }

    int Finish() {
        if (!engine_) return status_;
        if (!options_.screenshotPath.empty()) Screenshot(options_.screenshotPath, "");

        // Leaving is the app going to the background for good: the game saves as on a pause, and
        // the store is committed to disk.
        session_->SetBackground(true);
        int status = status_;
        if (!engine_->settings().Flush() && status == 0) status = 1;
        // A record held back to spare a damaged text that has no copy yet is progress not saved:
        // the run did not do what it should, whatever else went well.
        if (auto* ds = TechHandler::DatastoreHandler()) {
            for (const std::string& name : ds->HeldBackRecords())
                std::cerr << program_.name << ": " << name
                          << " was not saved: its damaged stored text could not be copied aside first\n";
            if (!ds->HeldBackRecords().empty()) status = std::max(status, 1);
        }
        if (!options_.dumpPath.empty()) {
            Dump(options_.dumpPath, "");
            status = std::max(status, status_);
        }
        frontEnd_.Detach(*engine_);
        session_.reset();
        engine_.reset();
        std::cout << std::flush;
        trace_.reset();
        return status;
    }

    Session* session() { return session_.get(); }

  private:
    enum class Phase { Script, Autoplay, Remainder, Done };
    // What takes frames: so many frames, frames up to a time of the game's clock, the built-in
    // player, or frames until the user quits.
    enum class Doing { Nothing, Frames, WaitUntil, Autoplay, UntilClosed };

    // One more frame of what the run is doing; false when it is done (no frame run).
    bool Continue() {
        switch (doing_) {
            case Doing::Nothing:
                return false;
            case Doing::Frames:
                if (framesLeft_ <= 0 || quit_) return false;
                --framesLeft_;
                RunFrame();
                return true;
            case Doing::WaitUntil:
                if (quit_ || session_->inBackground() || Now() + 1e-6 >= until_) return false;
                RunFrame();
                return true;
            case Doing::UntilClosed:
                if (quit_) return false;
                RunFrame();
                return true;
            case Doing::Autoplay: {
                constexpr long kMaxFramesPerLevel = 60L * 60 * 30;  // half an hour of game time
                if (!player_->Done() && !quit_ && WithinAutoplayLimit()) {
                    if (FramesRun() - levelStart_ > kMaxFramesPerLevel) {
                        std::cerr << program_.name
                                  << ": autoplay: the level did not end within half an hour of play\n";
                        status_ = 1;
                        player_.reset();
                        return false;
                    }
                    player_->Tick(session_->engine(), session_->game());
                    if (!session_->inBackground()) RunFrame();
                    return true;
                }
                const bool done = player_->Done();
                player_.reset();
                // A moment more, so the last level's result screen and finale are fully on show for
                // a screenshot or dump that follows.
                if (!done) return false;
                StartFrames(60);
                return Continue();
            }
        }
        return false;
    }

    void RunFrame() {
        if (!frontEnd_.Frame(*session_)) quit_ = true;
        if (memoryLog_) memoryLog_->Watch(session_->engine(), session_->game());
        for (auto& name : session_->engine().missingButtons()) missing_.push_back(name);
    }

    // The end of a script line: the buttons it pressed that were not there are its faults.
    void EndCommand() {
        for (auto& name : std::exchange(missing_, {})) {
            std::cerr << program_.name << ": " << ShownPath(options_.scriptPath) << ": line "
                      << current_->line << ": no active button named '" << Excerpt(name) << "'\n";
            status_ = 1;
        }
    }

    // `n` frames; none while the app is in the background.
    void StartFrames(long n) {
        if (session_->inBackground() || n <= 0) return;
        doing_ = Doing::Frames;
        framesLeft_ = n;
    }

    // `seconds` of the game: so many 1/60 s frames on the simulated clock; in a window, frames
    // until the app's clock has moved on that far.
    void StartWait(double seconds) {
        if (!frontEnd_.RealTime()) {
            StartFrames(FramesFor(seconds));
            return;
        }
        doing_ = Doing::WaitUntil;
        until_ = Now() + seconds;
    }

    // The built-in player plays `levels` levels, printing a line for each; a level that takes far
    // longer than any level can is reported as stuck. `limited`: --seconds/--frames end the play
    // early (the option's way; a script line plays its levels whole).
    void BeginAutoplay(int levels, bool limited) {
        if (status_ || quit_) return;
        // No frames run while the app is away, so no level could ever end: say so rather than wait.
        if (session_->inBackground()) {
            std::cerr << program_.name << ": "
                      << (phase_ == Phase::Script && current_ ? ShownPath(options_.scriptPath) + ": line " +
                                                                    std::to_string(current_->line) + ": "
                                                              : std::string())
                      << "autoplay while the app is in the background (after 'pause'): no level is played\n";
            status_ = 1;
            return;
        }
        player_ = std::make_unique<scene::Autoplayer>(levels);
        levelStart_ = FramesRun();
        player_->onLevel = [this](const scene::AutoplayResult& r) {
            // A printed result is a stored one: the level's commit is on disk before its line
            // (the store writes on its own thread; a run killed after the line keeps the win),
            // or the line says it is not.
            const AutoplayLine line =
                StoredAutoplayLine(session_->engine(), r, eng::Engine::kBackgroundWriterWait);
            std::cout << line.text << std::endl;
            if (!line.saved) status_ = 1;
            levelStart_ = FramesRun();
        };
        autoplayLimited_ = limited;
        autoplayLimit_ = !limited           ? -1
                         : options_.frames  ? *options_.frames
                         : options_.seconds ? FramesFor(*options_.seconds)
                                            : -1;
        doing_ = Doing::Autoplay;
    }

    bool WithinAutoplayLimit() const {
        if (!autoplayLimited_) return true;
        if (options_.seconds && !options_.frames && frontEnd_.RealTime()) return Now() < *options_.seconds;
        return autoplayLimit_ < 0 || FramesRun() < autoplayLimit_;
    }

    // The rest of the run after the script: up to the frame total asked for, or until the user
    // quits when the program runs that way and nothing set a length.
    void BeginRemainder(bool hadScript) {
        if (status_ || quit_) return;
        if (program_.runsUntilClosed && !options_.Timed()) {
            doing_ = Doing::UntilClosed;
            return;
        }
        if (session_->inBackground()) return;
        if (!options_.frames && frontEnd_.RealTime()) {
            double total = options_.seconds ? *options_.seconds : hadScript ? 0 : kDefaultRunSeconds;
            StartWait(total - Now());
            return;
        }
        long total = options_.frames    ? *options_.frames
                     : options_.seconds ? FramesFor(*options_.seconds)
                     : hadScript        ? 0
                                        : FramesFor(kDefaultRunSeconds);
        StartFrames(std::max(0L, total - FramesRun()));
    }

    // `where` names the script line that asked for it, if one did.
    void Dump(const std::string& path, const std::string& where) {
        if (std::string error = WriteTextFile(path, scene::StateDumpText(session_->game())); !error.empty()) {
            std::cerr << program_.name << ": " << where << "cannot write dump '" << ShownPath(path)
                      << "': " << error << "\n";
            status_ = 1;
        }
    }

    void Screenshot(const std::string& path, const std::string& where) {
        std::string error = frontEnd_.Screenshot(*session_, path);
        if (!error.empty()) {
            std::cerr << program_.name << ": " << where << "cannot take screenshot '" << ShownPath(path)
                      << "': " << error << "\n";
            status_ = 1;
        }
    }

    // Runs a command at once, or sets up the frames it takes.
    void Execute(const Command& c) {
        using K = Command::Kind;
        eng::Engine& engine = session_->engine();
        auto& input = engine.input();
        // Script points are canvas points, whatever the size of the screen (or window) they land
        // on; the input takes screen pixels.
        auto at = [&] { return engine.canvasScaler().CanvasToScreen({c.point.x, c.point.y}); };
        switch (c.kind) {
            case K::Wait:
                StartWait(c.seconds);
                break;
            case K::Frames:
                StartFrames(c.frames);
                break;
            case K::Press:
                input.QueuePointerDown(at());
                StartFrames(1);
                break;
            case K::Move:
                input.QueuePointerMove(at());
                StartFrames(1);
                break;
            case K::Release:
                input.QueuePointerUp(input.pointerPosition());
                StartFrames(1);
                break;
            case K::Tap:
                input.QueuePointerDown(at());
                input.QueuePointerUp(at());
                StartFrames(1);
                break;
            case K::Button:
                input.QueueButtonPress(std::string(script_.Text(c)));
                StartFrames(1);
                break;
            case K::Pause:
                session_->SetBackground(true);
                break;
            case K::Resume:
                session_->SetBackground(false);
                break;
            case K::Dump:
                Dump(std::string(script_.Text(c)), LineOf(c));
                break;
            case K::Screenshot:
                Screenshot(std::string(script_.Text(c)), LineOf(c));
                break;
            case K::Autoplay:
                BeginAutoplay(static_cast<int>(c.frames), false);
                break;
            case K::Type:
                engine.textEntry().Type(script_.Text(c));
                StartFrames(1);
                break;
            case K::Key: {
                using Key = eng::TextEntry::Key;
                const Key keys[] = {Key::Enter, Key::Escape, Key::Backspace};
                engine.textEntry().Press(keys[c.frames]);
                StartFrames(1);
                break;
            }
            case K::Bridge: {
                // Addressed as the device's native side addresses the native helpers.
                const std::string_view text = script_.Text(c);
                const size_t space = text.find_first_of(" \t");
                const std::string method(text.substr(0, space));
                const std::string argument(space == std::string_view::npos
                                               ? std::string_view{}
                                               : text.substr(text.find_first_not_of(" \t", space)));
                engine.PostBridgeMessage({"~NativeHelperHandler", method, argument});
                StartFrames(1);
                break;
            }
        }
    }

    // "s.txt: line 4: ", the start of a message about a script line.
    std::string LineOf(const Command& c) const {
        return ShownPath(options_.scriptPath) + ": line " + std::to_string(c.line) + ": ";
    }

    long FramesRun() const { return static_cast<long>(session_->engine().time().frameCount); }
    double Now() const { return session_->engine().time().unscaledTime; }

    // Copies: a caller may hand in temporaries (they are small); the script is large and stays
    // the caller's, for as long as the run lasts.
    const Program program_;
    const Options options_;
    const Script& script_;
    FrontEnd& frontEnd_;
    std::unique_ptr<TraceToConsole> trace_;
    std::unique_ptr<MemoryLog> memoryLog_;
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<Session> session_;

    Phase phase_ = Phase::Script;
    size_t next_ = 0;                   // the next script line to run
    const Command* current_ = nullptr;  // the line running now
    Doing doing_ = Doing::Nothing;
    long framesLeft_ = 0;
    double until_ = 0;
    std::unique_ptr<scene::Autoplayer> player_;
    long levelStart_ = 0;
    bool autoplayLimited_ = false;
    long autoplayLimit_ = -1;

    std::vector<std::string> missing_;
    int status_ = 0;
    bool quit_ = false;
};

long FramesFor(double seconds) {
    return static_cast<long>(std::llround(seconds / kFrameSeconds));
}

std::string UsageText(const Program& p) {
    std::string text = "Usage: " + p.name + " [options]\n\n" + p.description + "\n\nOptions:\n";
    text +=
        "  --data-dir DIR     where saves live (default: $XDG_DATA_HOME/voltaro or ~/.local/share/voltaro)\n"
        "  --test-mode        turn on the game's test mode; its trace lines go to standard output\n"
        "  --debug-menu       show the tester's debug menu button (always shown in test mode)\n"
        "  --idle-hint        show the idle hint (a hand pointing at an exchange after 8 s without a\n"
        "                     move) in a scripted, timed or autoplayed run too (never in test mode)\n"
        "  --seconds S        run for S seconds of game-clock time in all (60 frames a second)\n"
        "  --frames N         run for N frames in all\n"
        "  --seed N           the game's seed: each level's batteries and every other random draw\n"
        "                     (default 1, so runs repeat)\n"
        "  --level N          start at level N (it becomes the saved progress)\n"
        "  --autoplay         a built-in player plays through the pointer, one line per level\n"
        "  --levels N         how many levels --autoplay plays (default 1; a lost level is retried)\n"
        "  --script FILE      scripted input, one command per line (see README)\n"
        "  --dump FILE        write a JSON state dump at the end ('-' for standard output)\n"
        "  --screenshot FILE  write a PNG of the screen at the end, after the script and frames\n"
        "  --showcase NAME    switch on a layer the game holds but does not start: merge-board,\n"
        "                     fighters, effects or guide (see README)\n";
    if (p.windowOptions)
        text += "  --window-size WxH  open the window at W x H pixels instead of fitting the display\n";
    if (p.pictureOptions)
        text +=
            "  --render-scale S   draw the 3D view at S (0.5 to 1) of the screen's pixels each way, or\n"
            "                     'auto': chosen from the frame time (the default without an end)\n";
    text += "  --help             show this text\n";
    text += p.runsUntilClosed
                ? "\nWithout --script, --seconds or --frames the game runs until the window is closed.\n"
                : "\nWithout --script, --seconds or --frames the game runs for one second.\n";
    text +=
        "\n"
        "Script commands: wait SECONDS, frames N, press X Y, move X Y, release, tap X Y,\n"
        "button OBJECT-NAME, pause, resume, dump FILE, screenshot FILE, type TEXT, key "
        "enter|escape|backspace,\n"
        "bridge METHOD ARG; '#' starts a comment.\n"
        "Exit status: 0 done, 1 a problem while running, 2 bad options or script.\n";
    return text;
}

ParsedOptions ParseOptions(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
    Options opt;
    bool levelsGiven = false;
    // Set when an option's value was missing because the next argument is an option itself.
    std::string optionAsValue;
    bool pathOption = false;
    auto bad = [&](const std::string& message) {
        err << program.name << ": " << message;
        if (!optionAsValue.empty()) {
            const std::string shown = Excerpt(optionAsValue);
            err << "; '" << shown << "' is an option, not a value";
            if (pathOption) err << " (for a name that starts with '--', write ./" << shown << ")";
        }
        err << "\n(try --help)\n";
        return ParsedOptions{std::nullopt, 2};
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The option's value, or nothing when the option is last or the next argument is another
        // option: "--data-dir --autoplay" forgot the folder, it does not mean a folder "--autoplay".
        auto value = [&](bool path = false) -> std::optional<std::string> {
            pathOption = path;
            if (i + 1 >= args.size()) return std::nullopt;
            if (args[i + 1].rfind("--", 0) == 0) {
                optionAsValue = args[i + 1];
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            out << UsageText(program);
            return {std::nullopt, 0};
        } else if (a == "--test-mode") {
            opt.testMode = true;
        } else if (a == "--debug-menu") {
            opt.debugMenu = true;
        } else if (a == "--idle-hint") {
            opt.idleHint = true;
        } else if (a == "--showcase") {
            auto v = value();
            if (!v || !scene::IsShowcaseName(*v))
                return bad("--showcase needs one of merge-board, fighters, effects, guide");
            opt.showcase = *v;
        } else if (a == "--data-dir") {
            auto v = value(true);
            if (!v || v->empty()) return bad("--data-dir needs a folder");
            opt.dataDir = *v;
        } else if (a == "--seconds") {
            auto v = value();
            double s;
            if (!v || !ParseNumber(*v, s) || !std::isfinite(s) || s < 0 || s > 1e6)
                return bad("--seconds needs a number of seconds from 0 to 1000000");
            opt.seconds = s;
        } else if (a == "--frames") {
            auto v = value();
            long n;
            if (!v || !ParseNumber(*v, n) || n < 0 || n > 100000000)
                return bad("--frames needs a whole number from 0 to 100000000");
            opt.frames = n;
        } else if (a == "--seed") {
            auto v = value();
            if (!v || !ParseNumber(*v, opt.seed)) return bad("--seed needs a whole number");
        } else if (a == "--level") {
            auto v = value();
            int n = 0;
            if (!v || !ParseNumber(*v, n) || n < 1 || n > LevelSaver::kMaxLevel)
                return bad("--level needs a level number from 1 to " + std::to_string(LevelSaver::kMaxLevel));
            opt.level = n;
        } else if (a == "--autoplay") {
            opt.autoplay = true;
        } else if (a == "--levels") {
            auto v = value();
            int n = 0;
            if (!v || !ParseNumber(*v, n) || n < 1 || n > 100000)
                return bad("--levels needs a whole number from 1 to 100000");
            opt.autoplayLevels = n;
            levelsGiven = true;
        } else if (a == "--script") {
            auto v = value(true);
            if (!v || v->empty()) return bad("--script needs a file");
            opt.scriptPath = *v;
        } else if (a == "--dump") {
            auto v = value(true);
            if (!v || v->empty()) return bad("--dump needs a file or '-'");
            opt.dumpPath = *v;
        } else if (a == "--screenshot") {
            auto v = value(true);
            if (!v || v->empty() || *v == "-") return bad("--screenshot needs a file");
            opt.screenshotPath = *v;
        } else if (a == "--window-size" && program.windowOptions) {
            auto v = value();
            WindowSize size;
            if (!v || !ParseWindowSize(*v, size))
                return bad("--window-size needs WIDTHxHEIGHT in pixels, each from 1 to " +
                           std::to_string(kMaxWindowSide));
            opt.windowSize = size;
        } else if (a == "--render-scale" && program.pictureOptions) {
            auto v = value();
            if (!v || !eng::ParseRenderScale(v->c_str(), opt.renderScale))
                return bad("--render-scale needs 'auto' or a number from 0.5 to 1");
            opt.renderScaleGiven = true;
        } else {
            return bad("unknown option '" + Excerpt(a) + "'");
        }
    }
    if (opt.seconds && opt.frames) return bad("give --seconds or --frames, not both");
    if (levelsGiven && !opt.autoplay)
        return bad("--levels counts the levels --autoplay plays; give --autoplay too");
    return {std::move(opt), 0};
}

std::optional<Script> LoadScript(const Program& program, const std::string& path,
                                 const ScriptFeatures& features, std::ostream& err) {
    if (path.empty()) return Script{};
    auto unreadable = [&](const std::string& reason) -> std::optional<Script> {
        err << program.name << ": cannot read script '" << ShownPath(path) << "': " << reason
            << "\n(try --help)\n";
        return std::nullopt;
    };
    const std::string tooLarge =
        "it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, the most a script may be";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A folder opens as a stream that reads nothing: it would run as an empty script.
    if (std::filesystem::is_directory(status)) return unreadable("it is a folder, not a file");
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaxScriptBytes) return unreadable(tooLarge);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(std::strerror(errno));

    // Streamed in blocks, so neither a huge file nor a pipe without newlines is ever held twice.
    ScriptParser parser(features);
    std::string pending;  // the start of a line that goes on into the next block
    std::vector<char> block(64 * 1024);
    uint64_t total = 0;
    auto parseLine = [&](std::string_view line) {
        if (parser.AddLine(line)) return true;
        err << program.name << ": " << ShownPath(path) << ": " << parser.error().message << "\n";
        return false;
    };
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        total += got;
        if (total > kMaxScriptBytes) return unreadable(tooLarge);
        std::string_view chunk(block.data(), got);
        size_t start = 0;
        for (size_t nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n', start)) {
            std::string_view piece = chunk.substr(start, nl - start);
            bool ok;
            if (pending.empty()) {
                ok = parseLine(piece);
            } else {
                pending.append(piece);
                ok = parseLine(pending);
                pending.clear();
            }
            if (!ok) return std::nullopt;
            start = nl + 1;
        }
        pending.append(chunk.substr(start));
    }
    if (in.bad()) return unreadable(std::strerror(errno));
    if (!pending.empty() && !parseLine(pending)) return std::nullopt;
    return parser.Take();
}

bool WantsScreenshots(const Options& options, const Script& script) {
    if (!options.screenshotPath.empty()) return true;
    return std::any_of(script.begin(), script.end(),
                       [](const Command& c) { return c.kind == Command::Kind::Screenshot; });
}

std::string WriteTextFile(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::cout << text << std::flush;
        return {};
    }
    return eng::WriteFileAtomically(path, text);
}

AutoplayLine StoredAutoplayLine(eng::Engine& engine, const scene::AutoplayResult& result,
                                std::chrono::milliseconds wait) {
    eng::SettingsStore& store = engine.settings();
    std::string notSaved;
    if (!store.WaitForWriter(wait)) {
        notSaved = store.WritePending()
                       ? "the store was still being written after " + std::to_string(wait.count()) + " ms"
                       : store.LastFlushError();
        if (notSaved.empty()) notSaved = "the store could not be written";
    }
    if (auto* ds = TechHandler::DatastoreHandler(); ds && !ds->HeldBackRecords().empty() && notSaved.empty())
        notSaved = ds->HeldBackRecords().front() +
                   " was not written: its damaged stored text could not be copied aside first";
    return {scene::Autoplayer::Describe(result, notSaved), notSaved.empty()};
}

std::string FrontEnd::Screenshot(Session&, const std::filesystem::path&) {
    return "this front end does not draw";
}

bool SimulatedClockFrontEnd::Frame(Session& session) {
    session.engine().Frame(kFrameSeconds);
    return true;
}

Session::Session(eng::Engine& engine, GameHandler* game) : engine_(engine), game_(game) {}

GameHandler* Session::game() {
    return game_.Get();
}

void Session::SetBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    engine_.ApplicationPause(background);
}

Runner::Runner(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd)
    : impl_(std::make_unique<Impl>(program, options, script, frontEnd)) {}

Runner::~Runner() = default;

void Runner::Start() {
    impl_->Start();
}

bool Runner::Step() {
    return impl_->Step();
}

int Runner::Finish() {
    return impl_->Finish();
}

Session* Runner::session() {
    return impl_->session();
}

int RunGame(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd) {
    Runner runner(program, options, script, frontEnd);
    runner.Start();
    while (runner.Step()) {
    }
    return runner.Finish();
}

}  // namespace headless
