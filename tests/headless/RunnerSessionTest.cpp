// The runner's shared half in-process: options, screenshot lines, and the order a run calls its
// front end in (frames, screenshots, the exit-time pause), with a front end that records.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "engine/Ui.h"
#include "frontend/Runner.h"

namespace {

using headless::Command;
using headless::Options;
using headless::Program;

Program MakeProgram(bool window = false, bool untilClosed = false) {
    Program p;
    p.name = "prog";
    p.description = "A test program.";
    p.windowOptions = window;
    p.pictureOptions = window;
    p.runsUntilClosed = untilClosed;
    return p;
}

// ---- Options ---------------------------------------------------------------------------------

struct Parsed {
    headless::ParsedOptions result;
    std::string out, err;
};

Parsed Parse(const Program& program, std::vector<std::string> args) {
    std::ostringstream out, err;
    Parsed p{headless::ParseOptions(program, args, out, err), {}, {}};
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(RunnerOptionsTest, EveryOptionLandsInItsField) {
    Parsed p =
        Parse(MakeProgram(true), {"--data-dir", "/x/y", "--test-mode", "--frames", "12", "--seed", "-7",
                                  "--script", "s.txt", "--dump", "-", "--screenshot", "a.png",
                                  "--window-size", "400x866", "--debug-menu", "--levels", "5", "--autoplay"});
    ASSERT_TRUE(p.result.options) << p.err;
    const Options& o = *p.result.options;
    EXPECT_EQ(o.dataDir, "/x/y");
    EXPECT_TRUE(o.testMode);
    EXPECT_EQ(o.frames, 12);
    EXPECT_FALSE(o.seconds);
    EXPECT_EQ(o.seed, -7);
    EXPECT_EQ(o.scriptPath, "s.txt");
    EXPECT_EQ(o.dumpPath, "-");
    EXPECT_EQ(o.screenshotPath, "a.png");
    ASSERT_TRUE(o.windowSize);
    EXPECT_EQ(o.windowSize->width, 400);
    EXPECT_EQ(o.windowSize->height, 866);
    EXPECT_TRUE(o.debugMenu);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.autoplayLevels, 5);
    EXPECT_TRUE(o.Timed());

    // A name that starts with "--" is given as a path of its own.
    Parsed dashed = Parse(MakeProgram(), {"--data-dir", "./--autoplay", "--dump", "./--x.json"});
    ASSERT_TRUE(dashed.result.options) << dashed.err;
    EXPECT_EQ(dashed.result.options->dataDir, "./--autoplay");
    EXPECT_EQ(dashed.result.options->dumpPath, "./--x.json");

    Parsed plain = Parse(MakeProgram(), {});
    ASSERT_TRUE(plain.result.options);
    EXPECT_FALSE(plain.result.options->Timed());
    EXPECT_FALSE(plain.result.options->debugMenu);
    EXPECT_EQ(plain.result.options->seed, headless::kDefaultSeed);
    EXPECT_TRUE(Parse(MakeProgram(), {"--seconds", "0.5"}).result.options->Timed());
}

TEST(RunnerOptionsTest, TheIdleHintIsForAPersonPlayingUnlessAskedFor) {
    struct Case {
        bool untilClosed;
        std::vector<std::string> args;
        bool wanted;
    } cases[] = {
        {true, {}, true},    // the window, played until closed
        {false, {}, false},  // the headless runner's one second
        {true, {"--seconds", "30"}, false},
        {true, {"--script", "s.txt"}, false},
        {true, {"--autoplay"}, false},
        {false, {"--autoplay", "--idle-hint"}, true},
        {false, {"--script", "s.txt", "--idle-hint"}, true},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(MakeProgram(false, c.untilClosed), c.args);
        ASSERT_TRUE(p.result.options) << p.err;
        EXPECT_EQ(p.result.options->IdleHintWanted(c.untilClosed), c.wanted)
            << (c.args.empty() ? "no options" : c.args[0]) << (c.untilClosed ? " until closed" : "");
    }
}

TEST(RunnerOptionsTest, BadOptionsAreNamedAndGiveStatusTwo) {
    struct Case {
        bool window;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {true, {"--window-size", "0x100"}, "--window-size needs WIDTHxHEIGHT"},
        {true, {"--window-size", "100x"}, "--window-size needs WIDTHxHEIGHT"},
        {true, {"--window-size", "100x200x3"}, "--window-size needs WIDTHxHEIGHT"},
        {true, {"--window-size", "99999x100"}, "--window-size needs WIDTHxHEIGHT"},
        {true, {"--window-size"}, "--window-size needs WIDTHxHEIGHT"},
        {true, {"--render-scale", "0.4"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {true, {"--render-scale", "1.01"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {true, {"--render-scale", "0.75x"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {true, {"--render-scale", "nan"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {true, {"--render-scale", "Auto"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {true, {"--render-scale"}, "--render-scale needs 'auto' or a number from 0.5 to 1"},
        {false, {"--render-scale", "1"}, "unknown option '--render-scale'"},
        // Only a program with a window takes window options.
        {false, {"--window-size", "100x200"}, "unknown option '--window-size'"},
        {false, {"--screenshot"}, "--screenshot needs a file"},
        {false, {"--screenshot", "-"}, "--screenshot needs a file"},
        {false, {"--frames", "1.5"}, "--frames needs a whole number"},
        {false, {"--seconds", "inf"}, "--seconds needs a number"},
        {false, {"--seed", "x"}, "--seed needs a whole number"},
        {false, {"--frames", "2", "--seconds", "1"}, "give --seconds or --frames, not both"},
        // An option where a value belongs is a forgotten value, never a file named like an option.
        {false,
         {"--data-dir", "--autoplay"},
         "--data-dir needs a folder; '--autoplay' is an option, not a value (for a name that starts with "
         "'--', "
         "write ./--autoplay)\n"},
        {false,
         {"--dump", "--seconds", "1"},
         "--dump needs a file or '-'; '--seconds' is an option, not a value ("},
        {false, {"--script", "--test-mode"}, "--script needs a file; '--test-mode' is an option"},
        {false, {"--screenshot", "--dump", "-"}, "--screenshot needs a file; '--dump' is an option"},
        {false,
         {"--seconds", "--frames", "3"},
         "--seconds needs a number of seconds from 0 to 1000000; '--frames' is an option, not a value\n"},
        {false,
         {"--levels", "--autoplay"},
         "--levels needs a whole number from 1 to 100000; '--autoplay' is an option"},
        // --levels means nothing without the player it counts for.
        {false, {"--levels", "3"}, "--levels counts the levels --autoplay plays; give --autoplay too"},
        {false, {"--levels", "3", "--frames", "9"}, "--levels counts the levels --autoplay plays"},
        // An unknown option is quoted only as far as one can read.
        {false, {"--" + std::string(1 << 20, 'z')}, "unknown option '--" + std::string(58, 'z') + "...'\n"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(MakeProgram(c.window), c.args);
        const std::string shown = c.args[0].substr(0, 40);
        EXPECT_FALSE(p.result.options) << shown;
        EXPECT_EQ(p.result.exitStatus, 2) << shown;
        EXPECT_EQ(p.err.rfind("prog: " + c.message, 0), 0u) << p.err.substr(0, 400);
        EXPECT_LT(p.err.size(), 300u) << shown;
        EXPECT_TRUE(p.out.empty());
    }
}

TEST(RunnerOptionsTest, RenderScaleIsANumberOrAuto) {
    struct Case {
        std::vector<std::string> args;
        bool given;
        std::optional<float> scale;
    };
    const Case cases[] = {
        {{}, false, std::nullopt},
        {{"--render-scale", "auto"}, true, std::nullopt},
        {{"--render-scale", "0.5"}, true, 0.5f},
        {{"--render-scale", "0.75"}, true, 0.75f},
        {{"--render-scale", "1"}, true, 1.0f},
        // The last one given holds.
        {{"--render-scale", "0.6", "--render-scale", "auto"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
        Parsed p = Parse(MakeProgram(true), c.args);
        ASSERT_TRUE(p.result.options) << p.err;
        EXPECT_EQ(p.result.options->renderScaleGiven, c.given);
        EXPECT_EQ(p.result.options->renderScale, c.scale);
    }
}

TEST(RunnerOptionsTest, HelpListsWhatTheProgramTakes) {
    Parsed window = Parse(MakeProgram(true, true), {"--frames", "3", "--help"});
    EXPECT_FALSE(window.result.options);
    EXPECT_EQ(window.result.exitStatus, 0);
    EXPECT_NE(window.out.find("--window-size"), std::string::npos);
    EXPECT_NE(window.out.find("--screenshot FILE"), std::string::npos);
    EXPECT_NE(window.out.find("until the window is closed"), std::string::npos);
    EXPECT_NE(window.out.find(
                  "  --debug-menu       show the tester's debug menu button (always shown in test mode)\n"),
              std::string::npos);
    Parsed plain = Parse(MakeProgram(), {"-h"});
    EXPECT_EQ(plain.out.find("--window-size"), std::string::npos);
    EXPECT_NE(plain.out.find("runs for one second"), std::string::npos);
    EXPECT_NE(plain.out.find("screenshot FILE"), std::string::npos);
}

// ---- Screenshot lines --------------------------------------------------------------------------

TEST(RunnerScriptTest, ScreenshotLinesNeedAFrontEndThatDraws) {
    headless::ParseError err{};
    EXPECT_FALSE(headless::ParseScript("wait 1\nscreenshot a.png\n", &err));
    EXPECT_EQ(err.line, 2);
    EXPECT_EQ(err.message, "line 2: screenshot needs a front end that draws; this one does not");

    auto parsed =
        headless::ParseScript("wait 1\nscreenshot out/a.png # the menu\n", &err, {.screenshots = true});
    ASSERT_TRUE(parsed) << err.message;
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[1].kind, Command::Kind::Screenshot);
    EXPECT_EQ(parsed->Text((*parsed)[1]), "out/a.png");
    EXPECT_EQ((*parsed)[1].line, 2);

    for (const char* bad : {"screenshot\n", "screenshot a.png b.png\n"}) {
        EXPECT_FALSE(headless::ParseScript(bad, &err, {.screenshots = true})) << bad;
        EXPECT_EQ(err.message, "line 1: screenshot takes one file name") << bad;
    }
}

// ---- The run ---------------------------------------------------------------------------------

// Writes down when the app went away and came back, as the frame it happened at.
class PauseRecorder : public eng::Component {
    ENGINE_COMPONENT(PauseRecorder)
  public:
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override {
        log->push_back((paused ? "pause@" : "resume@") +
                       std::to_string(eng::Engine::Current().time().frameCount));
    }
};

// Simulated frames; records screenshots and can fail one or quit after a number of frames.
class RecordingFrontEnd : public headless::SimulatedClockFrontEnd {
  public:
    std::vector<std::string> log;
    std::string failShot;  // this path's screenshot fails
    long quitAfter = -1;   // the user quits once this many frames have run

    void Attach(eng::Engine& engine) override {
        engine.scene().CreateObject("Pause Recorder")->AddComponent<PauseRecorder>()->log = &log;
        if (slowWrites.count() > 0)
            engine.settings().beforeEachWrite = [d = slowWrites] { std::this_thread::sleep_for(d); };
    }
    // What the store file held when the run let the app go, and what the store held then.
    std::chrono::milliseconds slowWrites{0};  // every write of the store takes this long
    std::map<std::string, std::string, std::less<>> onDiskAtDetach, inMemoryAtDetach;
    void Detach(eng::Engine& engine) override {
        onDiskAtDetach = eng::SettingsStore(engine.settings().folder()).Entries();
        inMemoryAtDetach = engine.settings().Entries();
    }
    eng::DeviceInfo device;  // the screen the engine is made for
    eng::DeviceInfo Device() const override { return device; }
    // Where the pointer was, in screen pixels, after each frame that held it down.
    std::vector<eng::Vec2> heldAt;
    double realFrameSeconds = 0;  // above 0: frames take this long, as a slow window's would
    bool RealTime() const override { return realFrameSeconds > 0; }
    bool Frame(headless::Session& session) override {
        if (quitAfter >= 0 && static_cast<long>(session.engine().time().frameCount) >= quitAfter)
            return false;
        bool more = true;
        if (realFrameSeconds > 0)
            session.engine().Frame(realFrameSeconds);
        else
            more = SimulatedClockFrontEnd::Frame(session);
        if (session.engine().input().pointerHeld())
            heldAt.push_back(session.engine().input().pointerPosition());
        return more;
    }
    std::string Screenshot(headless::Session& session, const std::filesystem::path& path) override {
        log.push_back("shot " + path.string() + "@" + std::to_string(session.engine().time().frameCount));
        return path == failShot ? "disk full" : "";
    }
};

class RunnerSessionTest : public ::testing::Test {
  protected:
    int Run(const std::string& scriptText, Options options, const Program& program = MakeProgram()) {
        if (options.dataDir.empty()) options.dataDir = dir_.path() / "data";
        headless::Script script;
        if (!scriptText.empty()) {
            options.scriptPath = "s.txt";
            headless::ParseError err{};
            auto parsed = headless::ParseScript(scriptText, &err, {.screenshots = true});
            EXPECT_TRUE(parsed) << err.message;
            if (parsed) script = *parsed;
        }
        testing::internal::CaptureStderr();
        int status = headless::RunGame(program, options, script, frontEnd_);
        err_ = testing::internal::GetCapturedStderr();
        return status;
    }
    bool Saved() const { return std::filesystem::exists(dir_.path() / "data" / "settings.json"); }

    test::TempFolder dir_;
    RecordingFrontEnd frontEnd_;
    std::string err_;
};

TEST_F(RunnerSessionTest, ScreenshotsComeWhereTheScriptPutsThemAndTheLastAfterAllFrames) {
    Options o;
    o.frames = 40;
    o.screenshotPath = "end.png";
    ASSERT_EQ(Run("frames 3\nscreenshot a.png\nwait 0.5\nscreenshot b.png\n", o), 0) << err_;
    std::vector<std::string> expected = {"shot a.png@3", "shot b.png@33", "shot end.png@40", "pause@40"};
    EXPECT_EQ(frontEnd_.log, expected);
    EXPECT_TRUE(Saved());
}

// In a window frames take what they take: waits and --seconds then count the game's clock, so a
// slow machine shows the same moment of the game, only with fewer frames.
TEST_F(RunnerSessionTest, RealTimeFrontEndsWaitByTheClockNotByFrames) {
    frontEnd_.realFrameSeconds = 0.05;
    Options o;
    o.seconds = 2;
    ASSERT_EQ(Run("wait 1.2\nscreenshot a.png\n", o), 0) << err_;
    std::vector<std::string> expected = {"shot a.png@24", "pause@40"};
    EXPECT_EQ(frontEnd_.log, expected);
}

TEST_F(RunnerSessionTest, FailedScreenshotNamesItsLineAndEndsTheRunButStillSaves) {
    Options o;
    o.frames = 40;
    frontEnd_.failShot = "b.png";
    EXPECT_EQ(Run("frames 3\nscreenshot a.png\nwait 0.5\nscreenshot b.png\nframes 2\n", o), 1);
    EXPECT_NE(err_.find("prog: s.txt: line 4: cannot take screenshot 'b.png': disk full"), std::string::npos)
        << err_;
    std::vector<std::string> expected = {"shot a.png@3", "shot b.png@33", "pause@33"};
    EXPECT_EQ(frontEnd_.log, expected);
    EXPECT_TRUE(Saved());
}

// A printed result is a stored one: a level whose record did not reach the disk says so with the
// reason, and the run fails.
TEST_F(RunnerSessionTest, AnAutoplayedLevelSaysWhenItsRecordDidNotReachTheDisk) {
    struct Case {
        const char* name;
        bool storeInTheWay;                    // a folder where the store writes its temporary file
        std::chrono::milliseconds slowWrites;  // longer than the 2 s a line waits
        std::string line;                      // how the level's line starts
        int status;
    } cases[] = {
        {"stored", false, {}, "level 1: won, ", 0},
        {"the store file cannot be written",
         true,
         {},
         "level 1: won (not saved: cannot write the store file STORE: cannot create STORE.tmp: a folder "
         "stands there; it is left as it is), ",
         1},
        {"the write outlasts the wait", false, std::chrono::milliseconds(2300),
         "level 1: won (not saved: the store was still being written after 2000 ms), ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        Options o;
        o.dataDir = dir.path() / "data";
        o.autoplay = true;
        const std::string store = (dir.path() / "data" / "settings.json").string();
        if (c.storeInTheWay) std::filesystem::create_directories(store + ".tmp/in the way");
        RecordingFrontEnd frontEnd;
        frontEnd.slowWrites = c.slowWrites;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = headless::RunGame(MakeProgram(), o, headless::Script{}, frontEnd);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        std::string expected = c.line;
        for (size_t at; (at = expected.find("STORE")) != std::string::npos;) expected.replace(at, 5, store);
        EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
        EXPECT_EQ(status, c.status) << err;
    }
}

// The end of a run waits for the store's writer, however slow the disk: everything the game
// committed on its way out is on disk before the front end lets go of the app.
TEST_F(RunnerSessionTest, TheExitWaitsForTheWriterBeforeTheAppIsLetGo) {
    frontEnd_.slowWrites = std::chrono::milliseconds(150);
    Options o;
    o.frames = 2;
    o.level = 4;
    ASSERT_EQ(Run("", o), 0) << err_;
    // The level the run started at is the progress it leaves, on disk as in memory.
    EXPECT_NE(frontEnd_.inMemoryAtDetach["GameDatabase"].find("\"GamingFinalLevel\":4"), std::string::npos);
    EXPECT_EQ(frontEnd_.onDiskAtDetach, frontEnd_.inMemoryAtDetach);
}

TEST_F(RunnerSessionTest, TheGameSeesEachTripToTheBackgroundOnce) {
    // A script that pauses runs no frames while away; the exit pause comes after the resume, and
    // a script that ends paused is not paused a second time on the way out.
    ASSERT_EQ(Run("frames 2\npause\nwait 1\npause\nresume\nframes 2\n", {}), 0) << err_;
    std::vector<std::string> expected = {"pause@2", "resume@2", "pause@4"};
    EXPECT_EQ(frontEnd_.log, expected);

    frontEnd_.log.clear();
    ASSERT_EQ(Run("frames 2\npause\n", {}), 0) << err_;
    expected = {"pause@2"};
    EXPECT_EQ(frontEnd_.log, expected);
}

TEST_F(RunnerSessionTest, WindowedRunGoesOnUntilTheUserQuitsUnlessTimed) {
    frontEnd_.quitAfter = 7;
    ASSERT_EQ(Run("", {}, MakeProgram(true, true)), 0) << err_;
    std::vector<std::string> expected = {"pause@7"};
    EXPECT_EQ(frontEnd_.log, expected);
    EXPECT_TRUE(Saved());

    // With a length the run stops there, and quitting early ends a script without an error.
    frontEnd_.log.clear();
    Options timed;
    timed.frames = 3;
    ASSERT_EQ(Run("", timed, MakeProgram(true, true)), 0) << err_;
    expected = {"pause@3"};
    EXPECT_EQ(frontEnd_.log, expected);

    frontEnd_.log.clear();
    frontEnd_.quitAfter = 5;
    Options shot;
    shot.screenshotPath = "last.png";
    ASSERT_EQ(Run("wait 1\nscreenshot never.png\n", shot, MakeProgram(true, true)), 0) << err_;
    expected = {"shot last.png@5", "pause@5"};
    EXPECT_EQ(frontEnd_.log, expected);
}

// A front end that brings the frames itself, one step at a time (as the browser's animation
// frames do), gets the run a loop gets: never more than one frame a step, the screenshots and
// trips to the background at the same frames, the same dumps, the same exit status.
TEST_F(RunnerSessionTest, SteppedOneFrameAtATimeTheRunIsTheWholeRun) {
    const std::filesystem::path dir = dir_.path();
    const std::string text = "frames 3\nscreenshot a.png\nwait 0.5\npause\ndump " + (dir / "DUMP").string() +
                             "\nresume\ntap 562 2330\nwait 4.3\nautoplay 1\nscreenshot b.png\n";
    auto options = [&](const std::string& name) {
        Options o;
        o.frames = 40;
        o.dataDir = dir / (name + "-data");
        o.dumpPath = (dir / (name + ".json")).string();
        o.screenshotPath = "end.png";
        return o;
    };
    auto scriptFor = [&](const std::string& name) {
        std::string t = text;
        t.replace(t.find("DUMP"), 4, name + "-mid.json");
        headless::ParseError err{};
        auto parsed = headless::ParseScript(t, &err, {.screenshots = true});
        EXPECT_TRUE(parsed) << err.message;
        return parsed.value_or(headless::Script{});
    };

    const Options loopOptions = options("loop");
    const headless::Script loopScript = scriptFor("loop");
    RecordingFrontEnd loopFront;
    ASSERT_EQ(headless::RunGame(MakeProgram(), loopOptions, loopScript, loopFront), 0);

    const Options stepOptions = options("step");
    const headless::Script stepScript = scriptFor("step");
    RecordingFrontEnd stepFront;
    headless::Runner runner(MakeProgram(), stepOptions, stepScript, stepFront);
    EXPECT_EQ(runner.session(), nullptr);
    runner.Start();
    ASSERT_NE(runner.session(), nullptr);
    uint64_t before = runner.session()->engine().time().frameCount;
    long steps = 0, stepsWithoutFrame = 0;
    while (runner.Step()) {
        const uint64_t now = runner.session()->engine().time().frameCount;
        ASSERT_LE(now - before, 1u) << "step " << steps;
        if (now == before) ++stepsWithoutFrame;
        before = now;
        ++steps;
    }
    EXPECT_FALSE(runner.Step()) << "a finished run stays finished";
    EXPECT_EQ(runner.Finish(), 0);
    EXPECT_EQ(runner.session(), nullptr);

    EXPECT_EQ(stepFront.log, loopFront.log);
    EXPECT_GT(steps, 400) << "the level was played";
    EXPECT_EQ(stepsWithoutFrame, 0) << "every step but the last runs a frame";
    EXPECT_EQ(test::ReadFile(dir / "step-mid.json"), test::ReadFile(dir / "loop-mid.json"));
    EXPECT_EQ(test::ReadFile(dir / "step.json"), test::ReadFile(dir / "loop.json"));
    EXPECT_FALSE(test::ReadFile(dir / "step.json").empty());
}

TEST_F(RunnerSessionTest, WithoutAWindowTheDefaultRunIsOneSecond) {
    frontEnd_.quitAfter = -1;
    ASSERT_EQ(Run("", {}), 0) << err_;
    std::vector<std::string> expected = {"pause@60"};
    EXPECT_EQ(frontEnd_.log, expected);
}

// Script points and the dump's press points are points of the 1125 x 2436 canvas on any screen:
// the same script presses the same battery on a phone-sized screen, a small window with bars at
// its sides, and a large one.
TEST_F(RunnerSessionTest, ScriptPointsAndPressPointsAreCanvasPointsOnAnyScreen) {
    struct Size {
        int w, h;
    } sizes[] = {{1125, 2436}, {600, 1000}, {2250, 4872}, {700, 1100}};
    const std::string start = "wait 0.5\ntap 562 2330\nwait 4.5\ntap 562 2330\nwait 0.5\n";
    auto dumpAt = [&](const char* name) { return (dir_.path() / name).string(); };
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return nlohmann::json::parse(in, nullptr, false);
    };
    // Where the dump says the second base of the first group is to be pressed.
    Options o;
    o.level = 1;
    ASSERT_EQ(Run(start + "dump " + dumpAt("board.json") + "\n", o), 0) << err_;
    nlohmann::json board = read(dumpAt("board.json"))["board"];
    ASSERT_TRUE(board.is_object());
    const auto& target = board["groups"][0]["bases"][1]["screen"];
    const float x = target[0].get<float>(), y = target[1].get<float>();
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        // A fresh data folder each time: every run starts from the same record.
        o.dataDir = dir_.path() / ("data-" + std::to_string(size.w) + "x" + std::to_string(size.h));
        frontEnd_.device.screenWidth = size.w;
        frontEnd_.device.screenHeight = size.h;
        frontEnd_.heldAt.clear();
        const std::string script = start + "press " + std::to_string(x) + " " + std::to_string(y) +
                                   "\nrelease\nframes 2\ndump " + dumpAt("after.json") + "\n";
        ASSERT_EQ(Run(script, o), 0) << err_;
        nlohmann::json after = read(dumpAt("after.json"));
        ASSERT_TRUE(after.is_object());
        EXPECT_EQ(after["board"]["groups"], board["groups"])
            << "press points differ from the full-size screen's";
        EXPECT_EQ(after["board"]["chosenBase"].dump(), "\"0,0#1\"");
        // The finger was where the canvas point lies on this screen.
        ASSERT_FALSE(frontEnd_.heldAt.empty());
        eng::CanvasScaler scaler{static_cast<float>(size.w), static_cast<float>(size.h)};
        const eng::Vec2 canvas = scaler.ScreenToCanvas(frontEnd_.heldAt.back());
        EXPECT_NEAR(canvas.x, x, 0.01);
        EXPECT_NEAR(canvas.y, y, 0.01);
    }
}

}  // namespace
