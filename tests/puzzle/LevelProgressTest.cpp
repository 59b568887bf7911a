// Stars, the header's progress and the level map, on the real start-up scene: the stars a win's
// moves left earn (on the result screen, on the score card, kept as each level's best in the
// record and through a restart of the app), a loss's result screen (no stars, its own score), the
// header counting the goals done, and a replay of a level already won, which leaves the stored
// level, its attempt and its kept deal as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "TestSupport.h"
#include "presentation/GUIHandler.h"
#include "presentation/SettingsPanel.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LevelStars.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "rules/Deal.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

using namespace puzzle;

TEST(StarRuleTest, MovesLeftEarnThreeTwoOrOneByTheLevelsThresholds) {
    struct Case {
        int level, movesLeft, stars;
    };
    // Level 1: the built-in player keeps 22 moves (three from 16, two from 8); level 14, the
    // hardest cover level, 16.6 (12 and 6); past the table 22 and 11.
    const Case cases[] = {{1, 22, 3}, {1, 19, 3},  {1, 16, 3},  {1, 15, 2},  {1, 8, 2},  {1, 7, 1},
                          {1, 0, 1},  {14, 12, 3}, {14, 11, 2}, {14, 6, 2},  {14, 5, 1}, {22, 9, 3},
                          {22, 4, 1}, {61, 22, 3}, {61, 21, 2}, {61, 10, 1}, {0, 30, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(StarsForWin(c.level, c.movesLeft), c.stars) << "level " << c.level << ", " << c.movesLeft;
    for (int level = 1; level <= 61; ++level) {
        const StarThresholds t = StarThresholdsOf(level);
        EXPECT_GT(t.three, t.two) << level;
        EXPECT_GE(t.two, 1) << level;
    }
}

TEST(StarRuleTest, TheRecordKeepsTheBestStarsOfEachLevel) {
    std::vector<int32_t> list;
    EXPECT_EQ(KeptStars(list, 1), 0);
    EXPECT_TRUE(KeepBestStars(list, 3, 2));
    EXPECT_EQ(list, (std::vector<int32_t>{0, 0, 2}));
    EXPECT_FALSE(KeepBestStars(list, 3, 1)) << "a worse win keeps the best";
    EXPECT_FALSE(KeepBestStars(list, 3, 2));
    EXPECT_TRUE(KeepBestStars(list, 3, 3));
    EXPECT_EQ(KeptStars(list, 3), 3);
    for (int refused : {0, -4, kMaxLevelWithStars + 1})
        EXPECT_FALSE(KeepBestStars(list, refused, 3)) << refused;
    EXPECT_FALSE(KeepBestStars(list, 2, 0));
    EXPECT_FALSE(KeepBestStars(list, 2, 4));
    EXPECT_EQ(list.size(), 3u);
    // A damaged entry reads as none and is overwritten by a win.
    list = {7, -1, 2};
    EXPECT_EQ(KeptStars(list, 1), 0);
    EXPECT_EQ(KeptStars(list, 2), 0);
    EXPECT_TRUE(KeepBestStars(list, 1, 1));
    EXPECT_EQ(KeptStars(list, 1), 1);
}

class LevelProgressTest : public test::GameTest {
  protected:
    // Starts the game (at `level` when above 0; a fresh record unless the folder holds one),
    // back at the home screen once the first board has landed.
    void Start(int level) {
        scene::Options o;
        o.startLevel = level;
        StartGame(o);
        gui_ = gs_->GetGUIHandler();
        RunSeconds(1);
    }
    // A fresh engine on a copy of what is on disk now, as a killed app is started again.
    void Restart(test::TempFolder& disk) {
        RunSeconds(1);
        ASSERT_TRUE(engine().settings().WaitForWriter(std::chrono::seconds(10)));
        std::filesystem::copy(folder_.path(), disk.path(), std::filesystem::copy_options::recursive);
        engine_.reset();
        eng::Engine::Config c;
        c.dataFolder = disk.path();
        engine_ = std::make_unique<eng::Engine>(c);
        Start(0);
    }
    // Plays the line the level's deal was chosen by; before its last exchange the moves are set
    // so that the win leaves `movesLeft` (-1: as they come). `onSettled` sees the board before
    // every exchange. Back on the result screen.
    template <class F>
    void Win(int movesLeft, F onSettled) {
        // The line of the deal being played (a deal kept in the record comes without its line).
        const int level = Levels().GetNowLevel();
        const DealChoice deal =
            ChooseDeal(SpecOf(Levels().ResolveLevelTemplate(level)), 1, level, Levels().NowDeal().attempt);
        ASSERT_EQ(deal.seed, Levels().NowDeal().seed);
        const std::vector<PlacedMove>& line = deal.playOut.line;
        for (size_t i = 0; i < line.size() && !gs_->isGameEnd; ++i) {
            Settle();
            ASSERT_FALSE(gs_->isGameEnd);
            onSettled();
            if (i + 1 == line.size() && movesLeft >= 0) Levels().SetNowMoveSteps(movesLeft + 1);
            const std::optional<BoardMove> m = MoveOf(ReadBoard(*gs_).board, line[i]);
            ASSERT_TRUE(m);
            Exchange(*m);
        }
        for (int i = 0; i < 60 * 10 && !gs_->isGameEnd; ++i) Frames(1);
        ASSERT_TRUE(gs_->isGameEnd) << "level " << Levels().GetNowLevel() << ", " << Levels().NowMoveSteps
                                    << " moves left, line of " << line.size();
        // Won or lost is told at the end completion (a loss before leaves isGameEndFailed set until then).
        RunSeconds(7.5);
        ASSERT_FALSE(gs_->isGameEndFailed);
        ASSERT_TRUE(Shown(gui_->ResultUIGroup));
    }
    void Win(int movesLeft = -1) {
        Win(movesLeft, [] {});
    }
    // Spends the last move on an exchange that wins nothing; back as soon as the level has ended.
    void LoseNow() {
        Settle();
        Levels().SetNowMoveSteps(1);
        const Board board = ReadBoard(*gs_).board;
        for (const BoardMove& m : LegalMoves(board))
            if (const BoardOutcome o = ApplyMove(board, m).outcome;
                o.legal && !o.won && o.fittedGroups.empty()) {
                Exchange(m);
                break;
            }
        for (int i = 0; i < 60 * 10 && !gs_->isGameEnd; ++i) Frames(1);
        // Ended; it is told lost (isGameEndFailed) only at the end completion, a second later.
        ASSERT_TRUE(gs_->isGameEnd) << "level " << Levels().GetNowLevel();
    }
    void Lose() {
        LoseNow();
        RunSeconds(2);
        ASSERT_TRUE(gs_->isGameEnd && gs_->isGameEndFailed);
    }
    static bool Shown(const eng::Handle<eng::GameObject>& h) {
        return h.Get() && h.Get()->activeInHierarchy();
    }
    static int Lit(std::initializer_list<const eng::Handle<eng::Image>*> stars) {
        int n = 0;
        for (auto* s : stars) n += s->Get()->enabled() ? 1 : 0;
        return n;
    }
    int ResultStars() {
        return Lit({&gui_->ResultStar001Image, &gui_->ResultStar002Image, &gui_->ResultStar003Image});
    }
    int ScoreCardStars() {
        return Lit({&gui_->GamingStar001Image, &gui_->GamingStar002Image, &gui_->GamingStar003Image});
    }
    // The stars lit under the home slot that shows `level`, or -1 when no slot shows it.
    int SlotStars(int level) {
        const std::vector<int>& levels = gui_->HomeSlotLevels();
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == level) {
                int n = 0;
                for (size_t j = 0; j < 3; ++j)
                    n += gui_->HomeLevelSlotStarImagesList[3 * i + j].Get()->enabled();
                return n;
            }
        return -1;
    }
    int SlotOf(int level) {
        const std::vector<int>& levels = gui_->HomeSlotLevels();
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == level) return static_cast<int>(i);
        return -1;
    }
    void NextLevel() {
        gs_->GetGameManager()->DoFirstGame();
        RunSeconds(1);
    }
    GameDatabase& Record() { return TechHandler::DatastoreHandler()->GameDatabase(); }

    GUIHandler* gui_ = nullptr;
};

TEST_F(LevelProgressTest, AWinShowsTheStarsItsMovesLeftEarnAndTheRecordKeepsEachLevelsBest) {
    Start(0);
    TapToPlay();
    EXPECT_EQ(ScoreCardStars(), 3) << "a level starts with every move left";
    // The score card follows the moves left.
    for (int moves : {20, 10, 3}) {
        Levels().SetNowMoveSteps(moves);
        EXPECT_EQ(ScoreCardStars(), StarsForWin(1, moves)) << moves;
    }
    Levels().SetNowMoveSteps(Levels().ResolveLevelTemplate(1).maxMoveSteps);
    Win(19);
    EXPECT_EQ(Levels().NowMoveSteps, 19);
    EXPECT_EQ(ResultStars(), 3);
    EXPECT_EQ(Record().GamingLevelStarsList, (std::vector<int32_t>{3}));

    // Level 2 won with 3 moves left: one star, kept beside level 1's three.
    NextLevel();
    TapToPlay();
    Win(3);
    EXPECT_EQ(ResultStars(), 1);
    EXPECT_EQ(Record().GamingLevelStarsList, (std::vector<int32_t>{3, 1}));
    NextLevel();
    EXPECT_EQ(SlotStars(1), 3);
    EXPECT_EQ(SlotStars(2), 1);
    EXPECT_EQ(SlotStars(3), 0) << "the level to play has none yet";

    // Replays: a worse win shows its own stars and keeps the best; a better one raises it.
    struct Case {
        int level, movesLeft, shown;
        std::vector<int32_t> kept;
    };
    const Case replays[] = {{1, 9, 2, {3, 1}}, {2, 12, 2, {3, 2}}};
    for (const Case& c : replays) {
        SCOPED_TRACE("replay of level " + std::to_string(c.level));
        gui_->DoChooseLevelSlot(SlotOf(c.level));
        RunSeconds(1);
        ASSERT_EQ(Levels().GetNowLevel(), c.level);
        TapToPlay();
        Win(c.movesLeft);
        EXPECT_EQ(ResultStars(), c.shown);
        EXPECT_EQ(Record().GamingLevelStarsList, c.kept);
        NextLevel();
        EXPECT_EQ(Levels().GetNowLevel(), 3) << "after a replay the next level is the stored one";
    }

    // The app killed and started again: the map still shows each level's best.
    test::TempFolder disk;
    Restart(disk);
    EXPECT_EQ(Levels().GetNowLevel(), 3);
    EXPECT_EQ(Record().GamingLevelStarsList, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(SlotStars(1), 3);
    EXPECT_EQ(SlotStars(2), 2);
}

TEST_F(LevelProgressTest, ALossShowsNoStarsAndItsOwnScoreFromTheMomentTheResultShows) {
    Start(0);
    TapToPlay();
    Win();
    const int firstScore = gs_->GetNowGamingScore();
    const int firstStars = ResultStars();
    ASSERT_GT(firstScore, 0);
    NextLevel();
    TapToPlay();
    LoseNow();
    const int lostScore = gs_->GetNowGamingScore();
    ASSERT_NE(lostScore, firstScore) << "the case needs scores that differ";
    // The loss's result screen shows half a second after the end; its end completion comes a
    // second later.
    RunSeconds(0.6);
    ASSERT_TRUE(Shown(gui_->ResultUIGroup));
    EXPECT_EQ(gui_->ResultScoreText.Get()->text, std::to_string(lostScore));
    EXPECT_EQ(gui_->ResultBestText.Get()->text, "BEST: " + std::to_string(std::max(firstScore, lostScore)));
    EXPECT_EQ(ResultStars(), 0);
    RunSeconds(1.5);
    EXPECT_EQ(gui_->ResultScoreText.Get()->text, std::to_string(lostScore));
    EXPECT_EQ(ResultStars(), 0);
    EXPECT_EQ(Record().GamingLevelStarsList, (std::vector<int32_t>{firstStars})) << "a loss keeps nothing";
}

TEST_F(LevelProgressTest, TheHeaderCountsTheGoalsDoneAsTheyAreMet) {
    // Level 1: 12 bases to fit; level 3: 16 green batteries and 16 bases.
    Start(0);
    for (int level : {1, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level != 1) {
            Levels().SetNowLevel(level);
            NextLevel();
        }
        int total = 0;
        for (const auto& [type, amount] : *Levels().GetNowLevelContent().goalsList) total += amount;
        ASSERT_GT(total, 1);
        const auto expected = [&] {
            int left = 0;
            for (const auto& [type, amount] : *Levels().GetNowLevelContent().goalsList) left += amount;
            return std::to_string(total - left) + " / " + std::to_string(total);
        };
        EXPECT_EQ(gui_->GamingProgressText.Get()->text, "0 / " + std::to_string(total));
        TapToPlay();
        std::set<std::string> seen;
        Win(-1, [&] {
            EXPECT_EQ(gui_->GamingProgressText.Get()->text, expected());
            const float fill = gui_->GamingProgressFillBarImagesList[0].Get()->fillAmount;
            int left = 0;
            for (const auto& [type, amount] : *Levels().GetNowLevelContent().goalsList) left += amount;
            EXPECT_NEAR(fill, static_cast<float>(total - left) / static_cast<float>(total), 1e-5f);
            seen.insert(gui_->GamingProgressText.Get()->text);
        });
        EXPECT_EQ(gui_->GamingProgressText.Get()->text,
                  std::to_string(total) + " / " + std::to_string(total));
        EXPECT_GE(seen.size(), 2u) << "the header moved while the goals were counted down";
    }
}

TEST_F(LevelProgressTest, AReplayLeavesTheStoredLevelItsAttemptAndItsKeptDealAlone) {
    Start(3);
    TapToPlay();
    Lose();
    Tap();
    RunSeconds(1);
    TapToPlay();
    // Lost, then given up: the same level again, now on its third attempt.
    SettingsPanel* panel = scene().FindObjectOfType<SettingsPanel>(true);
    ASSERT_NE(panel, nullptr);
    panel->DoRestartLevel();
    RunSeconds(1);
    const GameDatabase stored = Record();
    ASSERT_EQ(stored.GamingFinalLevel, 3);
    ASSERT_EQ(stored.GamingLevelAttempt, 2);
    ASSERT_GE(stored.GamingLevelDealCandidate, 0);
    auto unchanged = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Record().GamingFinalLevel, stored.GamingFinalLevel);
        EXPECT_EQ(Record().GamingLevelAttempt, stored.GamingLevelAttempt);
        EXPECT_EQ(Record().GamingLevelDealCandidate, stored.GamingLevelDealCandidate);
        EXPECT_EQ(Record().GamingLevelDealSeed, stored.GamingLevelDealSeed);
    };

    // The map: the levels to play are those reached; a level not reached is not chosen.
    EXPECT_EQ(gui_->HomeSlotLevels(), (std::vector<int>{1, 2, 3, 4, 5}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gui_->HomeLevelSlotButtonsList[static_cast<size_t>(i)].Get()->interactable, i <= 2) << i;
    gui_->DoChooseLevelSlot(SlotOf(4));
    RunSeconds(1);
    EXPECT_EQ(Levels().GetNowLevel(), 3);

    // Level 1 chosen again: dealt as its own first attempt, whatever level 3's attempt is.
    const LevelSpec spec = SpecOf(Levels().ResolveLevelTemplate(1));
    auto replay = [&](int attempt) {
        ASSERT_EQ(Levels().GetNowLevel(), 1);
        EXPECT_TRUE(Levels().IsReplay());
        EXPECT_EQ(Levels().NowDeal().attempt, attempt);
        EXPECT_EQ(Levels().NowDeal().seed, ChooseDeal(spec, 1, 1, attempt).seed);
    };
    auto storedLevelOnItsKeptDeal = [&] {
        EXPECT_EQ(Levels().GetNowLevel(), 3);
        EXPECT_FALSE(Levels().IsReplay());
        EXPECT_EQ(Levels().NowDeal().attempt, 2);
        EXPECT_EQ(Levels().NowDeal().candidate, stored.GamingLevelDealCandidate);
        EXPECT_EQ(Levels().NowDeal().seed, stored.GamingLevelDealSeed);
    };
    engine().input().QueueButtonPress("Home Level Slot 1");
    RunSeconds(1);
    replay(0);
    unchanged("replay chosen");
    // The stored level chosen back on the map, then the replay again.
    gui_->DoChooseLevelSlot(SlotOf(3));
    RunSeconds(1);
    storedLevelOnItsKeptDeal();
    unchanged("stored level chosen");
    gui_->DoChooseLevelSlot(SlotOf(1));
    RunSeconds(1);
    replay(0);
    TapToPlay();
    Win();
    unchanged("replay won");
    EXPECT_GE(KeptStars(Record().GamingLevelStarsList, 1), 1);
    // The next level is the stored one, on its kept deal.
    NextLevel();
    storedLevelOnItsKeptDeal();
    unchanged("back at the stored level");

    // A lost replay is tried again on a deal of its own count; the record stays.
    gui_->DoChooseLevelSlot(SlotOf(1));
    RunSeconds(1);
    replay(0);
    TapToPlay();
    Lose();
    unchanged("replay lost");
    Tap();
    RunSeconds(1);
    replay(1);
    unchanged("replay tried again");
    TapToPlay();
    Win();
    unchanged("replay won after a loss");
    NextLevel();
    storedLevelOnItsKeptDeal();
    unchanged("back at the stored level after the second replay");
}

}  // namespace
