/*
 * Sends reports through the analytics writer into temporary folders, then compares the file's
 * exact bytes with the expected JSON lines. The clock is passed in as a function, so tests set the
 * time stamps and the spacing of warnings without waiting. Reports are also kept in memory, and
 * that list must grow even when the disk refuses the line. Failures are produced with real file
 * system means: a blocked folder, a full device, a file removed under an open writer and a process
 * size limit. A log recorder created before the writer catches the warnings.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/FileAnalytics.h"
#include "engine/Log.h"
#include "shell/GameAnalytics.h"

namespace {

// Opens the file afresh on each call, so it sees what has reached the file and not what a writer
// still holds in its buffer. A missing file reads as an empty string.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(FileAnalyticsTest, OneFlushedLinePerReportAppendedAcrossRuns) {
    test::TempFolder dir;
    double now = 1.5;
    {
        // The folder "sub" does not exist yet, so the writer has to create it. The clock captures
        // the variable by reference, so changing it later moves the next time stamp.
        eng::FileAnalytics a(dir.path() / "sub", [&] { return now; });
        a.Report(GameAnalytics::GameStarted("3"));
        // Flushed at once: the line is on disk while the writer is still open.
        EXPECT_EQ(Read(a.FilePath()), "{\"event\":\"game_started\",\"level\":\"3\",\"time\":1.5}\n");
        now = 80.25;
        a.Report(GameAnalytics::GameFinished(true, 120, "4"));
        ASSERT_EQ(a.reports.size(), 2u);
    }
    // The first writer was closed at the end of its scope. A second one on the same folder must
    // add to the file rather than empty it.
    eng::FileAnalytics again(dir.path() / "sub", [] { return 2.0; });
    again.Report(GameAnalytics::GameFinished(false, 0, "4"));
    // Numbers keep a decimal even when whole, so a score of 120 is written as 120.0. The fields
    // follow the report's order of level, won, score, not the order of the arguments.
    EXPECT_EQ(Read(again.FilePath()),
              "{\"event\":\"game_started\",\"level\":\"3\",\"time\":1.5}\n"
              "{\"event\":\"game_finished\",\"level\":\"4\",\"won\":true,\"score\":120.0,\"time\":80.25}\n"
              "{\"event\":\"game_finished\",\"level\":\"4\",\"won\":false,\"score\":0.0,\"time\":2.0}\n");
}

// Any report is a line: its event, its fields in the order given (texts, yes-or-no, numbers, text
// that is not UTF-8 made readable), then the time.
TEST(FileAnalyticsTest, AnyEventIsWrittenWithItsFieldsInOrder) {
    test::TempFolder dir;
    // The fourth decimal is there to be dropped: 3.0004 is written as 3.0, while 80.25 in the test
    // above keeps both its decimals.
    eng::FileAnalytics a(dir.path(), [] { return 3.0004; });
    // Texts are spelled out as std::string because a bare literal converts to bool more readily
    // than to a string. The byte 0xff is never valid UTF-8 and comes out as the replacement
    // character, the bytes ef bf bd.
    a.Report(
        {"shop_opened",
         {{"tab", std::string("skins")}, {"first", true}, {"coins", 250.5}, {"who", std::string("a\xff")}}});
    a.Report({"bare", {}});
    EXPECT_EQ(Read(a.FilePath()),
              "{\"event\":\"shop_opened\",\"tab\":\"skins\",\"first\":true,\"coins\":250.5,\"who\":"
              "\"a\xef\xbf\xbd\",\"time\":3.0}\n"
              "{\"event\":\"bare\",\"time\":3.0}\n");
    ASSERT_EQ(a.reports.size(), 2u);
    const eng::AnalyticsReport& r = a.reports[0];
    EXPECT_EQ(r.Text("tab"), "skins");
    EXPECT_TRUE(r.Flag("first"));
    EXPECT_EQ(r.Number("coins"), 250.5);
    // Missing, or of another kind: the empty value.
    EXPECT_EQ(r.Text("coins"), "");
    EXPECT_FALSE(r.Flag("tab"));
    EXPECT_EQ(r.Number("none"), 0.0);
    EXPECT_EQ(a.Count("shop_opened"), 1u);
    EXPECT_EQ(a.Count("bare"), 1u);
}

TEST(FileAnalyticsTest, UnwritableFolderWarnsOnceAndKeepsRecording) {
    test::TempFolder dir;
    // The temporary stream closes at the end of the statement, so a regular file already holds the
    // name when the writer tries to use it as a folder.
    std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
    eng::LogRecorder log;
    eng::FileAnalytics a(dir.path() / "blocker", [] { return 0.0; });
    a.Report(GameAnalytics::GameStarted("1"));
    a.Report(GameAnalytics::GameStarted("2"));
    EXPECT_EQ(a.reports.size(), 2u);
    int warnings = 0;
    for (auto& e : log.Entries()) warnings += e.type == eng::LogType::Warning;
    // Both reports fail, but the clock stands still at 0, so the second failure falls within the
    // quiet period of the first.
    EXPECT_EQ(warnings, 1);
}

std::vector<std::string> Warnings(const eng::LogRecorder& log) {
    std::vector<std::string> out;
    for (auto& e : log.Entries())
        if (e.type == eng::LogType::Warning) out.push_back(e.message);
    return out;
}

TEST(FileAnalyticsTest, AFullDiskIsSaidWithThePathOnceThenOnceAMinute) {
    test::TempFolder dir;
    // Every write to this device fails as a full disk does.
    std::filesystem::create_symlink("/dev/full", dir.path() / "analytics.jsonl");
    double now = 5;
    eng::LogRecorder log;
    eng::FileAnalytics a(dir.path(), [&] { return now; });
    a.Report(GameAnalytics::GameStarted("1"));
    a.Report(GameAnalytics::GameFinished(true, 10, "2"));
    a.Report(GameAnalytics::GameStarted("2"));
    EXPECT_EQ(a.reports.size(), 3u);
    // The reason is the system's text for the error, so the message tells a full disk from other
    // failures.
    const std::string said =
        "[Analytics] cannot write " + a.FilePath().string() + ": No space left on device; the report is lost";
    EXPECT_EQ(Warnings(log), std::vector<std::string>{said});
    // The first failure was said at 5 and the two after it were only counted. At 66, 61 seconds
    // later, the minute is over, so the warning returns with those 2; the report that triggers it
    // is not in the count.
    now = 66;
    a.Report(GameAnalytics::GameFinished(false, 0, "2"));
    EXPECT_EQ(Warnings(log),
              (std::vector<std::string>{said, said + " (2 more times since it was last said)"}));
}

// Removed or replaced while the game runs, the file is started again at its path: reports never
// go on into a file nobody can find.
TEST(FileAnalyticsTest, AFileThatWentIsStartedAgainAtItsPath) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> take;
    } cases[] = {
        {"the data folder removed",
         [](const auto& folder, const auto&) { std::filesystem::remove_all(folder); }},
        {"the file removed", [](const auto&, const auto& file) { std::filesystem::remove(file); }},
        {"another file renamed over it",
         [](const auto& folder, const auto& file) {
             // The stream is a temporary, so its text is written and the file closed before the
             // rename puts it in the log's place.
             std::ofstream(folder / "other") << "other\n";
             std::filesystem::rename(folder / "other", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::filesystem::path folder = dir.path() / "data";
        eng::FileAnalytics a(folder, [] { return 1.0; });
        a.Report(GameAnalytics::GameStarted("1"));
        // The file goes while the writer still has it open. On POSIX systems writes to a removed
        // file keep succeeding, so the writer cannot learn of the loss from a write error and has
        // to look at the path itself.
        c.take(folder, a.FilePath());
        a.Report(GameAnalytics::GameStarted("2"));
        const std::string second = "{\"event\":\"game_started\",\"level\":\"2\",\"time\":1.0}\n";
        const std::string now = Read(a.FilePath());
        // Only the end is compared, because the file renamed into place keeps its own first line.
        // Taking the smaller size stops the unsigned subtraction from wrapping when the file is
        // shorter than the expected line.
        EXPECT_EQ(now.substr(now.size() - std::min(now.size(), second.size())), second) << now;
        EXPECT_EQ(now.find("\"level\":\"1\""), std::string::npos) << now;
    }
}

TEST(FileAnalyticsTest, AReportCutShortIsTakenBackSoEveryLineIsWhole) {
    test::TempFolder dir;
    eng::LogRecorder log;
    eng::FileAnalytics a(dir.path(), [] { return 1.0; });
    a.Report(GameAnalytics::GameStarted("1"));
    const std::string first = Read(a.FilePath());
    ASSERT_FALSE(first.empty());
    // Room for a few bytes more only: the next report is written in part, then refused.
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    // Exceeding the file size limit raises this signal, which ends the process by default. Once it
    // is ignored, the write fails with an error the writer can handle.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    // Ten bytes of the next line fit and the rest do not. Only the soft limit is lowered, so the
    // process may raise it again afterwards.
    tight.rlim_cur = first.size() + 10;
    setrlimit(RLIMIT_FSIZE, &tight);
    a.Report(GameAnalytics::GameFinished(true, 120, "2"));
    // The limit holds for the whole process, so it is put back before the checks, which may
    // themselves need to write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    // The ten bytes that got through must be gone again, or the next report would be joined to a
    // broken line.
    EXPECT_EQ(Read(a.FilePath()), first);
    ASSERT_EQ(Warnings(log).size(), 1u);
    EXPECT_NE(Warnings(log)[0].find("File too large"), std::string::npos) << Warnings(log)[0];
    // With room again the reports go on, each on its own line.
    a.Report(GameAnalytics::GameStarted("2"));
    EXPECT_EQ(Read(a.FilePath()), first + "{\"event\":\"game_started\",\"level\":\"2\",\"time\":1.0}\n");
}

}  // namespace
