// Which deal a level is played with: the game lays out exactly the deal the board model chose, the
// built-in player's line on it wins the real game, a loss or a restart deals anew, a kill brings
// back the deal that was being played, and a choice made ahead (kept in the record or by the
// planner) is the same choice.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "TestSupport.h"
#include "presentation/SettingsPanel.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/DealPlanner.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "rules/Deal.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

using namespace puzzle;

// Every group by place: its colours and covers, boxed or golden.
std::string Describe(const Board& b) {
    std::vector<std::string> groups;
    for (const BoardGroup& g : b.groups) {
        std::string s = std::to_string(g.x) + "," + std::to_string(g.y) + (g.golden ? " golden" : "") +
                        (g.boxed ? " box " + std::to_string(g.boxCost) : "") + ":";
        for (const BoardBase& base : g.bases)
            s += " " + std::to_string(base.color) + (base.coverClosed ? "*" : "");
        groups.push_back(s);
    }
    std::sort(groups.begin(), groups.end());
    std::string out;
    for (const std::string& g : groups) out += g + "\n";
    return out;
}

class LevelDealTest : public test::GameTest {
  protected:
    // Starts the game at `level` (a fresh record unless the folder holds one) and taps past the
    // home screen; back once every battery of the first board has landed.
    void Start(int level, int seed = 1) {
        scene::Options o;
        o.startLevel = level;
        o.seed = seed;
        StartGame(o);
        TapToPlay(1);
    }
    // Spends the last move on an exchange that wins nothing, and lets the loss play out.
    void Lose() {
        Settle();
        gs_->GetLevelSaver()->SetNowMoveSteps(1);
        const Board board = ReadBoard(*gs_).board;
        for (const BoardMove& m : LegalMoves(board))
            if (!ApplyMove(board, m).outcome.won) {
                Exchange(m);
                break;
            }
        RunSeconds(4);
        ASSERT_TRUE(gs_->isGameEnd && gs_->isGameEndFailed);
    }
    GameDatabase& Record() { return TechHandler::DatastoreHandler()->GameDatabase(); }
    std::string BoardNow() { return Describe(ReadBoard(*gs_).board); }
};

// ---- Every level: the deal the model chose, and its line won on the real game ----------------------

class EveryLevelTest : public LevelDealTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelTest, TheGameDealsTheChosenDealAndItsLineWinsIt) {
    const int level = GetParam();
    Start(level);
    LevelSaver& ls = Levels();
    const LevelSpec spec = SpecOf(ls.ResolveLevelTemplate(level));
    const DealChoice chosen = ChooseDeal(spec, 1, level, 0);
    ASSERT_TRUE(chosen.won);
    EXPECT_EQ(ls.NowDeal().seed, chosen.seed);
    EXPECT_EQ(ls.NowDeal().candidate, chosen.candidate);

    // The first board is the model's, battery for battery.
    eng::RandomStream stream(chosen.seed);
    LevelDealRandom random(stream);
    EXPECT_EQ(BoardNow(), Describe(DealLevel(spec, random)));

    for (size_t i = 0; i < chosen.playOut.line.size() && !gs_->isGameEnd; ++i) {
        Settle();
        ASSERT_FALSE(gs_->isGameEnd) << "exchange " << i + 1;
        const std::optional<BoardMove> m = MoveOf(ReadBoard(*gs_).board, chosen.playOut.line[i]);
        ASSERT_TRUE(m) << "exchange " << i + 1 << " names a place the game has no group at";
        Exchange(*m);
    }
    RunSeconds(4);
    EXPECT_TRUE(gs_->isGameEnd && !gs_->isGameEndFailed) << "the chosen line should win level " << level;
    EXPECT_EQ(ls.NowMoveSteps, chosen.playOut.movesLeft);
}

// The table, and rows drawn for levels beyond it.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelTest,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                           20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 37, 45, 60),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

// ---- Attempts -----------------------------------------------------------------------------------

TEST_F(LevelDealTest, ALossDealsAnewAndAKillBringsBackTheDealBeingPlayed) {
    // Level 14 on seed 1: its first deal is the one its first candidate gave before deals were
    // chosen, which the built-in player loses, so the game passes it over.
    Start(14);
    const DealChoice first = Levels().NowDeal();
    EXPECT_EQ(first.attempt, 0);
    EXPECT_GT(first.candidate, 0);
    EXPECT_TRUE(first.won);
    const std::string firstBoard = BoardNow();

    Lose();
    EXPECT_EQ(Record().GamingLevelAttempt, 1);
    RunSeconds(2);  // the end animation
    Tap();          // try again: the home screen of the same level
    TapToPlay(1);
    const DealChoice retry = Levels().NowDeal();
    EXPECT_EQ(retry.attempt, 1);
    EXPECT_TRUE(retry.won) << "the retry is one the built-in player wins";
    EXPECT_NE(retry.seed, first.seed);
    const std::string retryBoard = BoardNow();
    EXPECT_NE(retryBoard, firstBoard);

    // One exchange into the retry the app is killed: what is on disk now is all the next run has.
    Settle();
    Exchange(*PlayerMove(ReadBoard(*gs_).board, PlayerDiceOf(retry.seed)));
    RunSeconds(1);
    // The store commits on its own thread: the copy is taken once that commit is on disk.
    ASSERT_TRUE(engine().settings().WaitForWriter(std::chrono::seconds(10)));
    test::TempFolder disk;
    std::filesystem::copy(folder_.path(), disk.path(), std::filesystem::copy_options::recursive);
    engine_.reset();
    eng::Engine::Config c;
    c.dataFolder = disk.path();
    engine_ = std::make_unique<eng::Engine>(c);
    Start(14);
    EXPECT_EQ(Levels().NowDeal().attempt, 1);
    EXPECT_EQ(Levels().NowDeal().seed, retry.seed);
    EXPECT_EQ(BoardNow(), retryBoard);

    // A win starts the count again for the next level.
    Levels().DoEndLevelAttempt(true);
    EXPECT_EQ(Record().GamingLevelAttempt, 0);
}

TEST_F(LevelDealTest, ARestartCountsAsAnAttemptAndDealsAnew) {
    Start(9);
    const DealChoice first = Levels().NowDeal();
    const std::string firstBoard = BoardNow();
    SettingsPanel* panel = scene().FindObjectOfType<SettingsPanel>(true);
    ASSERT_NE(panel, nullptr);
    panel->DoRestartLevel();
    EXPECT_EQ(Record().GamingLevelAttempt, 1);
    TapToPlay(1);
    EXPECT_EQ(Levels().NowDeal().attempt, 1);
    EXPECT_NE(Levels().NowDeal().seed, first.seed);
    EXPECT_NE(BoardNow(), firstBoard);
}

TEST_F(LevelDealTest, ADealKeptInTheRecordIsUsedOnlyForItsOwnSeedLevelAndAttempt) {
    Start(11);
    LevelSaver& ls = Levels();
    const DealChoice chosen = ls.NowDeal();
    struct Case {
        const char* what;
        int candidate, seed;
        bool used;
    };
    const int k = chosen.candidate + 3;
    for (const Case& c : {Case{"its own candidate and seed", k, CandidateDealSeed(1, 11, 0, k), true},
                          Case{"another seed's", k, CandidateDealSeed(2, 11, 0, k), false},
                          Case{"another attempt's", k, CandidateDealSeed(1, 11, 1, k), false},
                          Case{"none chosen", -1, 0, false}}) {
        SCOPED_TRACE(c.what);
        Record().GamingLevelDealCandidate = c.candidate;
        Record().GamingLevelDealSeed = c.seed;
        const DealChoice d = ls.ChooseDeal(11);
        EXPECT_EQ(d.candidate, c.used ? k : chosen.candidate);
        EXPECT_EQ(d.seed, c.used ? c.seed : chosen.seed);
    }
}

// ---- Choosing ahead ---------------------------------------------------------------------------------

TEST(DealPlannerTest, AChoiceMadeAheadIsTheChoiceMadeAtOnce) {
    LevelSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.groupsSize = 3;
    spec.moves = 12;
    spec.goals = GoalMap{{LevelGoalType::BATTERY_BASE, 4}};
    DealPlanner planner;
    const std::vector<DealKey> keys = {{1, 5, 0}, {1, 5, 1}, {2, 5, 0}, {1, 6, 3}};
    for (const DealKey& k : keys) planner.Request(k, spec);
    planner.Request(keys[0], spec);  // asked twice: chosen once
    for (const DealKey& k : keys) {
        const DealChoice expected = ChooseDeal(spec, k.gameSeed, k.level, k.attempt);
        const DealChoice got = planner.Get(k, spec);
        EXPECT_EQ(got.seed, expected.seed);
        EXPECT_EQ(got.candidate, expected.candidate);
        EXPECT_EQ(got.playOut.line, expected.playOut.line);
        ASSERT_TRUE(planner.Chosen(k));
        EXPECT_EQ(planner.Chosen(k)->seed, expected.seed);
    }
    EXPECT_FALSE(planner.Chosen({9, 9, 9}));
}

TEST(DealSeedTest, TheFirstCandidateOfTheFirstAttemptIsTheLevelsOwnSeedAndTheRestDiffer) {
    EXPECT_EQ(CandidateDealSeed(1, 14, 0, 0), 15);
    EXPECT_EQ(CandidateDealSeed(7, 1, 0, 0), 8);
    EXPECT_EQ(CandidateDealSeed(-1, 1, 0, 0), 0);  // wraps, as the level seed always did
    std::vector<int> seeds;
    for (int attempt = 0; attempt < 4; ++attempt)
        for (int k = 0; k < 16; ++k) seeds.push_back(CandidateDealSeed(1, 14, attempt, k));
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end()) << "two candidates share a seed";
}

}  // namespace
