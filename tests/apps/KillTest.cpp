// A run of the game ended by SIGKILL, as a phone ends an app, keeps every level it won.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KillSupport.h"
#include "TestSupport.h"

namespace {

TEST(KillTest, AWinIsStoredBeforeTheNextLevelEnds) {
    test::TempFolder dir;
    const std::string data = (dir.path() / "data").string();
    // Killed right after the first win is printed, well before the second.
    auto firstWin = [](const std::vector<std::string>& lines) {
        return test::WonLevel(lines.back()).has_value();
    };
    test::KilledRun run =
        test::RunAndKill(VOLTARO_HEADLESS_BIN, {"--autoplay", "--levels", "50", "--data-dir", data}, firstWin,
                         std::chrono::seconds(60));
    ASSERT_TRUE(run.killed) << "the run ended on its own";
    ASSERT_FALSE(run.lines.empty());
    std::optional<int> won = test::WonLevel(run.lines.back());
    ASSERT_TRUE(won) << run.lines.back();
    std::optional<int> stored = test::StoredLevel(data);
    ASSERT_TRUE(stored) << "the store cannot be read after the kill";
    EXPECT_GE(*stored, *won + 1) << "the level won before the kill was lost";

    // The next start goes on from there.
    test::KilledRun next =
        test::RunAndKill(VOLTARO_HEADLESS_BIN, {"--autoplay", "--levels", "1", "--data-dir", data}, nullptr,
                         std::chrono::seconds(60));
    EXPECT_FALSE(next.killed);
    ASSERT_FALSE(next.lines.empty());
    EXPECT_EQ(next.lines.front().rfind("level " + std::to_string(*stored) + ":", 0), 0u)
        << next.lines.front();
}

// The store is written on its own thread, so a kill can land in the middle of a write at any
// moment of play: the store still reads, with every win printed before the kill in it.
TEST(KillTest, AKillDuringAWriteLeavesAReadableStore) {
    for (int ms : {40, 90, 160, 260, 400}) {
        test::TempFolder dir;
        const std::string data = (dir.path() / "data").string();
        test::KilledRun run =
            test::RunAndKill(VOLTARO_HEADLESS_BIN, {"--autoplay", "--levels", "50", "--data-dir", data},
                             nullptr, std::chrono::milliseconds(ms));
        const std::string which = "killed at " + std::to_string(ms) + " ms";
        ASSERT_TRUE(run.killed) << which << ": the run ended on its own";
        std::optional<int> stored = test::StoredLevel(data);
        ASSERT_TRUE(stored) << which << ": the store cannot be read";
        for (const std::string& line : run.lines) {
            if (std::optional<int> won = test::WonLevel(line)) {
                EXPECT_GE(*stored, *won + 1) << which;
            }
        }
        if (!std::filesystem::is_directory(data)) continue;  // killed before anything was written
        for (const auto& e : std::filesystem::recursive_directory_iterator(data))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << which << e.path();
    }
}

}  // namespace
