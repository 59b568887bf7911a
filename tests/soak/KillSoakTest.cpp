// Two hundred SIGKILLs at random moments of an autoplayed run, on one data folder: the stored
// level never goes back, every win printed before a kill is stored, and the store always reads.
//
// Long (about a minute): labelled "soak" and left out of the default test run; `ctest -L soak`.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "KillSupport.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(KillSoakTest, TwoHundredKillsNeverLoseAWin) {
    // Several installs, killed in turn, so that many kills fall among the early levels' wins
    // rather than all on one level that the built-in player keeps losing.
    constexpr int kInstalls = 8, kKills = 200;
    test::TempFolder dir;
    std::vector<fs::path> data;
    std::vector<int> stored(kInstalls, 1);
    for (int k = 0; k < kInstalls; ++k) data.push_back(dir.path() / ("install-" + std::to_string(k)));
    // Fixed, so a failure can be replayed: the same kill moments, the same seeds.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> moment(0, 600);  // ms: from start-up to several levels in
    int wins = 0, kills = 0;
    for (int i = 0; i < kKills; ++i) {
        const int k = i % kInstalls;
        const auto at = std::chrono::milliseconds(moment(random));
        test::KilledRun run = test::RunAndKill(VOLTARO_HEADLESS_BIN,
                                               {"--autoplay", "--levels", "100000", "--seed",
                                                std::to_string(i + 1), "--data-dir", data[k].string()},
                                               nullptr, at);
        kills += run.killed;
        const std::string which = "kill " + std::to_string(i) + " at " + std::to_string(at.count()) + " ms";
        std::optional<int> after = test::StoredLevel(data[k]);
        ASSERT_TRUE(after) << which << ": the store cannot be read";
        EXPECT_GE(*after, stored[k]) << which << ": the stored level went back";
        if (!run.lines.empty()) {
            EXPECT_EQ(run.lines.front().rfind("level " + std::to_string(stored[k]) + ":", 0), 0u)
                << which << ": the run did not start at the stored level: " << run.lines.front();
        }
        for (const std::string& line : run.lines) {
            if (std::optional<int> won = test::WonLevel(line)) {
                ++wins;
                EXPECT_GE(*after, *won + 1) << which << ": the printed win of level " << *won << " was lost";
            }
        }
        stored[k] = *after;
    }
    EXPECT_EQ(kills, kKills);
    EXPECT_GT(wins, 0);
    // Nothing had to be set aside as unreadable.
    for (const fs::path& d : data) {
        if (!fs::is_directory(d)) continue;
        for (const auto& e : fs::recursive_directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    }
    std::printf("%d kills, %d wins printed and found stored\n", kills, wins);
}

}  // namespace
