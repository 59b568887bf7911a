// The economy through the headless runner as a separate process: a won level's reward claimed on
// its result screen, and a skin bought and chosen that is still chosen after a pause and a second
// run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ProcessSupport.h"
#include "TestSupport.h"

namespace {

using Result = test::ProcessResult;
using test::Quote;
using test::WriteFile;

// Plays whole scripts in the runner and judges the game by the JSON dumps they print. Run stores a
// script in a temporary folder and starts the runner on a data folder inside it; the tests then
// split the output with DumpsIn and compare one dump with the next. The data folder's name decides
// what a run remembers: a new name is a fresh install, a repeated one carries on from the earlier
// run's saves.
class EconomyRunTest : public ::testing::Test {
  protected:
    std::string Run(const std::string& name, const std::string& script, const std::string& data) {
        auto path = dir_.path() / name;
        WriteFile(path, script);
        // Standard error is dropped because the result is parsed as dumps and, in the first test,
        // compared as a whole.
        Result r = test::RunHeadless(
            "--script " + Quote(path.string()) + " --data-dir " + Quote((dir_.path() / data).string()),
            /*withStderr=*/false);
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    test::TempFolder dir_;
};

TEST_F(EconomyRunTest, AScriptWinsALevelAndClaimsItsRewardTheSameWayEachTime) {
    const std::string script =
        "autoplay 1\n"
        "dump -\n"
        "frames 5\n"
        "button Rewarded Ad Button\n"
        "dump -\n"
        "button Result Next Level Button\n"
        "wait 0.1\n"
        "dump -\n";
    std::string a = Run("reward.txt", script, "a");
    // The second run needs its own data folder; on "a" it would start from the progress the first
    // one saved.
    EXPECT_EQ(a, Run("reward.txt", script, "b")) << "same seed and script, same payout";
    std::vector<nlohmann::json> d = test::DumpsIn(a);
    ASSERT_EQ(d.size(), 3u);
    const auto& won = d[0]["economy"]["reward"];
    EXPECT_EQ(won["bar"], true);
    EXPECT_EQ(won["button"], true);
    const int earned = d[0]["FinalLevelRewardingGem"];
    EXPECT_EQ(won["earnedText"], std::to_string(earned));
    EXPECT_GT(earned, 0);

    const auto& paid = d[1]["economy"]["reward"];
    EXPECT_EQ(paid["button"], false);
    EXPECT_EQ(paid["isStopCursor"], true);
    const float x = paid["cursorX"];
    // The multiple follows from how far the cursor stopped from the centre, on either side: x =
    // -120 is past 67.5 but within 200, so it gives 1.5.
    const float multiple = std::abs(x) <= 67.5f ? 2.0f : std::abs(x) <= 200 ? 1.5f : 1.0f;
    EXPECT_EQ(paid["nowMultiple"].get<float>(), multiple);
    // The product is cut to a whole number before the base is taken off: 25 earned at 1.5 gives
    // 37.5, then 37, so 12 extra.
    const int extra = static_cast<int>(multiple * static_cast<float>(earned)) - earned;
    // The claim may add only the part above the base reward, so a multiple of 1 leaves the money
    // as it was.
    EXPECT_EQ(d[1]["GameDatabase"]["GamingMoney"].get<int>(),
              d[0]["GameDatabase"]["GamingMoney"].get<int>() + extra);

    const auto& next = d[2]["economy"]["reward"];
    EXPECT_EQ(next["nowMultiple"], 1.0);
    EXPECT_EQ(next["bar"], false);
    EXPECT_EQ(next["isStopCursor"], false);
}

TEST_F(EconomyRunTest, AChosenSkinSurvivesAPauseAndASecondRun) {
    std::filesystem::create_directories(dir_.path() / "data");
    nlohmann::json record = {{"GamingMoney", 1500}, {"gameDBDataVersionNum", 1}};
    // The store keeps the record as a string that itself holds JSON, hence one dump inside the
    // other.
    WriteFile(dir_.path() / "data" / "settings.json", nlohmann::json{{"GameDatabase", record.dump()}}.dump());
    std::vector<nlohmann::json> first = test::DumpsIn(Run("buy.txt",
                                                          "wait 0.6\n"
                                                          "button Home Shop Button\n"
                                                          "button Shop Buy Button 2\n"
                                                          "dump -\n"
                                                          "button Shop Choose Button 2\n"
                                                          "pause\n"
                                                          "resume\n"
                                                          "dump -\n",
                                                          "data"));
    ASSERT_EQ(first.size(), 2u);
    // 1500 less the skin's price of 1000. Buttons count from 1 and the skins array from 0, so
    // button 2 is skins[1].
    EXPECT_EQ(first[0]["GameDatabase"]["GamingMoney"], 500);
    // Buying alone does not choose the skin; the index moves only after the Choose button.
    EXPECT_EQ(first[0]["GameDatabase"]["ShopNowChooseItemIndex"], 0);
    EXPECT_EQ(first[0]["economy"]["shopPage"]["skins"][1]["owned"], true);
    EXPECT_EQ(first[1]["GameDatabase"]["ShopNowChooseItemIndex"], 1);
    EXPECT_EQ(first[1]["economy"]["shopPage"]["skins"][1]["marker"], true);

    std::vector<nlohmann::json> second = test::DumpsIn(Run("look.txt", "wait 0.6\ndump -\n", "data"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["GameDatabase"]["ShopNowChooseItemIndex"], 1);
    EXPECT_EQ(second[0]["GameDatabase"]["GamingMoney"], 500);
    // The stored choice must also take effect in the new process, not just be read back as an
    // index.
    EXPECT_EQ(second[0]["economy"]["shopPage"]["fingerPointer"], "bolt");
    EXPECT_EQ(second[0]["economy"]["shopPage"]["skins"][1]["marker"], true);
}

}  // namespace
