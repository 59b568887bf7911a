/*
 * Checks that game reports are written as JSON lines to a file and kept in memory as well. Times
 * come from a clock function passed in by the caller, which makes the expected text exact.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "platform/FileAnalytics.h"
#include "platform/Log.h"

namespace {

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
        // The clock is asked at each report: changing now from 1.5 to 80.25 changes the second
        // line's time. The inner scope closes this writer before the next one opens the same file.
        eng::FileAnalytics a(dir.path() / "sub", [&] { return now; });
        a.GameStarted("3");
        // Flushed at once: the line is on disk while the writer is still open.
        EXPECT_EQ(Read(a.FilePath()), "{\"event\":\"game_started\",\"level\":\"3\",\"time\":1.5}\n");
        now = 80.25;
        a.GameFinished(true, 120, "4");
        ASSERT_EQ(a.reports.size(), 2u);
    }
    eng::FileAnalytics again(dir.path() / "sub", [] { return 2.0; });
    again.GameFinished(false, 0, "4");
    EXPECT_EQ(Read(again.FilePath()),
              "{\"event\":\"game_started\",\"level\":\"3\",\"time\":1.5}\n"
              "{\"event\":\"game_finished\",\"level\":\"4\",\"won\":true,\"score\":120.0,\"time\":80.25}\n"
              "{\"event\":\"game_finished\",\"level\":\"4\",\"won\":false,\"score\":0.0,\"time\":2.0}\n");
}

TEST(FileAnalyticsTest, UnwritableFolderWarnsOnceAndKeepsRecording) {
    test::TempFolder dir;
    std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
    eng::LogRecorder log;
    // A regular file has the folder's name, so no folder can be made there. Two reports share a
    // single warning.
    eng::FileAnalytics a(dir.path() / "blocker", [] { return 0.0; });
    a.GameStarted("1");
    a.GameStarted("2");
    EXPECT_EQ(a.reports.size(), 2u);
    int warnings = 0;
    for (auto& e : log.Entries()) warnings += e.type == eng::LogType::Warning;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
