/*
 * Turns a command line into one finished run of the game and an exit status. ParseOptions and
 * LoadScript check the input before anything is built; RunGame then makes the engine, attaches the
 * front end, builds the scene and hands a Session to ScriptedRun. ScriptedRun plays the script,
 * then the built-in player, then the remaining frames, and advances the game through
 * FrontEnd::Frame. Failures collect in its status and in RunGame's own, while a closed window only
 * sets its quit flag. The order at the end matters: the game is paused, the store is flushed, the
 * dump is written and the front end detaches, with the engine still alive.
 */
#include "frontend/Runner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/FileAnalytics.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/Showcase.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace headless {

namespace {

// Window sizes beyond this are typing mistakes rather than screens.
constexpr int kMaxWindowSide = 16384;

// True only when the whole text is one number: for "12x" from_chars stops at the x, so r.ptr is
// not end and the text is refused. Leading spaces and a leading '+' are refused too, and a value
// too large for T comes back as an error with `out` left as it was.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto r = std::from_chars(begin, end, out);
    return r.ec == std::errc() && r.ptr == end && !text.empty();
}

// Splits at the first 'x', so "1280x720" gives 1280 and 720, while "x720" fails on its empty width
// and "1x2x3" on its height "2x3". `out` is written only when both sides parse and lie in range.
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
std::string ShownPath(std::string_view path) { return Excerpt(path, 200); }

// Trace lines: in test mode everything goes to standard output in order; otherwise only warnings
// and errors are shown, on standard error. Removed with the object.
class TraceToConsole {
public:
    // The listener captures the flag by value and not `this`, so it doesn't depend on the object's
    // address; the token is all the destructor needs to take it off again.
    explicit TraceToConsole(bool testMode) {
        token_ = eng::Log::AddListener([testMode](const std::string& m, const std::string& trace, eng::LogType t) {
            if (testMode) {
                // Ordinary lines go out bare and the others carry their type in brackets, so a
                // reader of the output can tell them apart.
                if (t == eng::LogType::Log) std::cout << m << '\n';
                else std::cout << '[' << eng::LogTypeName(t) << "] " << m << '\n';
                if (!trace.empty()) std::cout << trace << '\n';
            } else if (t != eng::LogType::Log) {
                std::cerr << '[' << eng::LogTypeName(t) << "] " << m << '\n';
            }
        });
    }
    ~TraceToConsole() { eng::Log::RemoveListener(token_); }
    // A copy would hold the same token, and the first of the two to go would remove the listener
    // while the other still counted on it.
    TraceToConsole(const TraceToConsole&) = delete;
    TraceToConsole& operator=(const TraceToConsole&) = delete;

private:
    int token_ = 0;
};

// Runs the script and the frames after it for one session, remembering the exit status.
class ScriptedRun {
public:
    // Keeps references to all four arguments, so they must outlive the run; RunGame declares it
    // after them.
    ScriptedRun(const Program& program, const Options& options, Session& session, FrontEnd& frontEnd)
        : program_(program), options_(options), session_(session), frontEnd_(frontEnd) {}

    int status() const { return status_; }
    // Set when a frame reports that the run is over. It stops the later phases just as a failure
    // does but leaves the exit status alone, since closing the window is no error.
    bool quit() const { return quit_; }

    void RunScript(const Script& script) {
        for (const Command& c : script) {
            Execute(c, script);
            // The exchange empties missing_ before the loop, so each name is reported once and
            // with the line of the command whose frames turned it up. The names were gathered by
            // DrainMissing.
            for (auto& name : std::exchange(missing_, {})) {
                std::cerr << program_.name << ": " << ShownPath(options_.scriptPath) << ": line " << c.line
                          << ": no active button named '" << Excerpt(name) << "'\n";
                status_ = 1;
            }
            // The first command that fails ends the script. status_ and quit_ stay set, so
            // RunAutoplay and RunRemainder return at once when called afterwards.
            if (status_ || quit_) return;
        }
    }

    // The rest of the run after the script: up to the frame total asked for, or until the user
    // quits when the program runs that way and nothing set a length.
    void RunRemainder(bool hadScript) {
        if (status_ || quit_) return;
        // Open-ended play: the loop ends only when Frame returns false, so this way of running
        // needs a front end that can say so.
        if (program_.runsUntilClosed && !options_.Timed()) {
            while (frontEnd_.Frame(session_)) DrainMissing();
            quit_ = true;
            return;
        }
        // A script that ended on `pause` leaves the app in the background, where no frame runs, so
        // there is nothing left to wait for.
        if (session_.inBackground()) return;
        // With a real clock the length is measured in time, not frames. If the script has already
        // used more than the total, the wait is negative and Wait runs no frame.
        if (!options_.frames && frontEnd_.RealTime()) {
            double total = options_.seconds ? *options_.seconds : hadScript ? 0 : kDefaultRunSeconds;
            Wait(total - Now());
            return;
        }
        // The length covers the whole run, script included. With --seconds 2 the total is 120
        // frames; if the script took 100, 20 more follow, and if it took 150, max() makes that
        // none. After a script or autoplay with no length given the total is 0, so nothing is
        // added.
        long total = options_.frames    ? *options_.frames
                     : options_.seconds ? FramesFor(*options_.seconds)
                     : hadScript        ? 0
                                        : FramesFor(kDefaultRunSeconds);
        Frames(std::max(0L, total - FramesRun()));
    }

    // The built-in player plays its levels, printing a line for each; a level that takes far
    // longer than any level can is reported as stuck.
    void RunAutoplay() { RunAutoplay(options_.autoplayLevels, true); }

    // `levels` levels; `limited`: --seconds/--frames end the play early (the option's way; a
    // script line plays its levels whole).
    void RunAutoplay(int levels, bool limited) {
        if (status_ || quit_) return;
        scene::Autoplayer player(levels, static_cast<uint32_t>(options_.seed));
        long levelStart = FramesRun();
        // Called from inside player.Tick as a level ends. Resetting levelStart here gives the next
        // level its full allowance before it counts as stuck.
        player.onLevel = [&](const scene::AutoplayResult& r) {
            // A printed result is a stored one: the level's commit is on disk before its line
            // (the store writes on its own thread; a run killed after the line keeps the win).
            session_.engine().settings().WaitForWriter(eng::Engine::kBackgroundWriterWait);
            std::cout << scene::Autoplayer::Describe(r) << std::endl;
            levelStart = FramesRun();
        };
        constexpr long kMaxFramesPerLevel = 60L * 60 * 30;  // half an hour of game time
        // --seconds or --frames, when given, end the play early.
        const long limit = !limited        ? -1
                           : options_.frames  ? *options_.frames
                           : options_.seconds ? FramesFor(*options_.seconds)
                                              : -1;
        // Three ways to stop: no limit for a script line, the app's clock for --seconds in real
        // time, and the frame count for the rest. A limit of -1 means none was given. Frames
        // already run by the script count towards it.
        auto withinLimit = [&] {
            if (!limited) return true;
            if (options_.seconds && !options_.frames && frontEnd_.RealTime()) return Now() < *options_.seconds;
            return limit < 0 || FramesRun() < limit;
        };
        while (!player.Done() && !quit_ && withinLimit()) {
            // The allowance is 60 * 60 * 30 = 108000 frames, counted per level and not over the
            // whole play, so a long --levels run doesn't trip it.
            if (FramesRun() - levelStart > kMaxFramesPerLevel) {
                std::cerr << program_.name << ": autoplay: the level did not end within half an hour of play\n";
                status_ = 1;
                return;
            }
            // The player acts before the frame, so the input it queues is there for the frame that
            // follows.
            player.Tick(session_.engine(), session_.game());
            Frames(1);
        }
        // A moment more, so the last level's result screen and finale are fully on show for a
        // screenshot or dump that follows.
        if (player.Done()) Frames(60);
    }

    // A failed write is reported and marks the run as failed, but doesn't throw: from a script,
    // RunScript sees the status and stops; at the end, RunGame merges it into its own.
    void Dump(const std::string& path) {
        if (std::string error = WriteTextFile(path, scene::StateDumpText(session_.game())); !error.empty()) {
            std::cerr << program_.name << ": cannot write dump '" << ShownPath(path) << "': " << error << "\n";
            status_ = 1;
        }
    }

    // `where` goes before the message: a script passes its file and line, the --screenshot option
    // an empty string.
    void Screenshot(const std::string& path, const std::string& where) {
        std::string error = frontEnd_.Screenshot(session_, path);
        if (!error.empty()) {
            std::cerr << program_.name << ": " << where << "cannot take screenshot '" << ShownPath(path) << "': " << error
                      << "\n";
            status_ = 1;
        }
    }

private:
    void Execute(const Command& c, const Script& script) {
        using K = Command::Kind;
        // Pointer, button and key commands run one frame after queueing, so the game has taken the
        // input before the next script line.
        auto& input = session_.engine().input();
        // Script points are canvas points, whatever the size of the screen (or window) they land
        // on; the input takes screen pixels.
        auto at = [&] { return session_.engine().canvasScaler().CanvasToScreen({c.point.x, c.point.y}); };
        switch (c.kind) {
            case K::Wait: Wait(c.seconds); break;
            case K::Frames: Frames(c.frames); break;
            case K::Press: input.QueuePointerDown(at()); Frames(1); break;
            case K::Move: input.QueuePointerMove(at()); Frames(1); break;
            // Lifts where the pointer is now, because the command carries no point of its own.
            case K::Release: input.QueuePointerUp(input.pointerPosition()); Frames(1); break;
            case K::Tap:
                // Down and up are queued for the same frame, so a tap costs one frame where press
                // and release as separate commands cost two.
                input.QueuePointerDown(at());
                input.QueuePointerUp(at());
                Frames(1);
                break;
            case K::Button: input.QueueButtonPress(std::string(script.Text(c))); Frames(1); break;
            case K::Pause: session_.SetBackground(true); break;
            case K::Resume: session_.SetBackground(false); break;
            case K::Dump: Dump(std::string(script.Text(c))); break;
            case K::Screenshot:
                Screenshot(std::string(script.Text(c)),
                           ShownPath(options_.scriptPath) + ": line " + std::to_string(c.line) + ": ");
                break;
            // The command's `frames` field carries the number of levels here. The false lets the
            // play run its levels whole, whatever --seconds or --frames says.
            case K::Autoplay: RunAutoplay(static_cast<int>(c.frames), false); break;
            case K::Type: session_.engine().textEntry().Type(script.Text(c)); Frames(1); break;
            case K::Key: {
                using Key = eng::TextEntry::Key;
                const Key keys[] = {Key::Enter, Key::Escape, Key::Backspace};
                // For this command `frames` is an index into the array above: 0 is Enter, 1
                // Escape, 2 Backspace. The array's order must match the numbers the script parser
                // hands out.
                session_.engine().textEntry().Press(keys[c.frames]);
                Frames(1);
                break;
            }
            case K::Bridge: {
                // Addressed as the device's native side addresses the native helpers.
                const std::string_view text = script.Text(c);
                // The first word is the method and the rest, after the blanks, its argument: "Foo
                // a b" gives "Foo" and "a b". Without a blank the whole text is the method and the
                // argument is empty.
                const size_t space = text.find_first_of(" \t");
                const std::string method(text.substr(0, space));
                const std::string argument(space == std::string_view::npos ? std::string_view{}
                                                                           : text.substr(text.find_first_not_of(" \t", space)));
                session_.engine().PostBridgeMessage({"~NativeHelperHandler", method, argument});
                Frames(1);
                break;
            }
        }
    }

    void Frames(long n) {
        // This also keeps input queued during a `pause` from being taken until frames run again
        // after `resume`.
        if (session_.inBackground()) return;  // nothing runs while the app is in the background
        for (long i = 0; i < n; ++i) {
            // A false ends the batch at once, and quit_ carries that out to the loops and phases
            // above.
            if (!frontEnd_.Frame(session_)) {
                quit_ = true;
                return;
            }
            DrainMissing();
        }
    }

    // `seconds` of the game: so many 1/60 s frames on the simulated clock; in a window, frames
    // until the app's clock has moved on that far.
    void Wait(double seconds) {
        if (!frontEnd_.RealTime()) {
            Frames(FramesFor(seconds));
            return;
        }
        // The clock is read again after each frame, because a frame's length may vary in a window.
        // The 1e-6 in the test keeps a tiny rounding remainder from costing one frame more.
        const double until = Now() + seconds;
        while (!quit_ && !session_.inBackground() && Now() + 1e-6 < until) Frames(1);
    }
    double Now() const { return session_.engine().time().unscaledTime; }

    // Runs after each frame and holds the names until RunScript can report them, since only
    // RunScript knows the line number.
    void DrainMissing() {
        for (auto& name : session_.engine().missingButtons()) missing_.push_back(name);
    }

    long FramesRun() const { return static_cast<long>(session_.engine().time().frameCount); }

    const Program& program_;
    const Options& options_;
    Session& session_;
    FrontEnd& frontEnd_;
    std::vector<std::string> missing_;
    int status_ = 0;
    bool quit_ = false;
};

}  // namespace

// Rounds to the nearest frame, so a quotient that falls a hair short of a whole number doesn't
// lose one: 0.5 s is 30 frames, and 0.49 s, 29.4 frames, becomes 29.
long FramesFor(double seconds) { return static_cast<long>(std::llround(seconds / kFrameSeconds)); }

// The names, limits and defaults here are plain text, not taken from ParseOptions; a change to an
// option has to be made in both places.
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
    // Listed under the same condition as ParseOptions accepts it; elsewhere --window-size is an
    // unknown option.
    if (p.windowOptions) text += "  --window-size WxH  open the window at W x H pixels instead of fitting the display\n";
    text += "  --help             show this text\n";
    text += p.runsUntilClosed ? "\nWithout --script, --seconds or --frames the game runs until the window is closed.\n"
                              : "\nWithout --script, --seconds or --frames the game runs for one second.\n";
    text +=
        "\n"
        "Script commands: wait SECONDS, frames N, press X Y, move X Y, release, tap X Y,\n"
        "button OBJECT-NAME, pause, resume, dump FILE, screenshot FILE, type TEXT, key enter|escape|backspace,\n"
        "bridge METHOD ARG; '#' starts a comment.\n"
        "Exit status: 0 done, 1 a problem while running, 2 bad options or script.\n";
    return text;
}

// Three outcomes: options with status 0, no options with status 0 after --help, and no options
// with status 2 after a message on `err`. The first problem found ends the parsing. An option
// given twice keeps its last value.
ParsedOptions ParseOptions(const Program& program, const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
    Options opt;
    bool levelsGiven = false;
    // Set when an option's value was missing because the next argument is an option itself.
    std::string optionAsValue;
    bool pathOption = false;
    // Every refusal goes through here. For "--data-dir --autoplay" the text reads "--data-dir
    // needs a folder; '--autoplay' is an option, not a value", followed by the hint to write
    // ./--autoplay, which is given only for options that take a path.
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
            // Only a double dash marks an option, so "-" still reaches --dump and "-1" reaches the
            // number checks, which give the range in their message.
            if (args[i + 1].rfind("--", 0) == 0) {
                optionAsValue = args[i + 1];
                return std::nullopt;
            }
            // Steps the loop's own index past the value, so it isn't read as an option on the next
            // round.
            return args[++i];
        };
        // Answers at once: arguments after it are not looked at, but a bad one before it has
        // already ended the parsing with status 2.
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
            // from_chars accepts "inf" and "nan", and a NaN would pass both range tests because
            // its comparisons are false, hence isfinite.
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
            if (!v || !ParseNumber(*v, n) || n < 1 || n > 100000) return bad("--levels needs a whole number from 1 to 100000");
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
            // Unlike a dump, a screenshot cannot go to standard output, so "-" is refused.
            if (!v || v->empty() || *v == "-") return bad("--screenshot needs a file");
            opt.screenshotPath = *v;
        } else if (a == "--window-size" && program.windowOptions) {
            auto v = value();
            WindowSize size;
            if (!v || !ParseWindowSize(*v, size))
                return bad("--window-size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxWindowSide));
            opt.windowSize = size;
        } else {
            return bad("unknown option '" + Excerpt(a) + "'");
        }
    }
    // Checked after the loop, so the order in which the options were given doesn't matter.
    if (opt.seconds && opt.frames) return bad("give --seconds or --frames, not both");
    if (levelsGiven && !opt.autoplay) return bad("--levels counts the levels --autoplay plays; give --autoplay too");
    return {std::move(opt), 0};
}

// No path gives an empty script, which RunGame treats as no script at all. Nothing is returned
// only after a message has gone to `err`, so the caller needn't add one.
std::optional<Script> LoadScript(const Program& program, const std::string& path, const ScriptFeatures& features,
                                 std::ostream& err) {
    if (path.empty()) return Script{};
    auto unreadable = [&](const std::string& reason) -> std::optional<Script> {
        err << program.name << ": cannot read script '" << ShownPath(path) << "': " << reason << "\n(try --help)\n";
        return std::nullopt;
    };
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, the most a script may be";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A folder opens as a stream that reads nothing: it would run as an empty script.
    if (std::filesystem::is_directory(status)) return unreadable("it is a folder, not a file");
    // Only a regular file has a size to ask for in advance. A pipe is caught by the running total
    // in the read loop, as is a file that grows meanwhile.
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
        // The last block is usually short and puts the stream in a failed state, yet its bytes are
        // valid; gcount says how many there are, and they are parsed before `while (in)` ends the
        // loop.
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        total += got;
        if (total > kMaxScriptBytes) return unreadable(tooLarge);
        std::string_view chunk(block.data(), got);
        size_t start = 0;
        // For blocks "wa" and "it 1\nframes 2", "wa" waits in `pending`, the piece "it 1"
        // completes it to "wait 1", and start moves to 5. The rest, "frames 2", then waits in its
        // turn.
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
    // The loop ends on a read error as it does at the end of the file; without this check a script
    // cut short would run as if it were whole.
    if (in.bad()) return unreadable(std::strerror(errno));
    // A last line without a newline is still in `pending` and counts like any other.
    if (!pending.empty() && !parseLine(pending)) return std::nullopt;
    return parser.Take();
}

// Answers before the run starts, from the option and the parsed commands alone, whether any
// picture will be asked for.
bool WantsScreenshots(const Options& options, const Script& script) {
    if (!options.screenshotPath.empty()) return true;
    return std::any_of(script.begin(), script.end(),
                       [](const Command& c) { return c.kind == Command::Kind::Screenshot; });
}

// Returns an empty string on success and the reason otherwise. Missing parent folders are made,
// and an existing file is replaced.
std::string WriteTextFile(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::cout << text << std::flush;
        return {};
    }
    const std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return "cannot make the folder '" + ShownPath(file.parent_path().string()) + "': " + ec.message();
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::strerror(errno);
    out << text;
    // The text may sit in the stream's buffer until now, so a full disk can show up only at the
    // flush.
    if (!out.flush()) return "the write failed";
    return {};
}

// The default for front ends without a picture: the reason it returns makes a requested screenshot
// fail the run with status 1.
std::string FrontEnd::Screenshot(Session&, const std::filesystem::path&) { return "this front end does not draw"; }

// One fixed step per call, however long it really took, which makes runs repeatable. It doesn't
// ask for an end, so the length must come from the script or the options.
bool SimulatedClockFrontEnd::Frame(Session& session) {
    session.engine().Frame(kFrameSeconds);
    return true;
}

Session::Session(eng::Engine& engine, GameHandler* game) : engine_(engine), game_(game) {}

GameHandler* Session::game() { return game_.Get(); }

void Session::SetBackground(bool background) {
    // Only a change reaches the engine, so a script that ends on `pause` isn't paused a second
    // time when RunGame leaves.
    if (background == background_) return;
    background_ = background;
    engine_.ApplicationPause(background);
}

int RunGame(const Program& program, const Options& options, const Script& script, FrontEnd& frontEnd) {
    // Declared outside the engine's block, so the listener is still there for lines logged while
    // the engine is destroyed.
    TraceToConsole trace(options.testMode);
    int status = 0;
    {
        eng::Engine::Config config;
        config.dataFolder = options.dataDir;
        config.seed = options.seed;
        config.device = frontEnd.Device();
        eng::Engine engine(config);
        engine.SetAnalytics(std::make_unique<eng::FileAnalytics>(
            engine.dataFolder(), [&engine] { return engine.time().unscaledTime; }));
        // Comes before the scene is built and started, so what the front end installs is in place
        // for both.
        frontEnd.Attach(engine);
        // Level 0 stands for "none asked for"; it can't be mistaken for a request, as --level
        // takes numbers from 1 up.
        GameHandler* game =
            scene::BuildStartupScene(engine, {options.testMode, options.level.value_or(0), options.debugMenu,
                                              options.seed, options.IdleHintWanted(program.runsUntilClosed)});
        if (!options.showcase.empty()) scene::BuildShowcase(engine, game, options.showcase);
        engine.RunStarts();

        Session session(engine, game);
        ScriptedRun run(program, options, session, frontEnd);
        run.RunScript(script);
        if (options.autoplay) run.RunAutoplay();
        // Autoplay counts as a script here, so the default run length isn't added after its
        // levels.
        run.RunRemainder(!script.empty() || options.autoplay);
        // Taken before the final pause, while the dump further down is written after it and shows
        // the state the game was left in.
        if (!options.screenshotPath.empty()) run.Screenshot(options.screenshotPath, "");

        // Leaving is the app going to the background for good: the game saves as on a pause, and
        // the store is committed to disk.
        session.SetBackground(true);
        status = run.status();
        // Raises a clean status to 1 but leaves an earlier failure's status as it is.
        if (!engine.settings().Flush() && status == 0) status = 1;
        // A record held back to spare a damaged text that has no copy yet is progress not saved:
        // the run did not do what it should, whatever else went well.
        if (auto* ds = TechHandler::DatastoreHandler()) {
            for (const std::string& name : ds->HeldBackRecords())
                std::cerr << program.name << ": " << name
                          << " was not saved: its damaged stored text could not be copied aside first\n";
            if (!ds->HeldBackRecords().empty()) status = std::max(status, 1);
        }
        if (!options.dumpPath.empty()) {
            run.Dump(options.dumpPath);
            // The status was copied from the run before the dump, so a failed write has to be
            // merged in here.
            status = std::max(status, run.status());
        }
        // Must stay inside the block: the front end lets go of the engine while it still exists.
        frontEnd.Detach(engine);
    }
    std::cout << std::flush;
    return status;
}

}  // namespace headless
