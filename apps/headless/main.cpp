// voltaro-headless: the game without a window. A simulated clock, scripted input and a JSON state
// dump, for tests, bots, benchmarks and replays.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/FileAnalytics.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/headless/Script.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"

namespace {

constexpr int kDefaultSeed = 1;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kDefaultRunSeconds = 1.0;

const char* kUsage =
    "Usage: voltaro-headless [options]\n"
    "\n"
    "Runs Voltaro without a window on a simulated clock (60 frames per second).\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR     where saves live (default: $XDG_DATA_HOME/voltaro or ~/.local/share/voltaro)\n"
    "  --test-mode        turn on the game's test mode; its trace lines go to standard output\n"
    "  --seconds S        run for S seconds of game-clock time in all (default 1 without a script)\n"
    "  --frames N         run for N frames in all\n"
    "  --seed N           seed of the global random generator (default 1, so runs repeat)\n"
    "  --script FILE      scripted input, one command per line (see README)\n"
    "  --dump FILE        write a JSON state dump at the end ('-' for standard output)\n"
    "  --help             show this text\n"
    "\n"
    "Script commands: wait SECONDS, frames N, press X Y, move X Y, release, tap X Y,\n"
    "button OBJECT-NAME, pause, resume, dump FILE; '#' starts a comment.\n"
    "Exit status: 0 done, 1 a problem while running, 2 bad options or script.\n";

struct Options {
    std::filesystem::path dataDir;
    bool testMode = false;
    std::optional<double> seconds;
    std::optional<long> frames;
    int seed = kDefaultSeed;
    std::string scriptPath;
    std::string dumpPath;
};

int Usage(const std::string& message) {
    std::cerr << "voltaro-headless: " << message << "\n(try --help)\n";
    return 2;
}

template <class T>
bool ParseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto r = std::from_chars(text, end, out);
    return r.ec == std::errc() && r.ptr == end && *text != '\0';
}

bool WriteText(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    return static_cast<bool>(out.flush());
}

class Runner {
public:
    explicit Runner(eng::Engine& engine) : engine_(engine) {}

    void Frames(long n) {
        if (paused_) return;  // nothing runs while the app is in the background
        for (long i = 0; i < n; ++i) {
            engine_.Frame(kFrameSeconds);
            for (auto& name : engine_.missingButtons()) missing_.push_back(name);
        }
    }
    // Whole frames for `seconds` of the game clock at the runner's frame time.
    static long FramesFor(double seconds) { return static_cast<long>(std::llround(seconds / kFrameSeconds)); }

    void Pause(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        engine_.ApplicationPause(paused);
    }
    bool paused() const { return paused_; }
    std::vector<std::string> TakeMissingButtons() { return std::exchange(missing_, {}); }
    long framesRun() const { return static_cast<long>(engine_.time().frameCount); }

private:
    eng::Engine& engine_;
    bool paused_ = false;
    std::vector<std::string> missing_;
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return args[++i].c_str();
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--test-mode") {
            opt.testMode = true;
        } else if (a == "--data-dir") {
            const char* v = value("DIR");
            if (!v || !*v) return Usage("--data-dir needs a folder");
            opt.dataDir = v;
        } else if (a == "--seconds") {
            const char* v = value("S");
            double s;
            if (!v || !ParseNumber(v, s) || !std::isfinite(s) || s < 0 || s > 1e6)
                return Usage("--seconds needs a number of seconds from 0 to 1000000");
            opt.seconds = s;
        } else if (a == "--frames") {
            const char* v = value("N");
            long n;
            if (!v || !ParseNumber(v, n) || n < 0 || n > 100000000)
                return Usage("--frames needs a whole number from 0 to 100000000");
            opt.frames = n;
        } else if (a == "--seed") {
            const char* v = value("N");
            if (!v || !ParseNumber(v, opt.seed)) return Usage("--seed needs a whole number");
        } else if (a == "--script") {
            const char* v = value("FILE");
            if (!v || !*v) return Usage("--script needs a file");
            opt.scriptPath = v;
        } else if (a == "--dump") {
            const char* v = value("FILE");
            if (!v || !*v) return Usage("--dump needs a file or '-'");
            opt.dumpPath = v;
        } else {
            return Usage("unknown option '" + a + "'");
        }
    }
    if (opt.seconds && opt.frames) return Usage("give --seconds or --frames, not both");

    // The whole script is read and checked before anything runs or is written.
    std::vector<headless::Command> script;
    if (!opt.scriptPath.empty()) {
        std::ifstream in(opt.scriptPath, std::ios::binary);
        if (!in) return Usage("cannot read script '" + opt.scriptPath + "': " + std::strerror(errno));
        std::stringstream ss;
        ss << in.rdbuf();
        headless::ParseError err{};
        auto parsed = headless::ParseScript(ss.str(), &err);
        if (!parsed) {
            std::cerr << "voltaro-headless: " << opt.scriptPath << ": " << err.message << "\n";
            return 2;
        }
        script = std::move(*parsed);
    }

    // Trace lines: in test mode everything goes to standard output in order; otherwise only
    // warnings and errors are shown, on standard error.
    int token = eng::Log::AddListener([&](const std::string& m, const std::string& trace, eng::LogType t) {
        if (opt.testMode) {
            if (t == eng::LogType::Log) std::cout << m << '\n';
            else std::cout << '[' << eng::LogTypeName(t) << "] " << m << '\n';
            if (!trace.empty()) std::cout << trace << '\n';
        } else if (t != eng::LogType::Log) {
            std::cerr << '[' << eng::LogTypeName(t) << "] " << m << '\n';
        }
    });

    int status = 0;
    {
        eng::Engine::Config config;
        config.dataFolder = opt.dataDir;
        config.seed = opt.seed;
        eng::Engine engine(config);
        engine.SetAnalytics(std::make_unique<eng::FileAnalytics>(
            engine.dataFolder(), [&engine] { return engine.time().unscaledTime; }));
        GameHandler* game = scene::BuildStartupScene(engine, {opt.testMode});
        eng::Handle<GameHandler> gameHandle = game;
        engine.RunStarts();
        Runner run(engine);

        auto dumpTo = [&](const std::string& path) {
            if (!WriteText(path, scene::StateDumpText(gameHandle.Get()))) {
                std::cerr << "voltaro-headless: cannot write dump '" << path << "'\n";
                status = 1;
            }
        };

        for (const auto& c : script) {
            using K = headless::Command::Kind;
            auto& input = engine.input();
            switch (c.kind) {
                case K::Wait: run.Frames(Runner::FramesFor(c.seconds)); break;
                case K::Frames: run.Frames(c.frames); break;
                case K::Press: input.QueuePointerDown({c.x, c.y}); run.Frames(1); break;
                case K::Move: input.QueuePointerMove({c.x, c.y}); run.Frames(1); break;
                case K::Release: input.QueuePointerUp(input.pointerPosition()); run.Frames(1); break;
                case K::Tap:
                    input.QueuePointerDown({c.x, c.y});
                    input.QueuePointerUp({c.x, c.y});
                    run.Frames(1);
                    break;
                case K::Button: input.QueueButtonPress(c.text); run.Frames(1); break;
                case K::Pause: run.Pause(true); break;
                case K::Resume: run.Pause(false); break;
                case K::Dump: dumpTo(c.text); break;
            }
            for (auto& name : run.TakeMissingButtons()) {
                std::cerr << "voltaro-headless: " << opt.scriptPath << ": line " << c.line
                          << ": no active button named '" << name << "'\n";
                status = 1;
            }
            if (status) break;
        }

        if (status == 0) {
            long total = opt.frames ? *opt.frames
                         : opt.seconds ? Runner::FramesFor(*opt.seconds)
                         : script.empty() ? Runner::FramesFor(kDefaultRunSeconds)
                                          : 0;
            if (!run.paused()) run.Frames(std::max(0L, total - run.framesRun()));
        }

        // Leaving is the app going to the background for good: the game saves as on a pause, and
        // the store is committed to disk.
        run.Pause(true);
        if (!engine.settings().Flush()) status = status ? status : 1;
        if (!opt.dumpPath.empty()) dumpTo(opt.dumpPath);
    }
    eng::Log::RemoveListener(token);
    std::cout << std::flush;
    return status;
}
