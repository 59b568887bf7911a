#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "TestSupport.h"
#include "economy/AdHandler.h"
#include "puzzle/LevelSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

// The flags of the registry as one comparable value, in declaration order.
std::string Flags(const GameSaver& s) {
    const bool f[] = {
        s.isDrag,           s.isGameReady,        s.isGameReadyBlocked,   s.isGameReadyAnimating,
        s.isGameStart,      s.isGameStartBlocked, s.isGameStartAnimating, s.isGameEnd,
        s.isGameEndBlocked, s.isGameEndAnimating, s.isGameEndFailed,      s.isGameEndingReward,
        s.isFeverActive,    s.isFeverSkilling,    s.isGameTutorialing};
    const char* names[] = {"drag",         "ready",          "readyBlocked", "readyAnimating", "start",
                           "startBlocked", "startAnimating", "end",          "endBlocked",     "endAnimating",
                           "endFailed",    "endingReward",   "fever",        "feverSkilling",  "tutorial"};
    std::string out;
    for (size_t i = 0; i < std::size(f); ++i)
        if (f[i]) out += std::string(out.empty() ? "" : " ") + names[i];
    return out;
}

class GameFlowTest : public test::GameTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        gm_ = gs_->GetGameManager();
        ls_ = gs_->GetLevelSaver();
        // Level 3 shows no hint at the start, so play is not waiting for a tap to dismiss one.
        ls_->SetNowLevel(3);
    }
    void SetGoals(std::initializer_list<GoalMap::Entry> goals) {
        LevelContent c = ls_->GetNowLevelContent();
        c.goalsList = std::make_shared<GoalMap>(goals);
        ls_->SetLevelContent(c);
    }
    int Goal(LevelGoalType t) {
        int* a = ls_->GetNowLevelContent().goalsList->Find(t);
        return a ? *a : -1;
    }
    // From start-up to play: ready after 0.5 s, a tap, 4 s of start animation.
    void StartPlaying() {
        RunSeconds(0.5);
        // The level is built on ready; the cases then play it with these goals.
        SetGoals({{LevelGoalType::BATTERY_RED, 3}});
        Tap();
        RunSeconds(4);
        ASSERT_EQ(Flags(*gs_), "ready start endBlocked");
    }
    eng::RecordingAnalytics& analytics() {
        return static_cast<eng::RecordingAnalytics&>(engine().analytics());
    }
    GameDatabase& db() { return TechHandler::DatastoreHandler()->GameDatabase(); }

    GameManager* gm_ = nullptr;
    LevelSaver* ls_ = nullptr;
};

TEST_F(GameFlowTest, TimelineFromStartUpThroughAWin) {
    EXPECT_EQ(Flags(*gs_), "ready readyBlocked readyAnimating startBlocked");
    Tap();  // taps during the opening half second are ignored
    EXPECT_FALSE(gs_->isGameStart);
    RunSeconds(0.5);
    EXPECT_EQ(Flags(*gs_), "ready startBlocked");
    SetGoals({{LevelGoalType::BATTERY_RED, 3}});

    Tap();  // T
    EXPECT_EQ(Flags(*gs_), "ready start startBlocked startAnimating endBlocked");
    // Input arrives at the start of a frame, so the tap's frame already counts towards the 4 s.
    Tap();  // a tap during the start animation does nothing
    RunSeconds(4.0 - 3.0 / 60);
    EXPECT_TRUE(gs_->isGameStartBlocked);
    EXPECT_TRUE(analytics().reports.empty());
    Frames(1);  // T + 4 s
    EXPECT_EQ(Flags(*gs_), "ready start endBlocked");
    ASSERT_EQ(analytics().reports.size(), 1u);
    EXPECT_EQ(analytics().reports[0].event, "game_started");
    EXPECT_EQ(analytics().reports[0].Text("level"), std::to_string(ls_->GetNowLevel()));

    int level = ls_->GetNowLevel();
    gm_->DoScored(nullptr, 5, false, LevelGoalType::BATTERY_RED);  // E: goal {red 3} met
    EXPECT_EQ(Goal(LevelGoalType::BATTERY_RED), 0);
    EXPECT_EQ(Flags(*gs_), "end endBlocked endAnimating");
    Tap();  // nothing during the end animation
    RunSeconds(7.0 - 2.0 / 60);
    EXPECT_TRUE(gs_->isGameEndAnimating);
    Frames(1);  // E + 7 s
    EXPECT_EQ(Flags(*gs_), "end");
    EXPECT_EQ(ls_->GetNowLevel(), level + 1);
    EXPECT_EQ(db().GamingFinalLevel, level + 1);
    ASSERT_EQ(analytics().reports.size(), 2u);
    EXPECT_EQ(analytics().reports[1].event, "game_finished");
    EXPECT_TRUE(analytics().reports[1].Flag("won"));
    EXPECT_EQ(analytics().reports[1].Number("score"), 5.0);
    EXPECT_EQ(analytics().reports[1].Text("level"), std::to_string(level + 1));  // already the next level

    // The win slow-motion: down to 0.2, held, back to 1 (it runs on game time, so it slows
    // itself down too).
    double lowest = 1;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        lowest = std::min(lowest, engine().time().timeScale);
    }
    EXPECT_NEAR(lowest, 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(engine().time().timeScale, 1.0);

    Tap();  // a tap after a win does nothing; the next-level action starts the next level
    EXPECT_EQ(Flags(*gs_), "end");
    gm_->DoFirstGame();
    EXPECT_EQ(Flags(*gs_), "ready readyBlocked readyAnimating startBlocked");
}

TEST_F(GameFlowTest, LossEndsAfterOneAndAHalfSecondsAndATapRetries) {
    StartPlaying();
    int level = ls_->GetNowLevel();
    gm_->DoEndGame(false);
    RunSeconds(1.0);
    Tap();  // 1 s after the loss: still in the end animation
    EXPECT_TRUE(gs_->isGameEnd);
    RunSeconds(0.5);
    EXPECT_EQ(Flags(*gs_), "end endFailed");
    EXPECT_FALSE(analytics().reports.back().Flag("won"));
    Tap();  // 2 s after it: the same level again
    EXPECT_EQ(Flags(*gs_), "ready readyBlocked readyAnimating startBlocked endFailed");
    EXPECT_EQ(ls_->GetNowLevel(), level);
    EXPECT_EQ(db().GamingFinalLevel, 1);
}

TEST_F(GameFlowTest, TapDismissesAHintOnlyAfterTheStartAnimation) {
    RunSeconds(0.5);
    Tap();
    gs_->isGameTutorialing = true;
    Tap();  // still animating
    EXPECT_TRUE(gs_->isGameTutorialing);
    RunSeconds(4);
    Tap();
    EXPECT_FALSE(gs_->isGameTutorialing);
    EXPECT_TRUE(gs_->isGameStart);
}

TEST_F(GameFlowTest, FeverChargeFillsCapsAndWaitsForTheSkill) {
    StartPlaying();
    SetGoals({{LevelGoalType::BATTERY_BASE, 1000}});
    gs_->SetNowFeverTimeNeededCount(95);
    gm_->DoScored(nullptr, 10, false, LevelGoalType::BATTERY_BASE);
    EXPECT_TRUE(gs_->isFeverActive);
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 100);
    EXPECT_TRUE(gm_->IsRoutineRunning(GameManager::kHeartBeatRoutine));
    gm_->DoScored(nullptr, 10, false, LevelGoalType::BATTERY_BASE);  // no change while offered
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 100);

    gs_->isFeverSkilling = true;
    gm_->DoFeverTimeDisable();
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 0);
    gm_->DoScored(nullptr, 10, false, LevelGoalType::BATTERY_BASE);  // the skill is still running
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 0);
    gs_->isFeverSkilling = false;
    gm_->DoScored(nullptr, 7, true, LevelGoalType::BATTERY_BASE);  // skill points charge nothing
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 0);
    gm_->DoScored(nullptr, 7, false, LevelGoalType::BATTERY_BASE);
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 7);
    RunSeconds(1);
    EXPECT_FALSE(gm_->IsRoutineRunning(GameManager::kHeartBeatRoutine));
}

TEST_F(GameFlowTest, FullChargeLeftOverReenablesFeverAtTheNextStart) {
    StartPlaying();
    gs_->SetNowFeverTimeNeededCount(100);
    gm_->DoEndGame(false);
    RunSeconds(1.5);
    Tap();  // retry
    RunSeconds(0.5);
    Tap();
    RunSeconds(4.0 - 2.0 / 60);
    EXPECT_FALSE(gs_->isFeverActive);
    Frames(1);
    EXPECT_TRUE(gs_->isFeverActive);
}

TEST_F(GameFlowTest, GoalDeductionCases) {
    StartPlaying();
    struct Case {
        const char* name;
        std::shared_ptr<GoalMap> goals;
        int score;
        LevelGoalType type;
        bool wins;
        int redAfter;
    } cases[] = {
        {"missing table wins", nullptr, 1, LevelGoalType::BATTERY_RED, true, -1},
        {"empty table wins", std::make_shared<GoalMap>(), 1, LevelGoalType::BATTERY_RED, true, -1},
        {"partial",
         std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_RED, 5}, {LevelGoalType::WOODEN_BOX, 1}}),
         2, LevelGoalType::BATTERY_RED, false, 3},
        {"goal already at 0 stays 0",
         std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_RED, 0}, {LevelGoalType::WOODEN_BOX, 1}}),
         4, LevelGoalType::BATTERY_RED, false, 0},
        {"unknown type, rest met, wins", std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_RED, 0}}),
         1, LevelGoalType::BATTERY_GOLDEN_BASE, true, 0},
        {"unknown type, rest open", std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_RED, 2}}), 1,
         LevelGoalType::NONE, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm_->DoResetGame();
        gs_->isGameReady = gs_->isGameStart = true;  // play running
        LevelContent content = ls_->GetNowLevelContent();
        content.goalsList = c.goals;
        ls_->SetLevelContent(content);
        gm_->DoDeductGoal(c.score, c.type);
        EXPECT_EQ(gs_->isGameEnd, c.wins);
        if (c.goals) {
            EXPECT_EQ(Goal(LevelGoalType::BATTERY_RED), c.redAfter);
        }
    }
    // Not playing: met goals end nothing.
    gm_->DoResetGame();
    SetGoals({});
    gm_->DoDeductGoal(1, LevelGoalType::BATTERY_RED);
    EXPECT_FALSE(gs_->isGameEnd);
}

TEST_F(GameFlowTest, RewardCapIsCheckedBeforeTheScoreIsAdded) {
    StartPlaying();
    SetGoals({{LevelGoalType::BATTERY_BASE, 1000}});
    AdHandler* ads = gs_->GetAdHandler();
    ads->FinalLevelRewardingGem = 99;
    int money = db().GamingMoney;
    gm_->DoScored(nullptr, 5, false, LevelGoalType::BATTERY_BASE);
    EXPECT_EQ(db().GamingMoney, money + 5);
    EXPECT_EQ(ads->FinalLevelRewardingGem, 104);
    gm_->DoScored(nullptr, 5, false, LevelGoalType::BATTERY_BASE);
    EXPECT_EQ(db().GamingMoney, money + 5);  // over the cap: no more money
    EXPECT_EQ(ads->FinalLevelRewardingGem, 104);
    EXPECT_EQ(gs_->GetNowGamingScore(), 10);  // the score itself always grows
    gm_->DoResetGame();
    EXPECT_EQ(ads->FinalLevelRewardingGem, 0);
    EXPECT_EQ(gs_->GetNowGamingScore(), 0);
}

TEST_F(GameFlowTest, BestScoreIsKeptAndStored) {
    struct Case {
        int storedBest, score, shownBest;
    } cases[] = {{40, 25, 40}, {40, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        gs_->SetNowBestScore(c.storedBest);
        db().GamingBestScore = c.storedBest;
        gm_->DoResetGame();
        gm_->DoReadyGame();
        RunSeconds(0.5);
        Tap();
        RunSeconds(4);
        SetGoals({{LevelGoalType::BATTERY_BASE, c.score}});
        gm_->DoScored(nullptr, c.score, false, LevelGoalType::BATTERY_BASE);
        RunSeconds(7);
        RunSeconds(3);  // let the win slow-motion finish before the next round
        EXPECT_EQ(gs_->GetNowBestScore(), c.shownBest);
        EXPECT_EQ(db().GamingBestScore, c.shownBest);
    }
}

TEST_F(GameFlowTest, PressAndReleasePairUp) {
    gm_->OnInputUp(nullptr);  // a release without a press
    EXPECT_FALSE(gs_->isDrag);
    gm_->OnInputDown(nullptr);
    gm_->OnInputDown(nullptr);  // a second press
    EXPECT_TRUE(gs_->isDrag);
    gm_->OnInputUp(nullptr);
    EXPECT_FALSE(gs_->isDrag);
}

}  // namespace
