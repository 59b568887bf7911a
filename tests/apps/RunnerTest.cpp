// The headless runner as a newcomer uses it: a separate process, its options, scripts and dump.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "KillSupport.h"
#include "ProcessSupport.h"
#include "SmallDisk.h"
#include "TestSupport.h"

namespace {

using Result = test::ProcessResult;
using test::Quote;
using test::ReadFile;
using test::WriteFile;

using test::RunHeadless;

// Runs within one test share the data folder unless they name another, which is how a later run
// sees what an earlier one saved. Each test gets a new temporary folder, so nothing passes between
// tests.
class RunnerTest : public ::testing::Test {
  protected:
    // The folder is only named here, not created; a test that seeds a store makes the folder
    // itself.
    std::string DataArg() const { return "--data-dir " + Quote((dir_.path() / "data").string()); }
    test::TempFolder dir_;
};

TEST_F(RunnerTest, StartUpTraceInOrder) {
    Result r = RunHeadless("--test-mode --seconds 1 " + DataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    // The lines that matter, in their order.
    const char* order[] = {"System info : Init TechHandler done",      "System info : Init GameManager done",
                           "System info : GameManager reset the game", "System info : Init GameSaver done",
                           "System info : Init GameHandler done",      "System info : Init GameHandler done",
                           "System info : GameManager ready the game"};
    size_t at = 0;
    for (const char* line : order) {
        size_t found = r.out.find(std::string(line) + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.out;
        at = found + 1;
    }
    // The framework's plug-ins write no start-up lines of their own.
    for (const char* plugin : {"DatastoreHandler", "StatsHandler", "NativeHelperHandler", "GeoipHandler"})
        EXPECT_EQ(r.out.find(std::string("Init ") + plugin + " done"), std::string::npos) << plugin;
}

TEST_F(RunnerTest, SecondRunLoadsWhatTheFirstSaved) {
    auto script = dir_.path() / "video.txt";
    WriteFile(script,
              "# open the debug menu, go to the game page and jump to level 24\n"
              "wait 0.5\n"
              "button Backdoor Menu Button\n"
              "button [ Game Handler ] Button\n"
              "wait 0.3\n"
              "button Video Level Button\n"
              "wait 0.5\n");
    Result first = RunHeadless("--debug-menu --script " + Quote(script.string()) + " " + DataArg());
    ASSERT_EQ(first.status, 0) << first.out;
    auto dump = dir_.path() / "dump.json";
    Result second = RunHeadless("--frames 1 --dump " + Quote(dump.string()) + " " + DataArg());
    ASSERT_EQ(second.status, 0) << second.out;
    auto d = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(d["GameDatabase"]["GamingFinalLevel"], 24);
    EXPECT_EQ(d["GameDatabase"]["gameDBDataVersionNum"], 1);
}

TEST_F(RunnerTest, TheDebugMenuButtonIsForTestersOnly) {
    auto script = dir_.path() / "menu.txt";
    WriteFile(script, "wait 0.5\nbutton Backdoor Menu Button\n");
    Result player = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(player.status, 1) << player.out;
    EXPECT_NE(player.out.find("no active button named 'Backdoor Menu Button'"), std::string::npos)
        << player.out;
    for (const char* opt : {"--debug-menu", "--test-mode"}) {
        Result tester = RunHeadless(
            std::string(opt) + " --script " + Quote(script.string()) + " --dump - " + DataArg(), false);
        ASSERT_EQ(tester.status, 0) << opt << tester.out;
        EXPECT_TRUE(
            nlohmann::json::parse(tester.out.substr(tester.out.find("{\n")))["debugMenu"]["isMenuOut"])
            << opt;
    }
    EXPECT_NE(RunHeadless("--help").out.find("--debug-menu       show the tester's debug menu button"),
              std::string::npos);
}

TEST_F(RunnerTest, SettingsSwitchesShowInTheDumpAndLastIntoTheNextRun) {
    auto script = dir_.path() / "settings.txt";
    WriteFile(script,
              "wait 0.6\n"
              "button Home Settings Button\n"
              "button Settings Music Button\n"
              "button Settings Vibration Button\n"
              "button Settings Close Button\n");
    Result first = RunHeadless("--script " + Quote(script.string()) + " --dump - " + DataArg(), false);
    ASSERT_EQ(first.status, 0) << first.out;
    auto d = nlohmann::json::parse(first.out);
    EXPECT_EQ(d["settings"]["music"], true);
    EXPECT_EQ(d["settings"]["vibration"], false);
    EXPECT_EQ(d["audio"]["sources"][0]["clip"], "BGM");
    EXPECT_EQ(d["audio"]["sources"][0]["playing"], true);
    EXPECT_EQ(d["haptics"]["played"], 4) << "the start-up's pulses only";
    Result second = RunHeadless("--frames 1 --dump - " + DataArg(), false);
    ASSERT_EQ(second.status, 0) << second.out;
    auto e = nlohmann::json::parse(second.out);
    EXPECT_EQ(e["settings"]["music"], true);
    EXPECT_EQ(e["settings"]["vibration"], false);
    EXPECT_EQ(e["GameDatabase"]["GamingEnableVibrate"], false);
    EXPECT_EQ(e["audio"]["sources"][0]["playing"], true);
    EXPECT_EQ(e["haptics"]["played"], 0) << "vibration off: no start-up pulses";
}

TEST_F(RunnerTest, DumpHoldsFlagsRecordAndMenu) {
    // Outside test mode the trace is silent and standard output holds only the dump.
    Result quiet = RunHeadless("--seconds 1 --dump - " + DataArg(), false);
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    auto quietDump = nlohmann::json::parse(quiet.out);
    for (auto& entry : quietDump["debugMenu"]["log"])
        EXPECT_EQ(entry.get<std::string>().find("System info"), std::string::npos) << entry;

    auto file = dir_.path() / "dump.json";
    Result r = RunHeadless("--test-mode --seconds 1 --dump " + Quote(file.string()) + " " + DataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    auto d = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(d["flags"].size(), 15u);
    EXPECT_EQ(d["flags"]["isGameReady"], true);
    EXPECT_EQ(d["flags"]["isGameReadyBlocked"], false);
    EXPECT_EQ(d["nowGamingScore"], 0);
    EXPECT_EQ(d["GameDatabase"]["GamingMoney"], 10);
    auto& pages = d["debugMenu"]["pages"];
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0]["title"], "[ Game Handler ]");
    EXPECT_EQ(pages[3]["title"], "[ NativeHelper ]");
    EXPECT_EQ(pages[0]["items"][1]["label"], "Reset all Game Data");
    auto& log = d["debugMenu"]["log"];
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "\n" + std::to_string(d["debugMenu"]["logCount"].get<int>()) +
                              ". [Log] : System info : GameManager ready the game");
}

TEST_F(RunnerTest, SameSeedAndInputGiveTheSameDump) {
    auto script = dir_.path() / "s.txt";
    WriteFile(script, "wait 0.6\npress 500 600\nmove 520 640\nrelease\ntap 100 100\nwait 0.2\n");
    std::string common = "--test-mode --script " + Quote(script.string()) + " --dump - ";
    Result a = RunHeadless(common + "--data-dir " + Quote((dir_.path() / "a").string()));
    Result b = RunHeadless(common + "--data-dir " + Quote((dir_.path() / "b").string()));
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
}

TEST_F(RunnerTest, BadOptionsAndScriptsStopBeforeAnythingIsWritten) {
    auto bad = dir_.path() / "bad.txt";
    WriteFile(bad, "wait 1\n# fine so far\njump 3 4\n");
    auto far = dir_.path() / "far.txt";
    WriteFile(far, "wait 0.5\ntap 1e39 0\n");
    auto noisy = dir_.path() / "noisy.txt";
    WriteFile(noisy, std::string(2 << 20, 'y') + "\n");
    auto huge = dir_.path() / "huge.txt";
    WriteFile(huge, "");
    std::filesystem::resize_file(huge, (128u << 20) + 1);  // sparse: takes no disk
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--script " + Quote(bad.string()), "line 3: unknown command 'jump'"},
        {"--frames -3", "--frames needs a whole number"},
        {"--seconds abc", "--seconds needs a number"},
        {"--seconds 1 --frames 2", "not both"},
        {"--bogus", "unknown option '--bogus'"},
        {"--script " + Quote((dir_.path() / "missing.txt").string()), "cannot read script"},
        {"--script " + Quote(dir_.path().string()),
         "cannot read script '" + dir_.path().string() + "': it is a folder, not a file"},
        {"--script " + Quote(far.string()), "line 2: tap takes two numbers: X Y, X from -1125 to 2250"},
        {"--script " + Quote(noisy.string()), "line 1: unknown command '" + std::string(60, 'y') + "...'\n"},
        {"--script " + Quote(huge.string()), "it is larger than 128 MiB, the most a script may be"},
        {"--data-dir --autoplay", "--data-dir needs a folder; '--autoplay' is an option, not a value"},
        {"--levels 3", "--levels counts the levels --autoplay plays; give --autoplay too"},
    };
    for (const Case& c : cases) {
        auto dump = dir_.path() / "never.json";
        Result r =
            RunHeadless(c.args + " --dump " + Quote(dump.string()) + " " + DataArg(), true, dir_.path());
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out.substr(0, 500);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out.substr(0, 500);
        EXPECT_LT(r.out.size(), 400u) << c.args;  // one readable message, not the input echoed
        EXPECT_FALSE(std::filesystem::exists(dump)) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data")) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "--autoplay")) << c.args;
    }
    // Script lines with wrong arguments name their line too.
    WriteFile(bad, "tap 1\n");
    EXPECT_NE(RunHeadless("--script " + Quote(bad.string())).out.find("line 1: tap takes two numbers"),
              std::string::npos);
}

TEST_F(RunnerTest, MissingButtonFailsTheRun) {
    auto script = dir_.path() / "b.txt";
    WriteFile(script, "button No Such Thing\n");
    Result r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 1: no active button named 'No Such Thing'"), std::string::npos) << r.out;

    // A name as long as a line can be is quoted only in part.
    WriteFile(script, "button " + std::string(100000, 'q') + "\n");
    r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 1: no active button named '" + std::string(60, 'q') + "...'\n"),
              std::string::npos)
        << r.out.substr(0, 500);
    EXPECT_LT(r.out.size(), 400u);
}

// No frames run while the app is away, so the built-in player cannot play then: the run says so
// and fails at once (it used to wait for a level that could never end), from a script line and
// from the option after a script that left the app away alike.
TEST_F(RunnerTest, AutoplayWhileAwayFailsInsteadOfWaitingForever) {
    auto script = dir_.path() / "away.txt";
    WriteFile(script, "pause\nautoplay 1\n");
    Result r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.out.find("line 2: autoplay while the app is in the background (after 'pause'): no level is played"),
        std::string::npos)
        << r.out;

    WriteFile(script, "pause\n");
    r = RunHeadless("--autoplay --script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("voltaro-headless: autoplay while the app is in the background"), std::string::npos)
        << r.out;

    // Back from the background, it plays as ever.
    WriteFile(script, "pause\nresume\nautoplay 1\n");
    r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("level 1: won"), std::string::npos) << r.out;
}

// A dump goes where it is asked to, folders and all, from the option and from a script line
// alike (as screenshots do); where a folder cannot be made, the run says why and fails.
TEST_F(RunnerTest, DumpsMakeTheFoldersTheyNeed) {
    auto script = dir_.path() / "d.txt";
    auto mid = dir_.path() / "new" / "mid" / "x.json";
    auto end = dir_.path() / "other" / "end.json";
    WriteFile(script, "frames 2\ndump " + mid.string() + "\n");
    Result r = RunHeadless("--script " + Quote(script.string()) + " --dump " + Quote(end.string()) + " " +
                           DataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(mid))["frame"], 2);
    EXPECT_TRUE(nlohmann::json::parse(ReadFile(end)).contains("GameDatabase"));

    // A file stands where the folder would go.
    WriteFile(dir_.path() / "blocker", "x");
    auto blocked = dir_.path() / "blocker" / "y.json";
    r = RunHeadless("--frames 1 --dump " + Quote(blocked.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write dump '" + blocked.string() + "': cannot make the folder '" +
                         (dir_.path() / "blocker").string() + "'"),
              std::string::npos)
        << r.out;

    // From a script line, the message names the line; what stands at the path is left alone.
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo.json").c_str(), 0644), 0);
    WriteFile(script, "frames 1\ndump " + (dir_.path() / "fifo.json").string() + "\n");
    r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(
        r.out.find(script.string() + ": line 2: cannot write dump '" + (dir_.path() / "fifo.json").string() +
                   "': not writing " + (dir_.path() / "fifo.json").string() +
                   ": it is a FIFO, not a regular file; it is left as it is"),
        std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::is_fifo(dir_.path() / "fifo.json"));
}

// A win is said to be stored only when it is: on a full disk every level's line says it was not
// saved and why, the run fails, and the store keeps the last level a line said was saved. Needs
// root for the small tmpfs the data folder lives on.
TEST_F(RunnerTest, OnAFullDiskNoLevelIsSaidToBeSaved) {
    test::SmallDisk disk(dir_.path() / "data", 64);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    Result first = RunHeadless("--autoplay --levels 1 " + DataArg(), false);
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(first.out.rfind("level 1: won, ", 0), 0u) << first.out;
    ASSERT_EQ(test::StoredLevel(disk.path()), 2);

    disk.Fill();
    Result full = RunHeadless("--autoplay --levels 3 " + DataArg(), false);
    EXPECT_EQ(full.status, 1) << full.out;
    std::istringstream lines(full.out);
    int said = 0;
    for (std::string line; std::getline(lines, line); ++said) {
        EXPECT_EQ(line.find(": won,"), std::string::npos) << line;
        EXPECT_NE(line.find(" (not saved: cannot write the store file " +
                            (disk.path() / "settings.json").string() + ": cannot write " +
                            (disk.path() / "settings.json.tmp").string() + ": No space left on device), "),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(said, 3) << full.out;
    EXPECT_EQ(test::StoredLevel(disk.path()), 2);
    EXPECT_FALSE(std::filesystem::exists(disk.path() / "settings.json.tmp"));
}

TEST_F(RunnerTest, ScriptedTapStartsTheGameOnTheTimeline) {
    auto script = dir_.path() / "t.txt";
    auto at = [&](const char* name) { return (dir_.path() / name).string(); };
    WriteFile(script, "frames 29\ndump " + at("a.json") + "\nframes 1\ndump " + at("b.json") +
                          "\ntap 562 600\ndump " + at("c.json") + "\nwait 3.95\ndump " + at("d.json") +
                          "\nframes 3\ndump " + at("e.json") + "\n");
    Result r = RunHeadless("--script " + Quote(script.string()) + " " + DataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    auto flags = [&](const char* name) {
        auto f = nlohmann::ordered_json::parse(ReadFile(dir_.path() / name))["flags"];
        std::string on;
        for (auto& [k, v] : f.items())
            if (v.get<bool>()) on += (on.empty() ? "" : " ") + k;
        return on;
    };
    EXPECT_EQ(flags("a.json"), "isGameReady isGameReadyBlocked isGameReadyAnimating isGameStartBlocked");
    EXPECT_EQ(flags("b.json"), "isGameReady isGameStartBlocked");  // 0.5 s: the home screen
    EXPECT_EQ(flags("c.json"),
              "isGameReady isGameStart isGameStartBlocked isGameStartAnimating isGameEndBlocked");
    EXPECT_EQ(flags("d.json"),
              "isGameReady isGameStart isGameStartBlocked isGameStartAnimating isGameEndBlocked");
    // Tap + 4 s: playing, with level 1's hint on screen until the next tap.
    EXPECT_EQ(flags("e.json"), "isGameReady isGameStart isGameEndBlocked isGameTutorialing");
    // The start report reached the analytics file.
    std::string reports = ReadFile(dir_.path() / "data" / "analytics.jsonl");
    EXPECT_NE(reports.find(R"({"event":"game_started","level":"1","time":)"), std::string::npos) << reports;
}

TEST_F(RunnerTest, StoredLevelOutOfRangeIsRepaired) {
    struct Case {
        int stored, expected;
    } cases[] = {{0, 1}, {-5, 1}, {31, 31}, {2147483647, 999999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto data = dir_.path() / ("data" + std::to_string(c.stored));
        std::filesystem::create_directories(data);
        std::string record = R"({"GamingFinalLevel":)" + std::to_string(c.stored) + "}";
        WriteFile(data / "settings.json", nlohmann::json{{"GameDatabase", record}}.dump());
        auto dump = data / "d.json";
        Result r =
            RunHeadless("--frames 40 --dump " + Quote(dump.string()) + " --data-dir " + Quote(data.string()));
        ASSERT_EQ(r.status, 0) << r.out;
        auto d = nlohmann::json::parse(ReadFile(dump));
        EXPECT_EQ(d["level"]["nowLevel"], c.expected);
        EXPECT_EQ(d["GameDatabase"]["GamingFinalLevel"], c.expected);
    }
}

TEST_F(RunnerTest, HelpDescribesTheOptions) {
    Result r = RunHeadless("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt :
         {"--data-dir", "--test-mode", "--seconds", "--frames", "--seed", "--script", "--dump"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST_F(RunnerTest, DamagedRecordIsReportedReplacedAndKept) {
    std::filesystem::create_directories(dir_.path() / "data");
    const std::string hostile = "{\"GamingFinalLevel\":\"not a number\"";
    nlohmann::json store = {{"GameDatabase", hostile}};
    WriteFile(dir_.path() / "data" / "settings.json", store.dump());
    Result r = RunHeadless("--test-mode --frames 2 --dump " + Quote((dir_.path() / "d.json").string()) + " " +
                           DataArg());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[Error] Failed to deserialize DB [ GameDatabase ]. Probably db JSON contains type "
                         "that cannot be cast"),
              std::string::npos)
        << r.out;
    auto d = nlohmann::json::parse(ReadFile(dir_.path() / "d.json"));
    EXPECT_EQ(d["GameDatabase"]["GamingFinalLevel"], 1);
    // The damaged text survives somewhere beside the store, byte for byte.
    bool kept = false;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_.path() / "data"))
        if (e.is_regular_file() && ReadFile(e.path()) == hostile) kept = true;
    EXPECT_TRUE(kept);
}

// With nowhere to keep a copy of the damaged text, the run keeps it in the store, says so and
// fails, rather than reporting success over progress it did not save.
TEST_F(RunnerTest, ADamagedRecordWithNoCopyIsNotOverwrittenAndFailsTheRun) {
    std::filesystem::create_directories(dir_.path() / "data");
    const std::string hostile = "{\"GamingFinalLevel\":\"not a number\"";
    WriteFile(dir_.path() / "data" / "settings.json", nlohmann::json{{"GameDatabase", hostile}}.dump());
    WriteFile(dir_.path() / "data" / "Recovered", "a file where the folder belongs");
    Result r = RunHeadless("--frames 2 " + DataArg());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("voltaro-headless: GameDatabase was not saved"), std::string::npos) << r.out;
    auto stored = nlohmann::json::parse(ReadFile(dir_.path() / "data" / "settings.json"));
    EXPECT_EQ(stored["GameDatabase"], hostile);
}

}  // namespace

// The built-in player wins level 1 of a fresh install through the pointer alone, goes on through
// the result screen's button, and reports each level in one line; the saved progress agrees.
TEST_F(RunnerTest, AutoplayWinsTheFirstLevelsThroughThePointer) {
    auto dump = dir_.path() / "d.json";
    Result r = RunHeadless("--autoplay --levels 2 --dump " + Quote(dump.string()) + " " + DataArg(), false);
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.rfind("level 1: won, ", 0), 0u) << r.out;
    EXPECT_EQ(second.rfind("level 2: ", 0), 0u) << r.out;
    auto d = nlohmann::ordered_json::parse(ReadFile(dump));
    bool wonTwo = second.find(": won, ") != std::string::npos;
    EXPECT_EQ(d["GameDatabase"]["GamingFinalLevel"].get<int>(), wonTwo ? 3 : 2);
    // Winning took exchanges made by the pointer: moves were spent and every goal met.
    int moves = std::stoi(first.substr(first.find(", ") + 2));
    EXPECT_LT(moves, 28);
    EXPECT_GT(moves, 0);

    // Options are checked: a count of levels must be a number.
    Result bad = RunHeadless("--autoplay --levels x " + DataArg());
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--levels needs a whole number"), std::string::npos) << bad.out;
}

// VOLTARO_MEMORY_LOG: a line for each level start with what the engine holds, and a run that is
// otherwise the same as without it.
TEST_F(RunnerTest, TheMemoryLogHasALineForEveryLevelStartAndChangesNothingElse) {
    const std::string run = "--autoplay --levels 2 --dump - ";
    auto log = dir_.path() / "memory.log";
    Result plain = RunHeadless(run + DataArg(), false);
    std::filesystem::remove_all(dir_.path() / "data");
    Result logged =
        test::RunCommand("VOLTARO_MEMORY_LOG=" + Quote(log.string()) + " " +
                         std::string(VOLTARO_HEADLESS_BIN) + " " + run + DataArg() + " 2>/dev/null");
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(logged.status, 0) << logged.out;
    EXPECT_EQ(logged.out, plain.out);

    std::istringstream lines(ReadFile(log));
    std::string line;
    std::vector<int> levels;
    const char* names[] = {"level",    "frame",   "objects",     "components",  "tweens",
                           "routines", "heapKiB", "residentKiB", "anonymousKiB"};
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long long values[std::size(names)] = {};
        for (size_t i = 0; i < std::size(names); ++i) {
            std::string name;
            ASSERT_TRUE(words >> name >> values[i]) << line;
            ASSERT_EQ(name, names[i]) << line;
        }
        levels.push_back(static_cast<int>(values[0]));
        EXPECT_GT(values[1], 0) << line;              // a frame of play
        EXPECT_GT(values[2], 100) << line;            // the scene
        EXPECT_GT(values[3], values[2] / 2) << line;  // its components
        EXPECT_GT(values[6], 0) << line;              // heap
        EXPECT_GT(values[7], 0) << line;              // resident
        EXPECT_LE(values[8], values[7]) << line;      // anonymous, part of it
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2}));

    // A log that cannot be written is said once; the run goes on.
    Result unwritable =
        test::RunCommand("VOLTARO_MEMORY_LOG=" + Quote(dir_.path().string()) + " " +
                         std::string(VOLTARO_HEADLESS_BIN) + " --frames 10 " + DataArg() + " 2>&1");
    EXPECT_EQ(unwritable.status, 0) << unwritable.out;
    EXPECT_NE(unwritable.out.find("cannot write the memory log"), std::string::npos) << unwritable.out;
}
