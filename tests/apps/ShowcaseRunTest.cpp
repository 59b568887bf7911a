// Showcases through the headless runner: each switches its layer on and the dump shows it; a
// normal run switches none on; an unknown name is refused before anything runs.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ProcessSupport.h"
#include "TestSupport.h"

namespace {

using Result = test::ProcessResult;
using test::Quote;

Result RunHeadless(const test::TempFolder& dir, const std::string& args) {
    return test::RunCommand(std::string(VOLTARO_HEADLESS_BIN) + " " + args + " --data-dir " +
                            Quote((dir.path() / "data").string()) + " 2>&1");
}

nlohmann::json Dump(const test::TempFolder& dir, const std::string& args) {
    const auto path = dir.path() / "dump.json";
    Result r = RunHeadless(dir, args + " --seconds 2 --dump " + Quote(path.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(path);
    nlohmann::json j;
    in >> j;
    return j;
}

TEST(ShowcaseRunTest, EachShowcaseSwitchesOnItsLayerAndNormalRunsNone) {
    {
        test::TempFolder dir;
        const auto d = Dump(dir, "");
        EXPECT_FALSE(d["merge"]["started"].get<bool>());
        EXPECT_TRUE(d["merge"]["slots"].empty());
        EXPECT_FALSE(d.contains("fighters"));
        EXPECT_FALSE(d.contains("healthBars"));
        EXPECT_FALSE(d["joystick"]["padShown"].get<bool>());
    }
    {
        test::TempFolder dir;
        const auto d = Dump(dir, "--showcase merge-board");
        EXPECT_TRUE(d["merge"]["started"].get<bool>());
        ASSERT_EQ(d["merge"]["slots"].size(), 6u);
        EXPECT_EQ(d["merge"]["slots"][0]["character"], 1);  // a new board's starter
        EXPECT_EQ(d["merge"]["gift"], 1);                   // the gift on the first empty slot
        EXPECT_TRUE(d["merge"]["slots"][1]["gift"].get<bool>());
        ASSERT_EQ(d["merge"]["characters"].size(), 1u);
        // The board is kept in the record.
        ASSERT_EQ(d["GameDatabase"]["GamingPredebutsList"].size(), 0u);  // nothing changed it yet
    }
    {
        test::TempFolder dir;
        const auto d = Dump(dir, "--showcase fighters");
        ASSERT_TRUE(d.contains("fighters"));
        ASSERT_EQ(d["fighters"].size(), 3u);
        for (const auto& f : d["fighters"]) {
            const auto& v = f["velocity"];
            const double speed = std::hypot(v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
            // By now each has met a wall and goes at the bounce speed.
            EXPECT_NEAR(speed, 50, 1e-3);
            EXPECT_TRUE(f["trail"].get<bool>());
            EXPECT_GT(f["decals"].get<int>(), 0);
        }
        ASSERT_EQ(d["healthBars"].size(), 3u);
        EXPECT_EQ(d["healthBars"][2]["band"], "UNLUCKY");
        EXPECT_NEAR(d["healthBars"][2]["cutoff"].get<double>(), 0.3, 1e-6);
    }
}

TEST(ShowcaseRunTest, TheFingerDragsABoardCharacterToAnEmptySlotAndTheBoardIsStored) {
    test::TempFolder dir;
    // Where the slots are drawn, from a first look at the board.
    const auto first = Dump(dir, "--showcase merge-board");
    const auto& from = first["merge"]["slots"][0]["screen"];
    const auto& to = first["merge"]["slots"][3]["screen"];  // straight below, clear of the gift
    const auto script = dir.path() / "drag.txt";
    std::ofstream(script) << "wait 0.7\npress " << from[0] << " " << from[1] << "\nframes 2\nmove " << to[0]
                          << " " << (from[1].get<double>() + to[1].get<double>()) / 2 << "\nmove " << to[0]
                          << " " << to[1] << "\nframes 2\nrelease\nframes 2\n";
    test::TempFolder run;
    const auto d = Dump(run, "--test-mode --showcase merge-board --script " + Quote(script.string()));
    EXPECT_TRUE(d["merge"]["slots"][0]["character"].is_null());
    EXPECT_EQ(d["merge"]["slots"][3]["character"], 1);
    ASSERT_EQ(d["GameDatabase"]["GamingPredebutsList"].size(), 1u);
    EXPECT_EQ(d["GameDatabase"]["GamingPredebutsList"][0]["slotIndex"], 3);
}

TEST(ShowcaseRunTest, AnUnknownShowcaseIsRefused) {
    test::TempFolder dir;
    for (const char* args : {"--showcase bogus", "--showcase", "--showcase --test-mode"}) {
        Result r = RunHeadless(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("--showcase needs one of merge-board, fighters, effects, guide"),
                  std::string::npos);
    }
}
}  // namespace
