// The idle hint on the real start-up scene: the hand shows the built-in player's exchange after
// eight seconds of play without a touch or a move, goes at the next touch, never names a base the
// player cannot touch, and is never there in test mode or where the game did not ask for it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Ui.h"
#include "presentation/IdleHint.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class IdleHintTest : public test::EngineTest {
  protected:
    // Builds the game at `level` and plays until play has begun.
    void Open(int level, bool idleHint = true, bool testMode = false) {
        game_ = scene::BuildStartupScene(engine(),
                                         {.testMode = testMode, .startLevel = level, .idleHint = idleHint});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        hint_ = engine().scene().FindObjectOfType<IdleHint>();
        ASSERT_NE(hint_, nullptr);
        RunSeconds(0.6);
        TapQuiet();
        for (int i = 0; i < 600 && !(gs_->isGameStart && !gs_->isGameStartBlocked); ++i) Frames(1);
        ASSERT_TRUE(gs_->isGameStart && !gs_->isGameStartBlocked);
        if (gs_->isGameTutorialing) TapQuiet();
        ASSERT_FALSE(gs_->isGameTutorialing);
    }
    double Now() { return engine().time().unscaledTime; }
    // Frames until the clock has moved `seconds` past `since` (the unscaled time of a frame).
    void RunUntil(double since, double seconds) {
        while (Now() < since + seconds - 1e-9) Frames(1);
    }
    // A touch over the sky, where no base or button is; returns the unscaled time of its frame.
    double TapQuiet() {
        const eng::Vec2 at =
            engine().canvasScaler().CanvasToScreen({eng::Canvas::kReferenceResolution.x / 2, 2330});
        engine().input().QueuePointerDown(at);
        engine().input().QueuePointerUp(at);
        Frames(1);
        return Now();
    }
    // Press and lift on a base, held a moment as a finger does; returns the time of the lift.
    double Touch(const BatteryBaseController& base) {
        const eng::Vec2 at = engine().canvasScaler().CanvasToScreen(scene::BasePressPoint(base));
        engine().input().QueuePointerDown(at);
        Frames(6);
        engine().input().QueuePointerUp(at);
        Frames(1);
        return Now();
    }
    std::string Name(const eng::Handle<BatteryBaseController>& h) {
        const BatteryBaseController* base = h.Get();
        if (!base) return "none";
        const BatteryGroupController* g = base->NowConnectedBatteryGroupController.Get();
        for (size_t i = 0; g && i < g->batteryBaseControllersList.size(); ++i)
            if (g->batteryBaseControllersList[i].Get() == base)
                return std::to_string(g->PositionX) + "," + std::to_string(g->PositionY) + "#" +
                       std::to_string(i);
        return "?";
    }
    nlohmann::ordered_json DumpedHint() { return scene::BuildStateDump(game_)["screens"]["idleHint"]; }
    bool Locked(const eng::Handle<BatteryBaseController>& h) {
        const BatteryBaseController* base = h.Get();
        return !base || base->CheckIsLocked() || base->IsCoverClosed;
    }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    IdleHint* hint_ = nullptr;
};

TEST_F(IdleHintTest, ShowsTheBuiltInPlayersExchangeAfterEightSecondsWithoutATouchAndNotBefore) {
    Open(13);
    const double touched = TapQuiet();
    RunUntil(touched, 7.9);
    EXPECT_FALSE(hint_->IsShown());
    EXPECT_FALSE(hint_->HandImage.Get()->enabled());
    EXPECT_EQ(DumpedHint()["shown"], false);
    RunUntil(touched, 8.0);
    ASSERT_TRUE(hint_->IsShown());
    EXPECT_TRUE(hint_->HandImage.Get()->enabled());
    // Its dark shadow shows with it, just below and beside the hand.
    ASSERT_NE(hint_->HandShadowImage.Get(), nullptr);
    EXPECT_TRUE(hint_->HandShadowImage.Get()->enabled());
    const eng::Vec3 hand = hint_->HandImage.Get()->gameObject()->position();
    const eng::Vec3 shadow = hint_->HandShadowImage.Get()->gameObject()->position();
    EXPECT_GT(shadow.x, hand.x);
    EXPECT_LT(shadow.y, hand.y);

    // What a fresh built-in player with the same dice would do now.
    scene::Autoplayer player(1);
    auto expected = player.Suggest(game_);
    ASSERT_TRUE(expected);
    const auto& shown = *hint_->ShownExchange();
    EXPECT_EQ(Name(shown.from), Name(expected->first));
    EXPECT_EQ(Name(shown.to), Name(expected->second));
    EXPECT_FALSE(Locked(shown.from));
    EXPECT_FALSE(Locked(shown.to));

    // The dump says so, and the hand starts on the battery to lift, then glides to the other base.
    const auto dumped = DumpedHint();
    EXPECT_EQ(dumped["enabled"], true);
    EXPECT_EQ(dumped["shown"], true);
    EXPECT_EQ(dumped["from"], Name(shown.from));
    EXPECT_EQ(dumped["to"], Name(shown.to));
    const eng::Vec2 from = scene::BasePressPoint(*shown.from.Get()),
                    to = scene::BasePressPoint(*shown.to.Get());
    EXPECT_NEAR(hint_->HandPoint().x, from.x, 0.5f);
    EXPECT_NEAR(hint_->HandPoint().y, from.y, 0.5f);
    const double shownAt = Now();
    RunUntil(shownAt, IdleHint::kRestSeconds * 2 + IdleHint::kGlideSeconds - 0.05);
    EXPECT_NEAR(hint_->HandPoint().x, to.x, 0.5f);
    EXPECT_NEAR(hint_->HandPoint().y, to.y, 0.5f);
}

TEST_F(IdleHintTest, AnyTouchHidesItAndTheWaitStartsAgain) {
    Open(13);
    RunUntil(TapQuiet(), 8.0);
    ASSERT_TRUE(hint_->IsShown());

    // A press alone is enough, and a held finger keeps it away however long it rests.
    const eng::Vec2 at =
        engine().canvasScaler().CanvasToScreen({eng::Canvas::kReferenceResolution.x / 2, 2330});
    engine().input().QueuePointerDown(at);
    Frames(1);
    EXPECT_FALSE(hint_->IsShown());
    EXPECT_FALSE(hint_->HandImage.Get()->enabled());
    EXPECT_FALSE(hint_->HandShadowImage.Get()->enabled());
    RunSeconds(9);
    EXPECT_FALSE(hint_->IsShown());
    engine().input().QueuePointerUp(at);
    Frames(1);
    const double lifted = Now();
    RunUntil(lifted, 7.9);
    EXPECT_FALSE(hint_->IsShown());
    RunUntil(lifted, 8.0);
    EXPECT_TRUE(hint_->IsShown());
}

TEST_F(IdleHintTest, AMoveRestartsTheWait) {
    Open(13);
    RunUntil(TapQuiet(), 8.0);
    ASSERT_TRUE(hint_->IsShown());
    const IdleHint::Exchange exchange = *hint_->ShownExchange();
    const int moves = gs_->GetLevelSaver()->NowMoveSteps;

    // The player makes the exchange shown.
    Touch(*exchange.from.Get());
    EXPECT_FALSE(hint_->IsShown());
    const double moved = Touch(*exchange.to.Get());
    ASSERT_EQ(gs_->GetLevelSaver()->NowMoveSteps, moves - 1);
    RunUntil(moved, 7.9);
    EXPECT_FALSE(hint_->IsShown());
    RunUntil(moved, 8.0);
    EXPECT_TRUE(hint_->IsShown());

    // A move counted without any touch restarts it as well.
    ASSERT_TRUE(gs_->GetLevelSaver()->GetLevelManager()->DoDecreaseMoves(1));
    Frames(1);
    EXPECT_FALSE(hint_->IsShown());
    const double counted = Now();
    RunUntil(counted, 7.9);
    EXPECT_FALSE(hint_->IsShown());
    RunUntil(counted, 8.0);
    EXPECT_TRUE(hint_->IsShown());
}

// Level 10 is a cover level: at the start most bases are already under shut covers and one group
// is empty.
TEST_F(IdleHintTest, NeverPointsAtAShutCoverOrAnyBaseThatCannotBeTouched) {
    Open(10);
    int covered = 0;
    for (auto& g : gs_->GetLevelSaver()->NowTotalLevelGroupList)
        for (auto& b : g.Get()->batteryBaseControllersList) covered += b.Get()->IsCoverClosed;
    ASSERT_GT(covered, 3) << "the level should start with shut covers";

    // The built-in player's suggestions, through several rounds of waiting and following them.
    for (int round = 0; round < 6 && !gs_->isGameEnd; ++round) {
        SCOPED_TRACE(round);
        RunUntil(TapQuiet(), 8.0);
        // Batteries may still be landing after the last move: the hint waits for a move to give.
        for (int i = 0; i < 600 && !hint_->IsShown(); ++i) Frames(1);
        ASSERT_TRUE(hint_->IsShown());
        const IdleHint::Exchange shown = *hint_->ShownExchange();
        EXPECT_FALSE(Locked(shown.from)) << Name(shown.from);
        EXPECT_FALSE(Locked(shown.to)) << Name(shown.to);
        Touch(*shown.from.Get());
        Touch(*shown.to.Get());
        RunSeconds(4);
    }

    // A suggestion naming a shut base, whichever end, is not shown; nor is one naming a base twice.
    eng::Handle<BatteryBaseController> shut, open;
    for (auto& g : gs_->GetLevelSaver()->NowTotalLevelGroupList)
        for (auto& b : g.Get()->batteryBaseControllersList) {
            if (b.Get()->IsCoverClosed && !shut.Get()) shut = b;
            if (!Locked(b) && !open.Get()) open = b;
        }
    ASSERT_TRUE(shut.Get() && open.Get());
    const IdleHint::Exchange bad[] = {{shut, open}, {open, shut}, {open, open}, {open, {}}};
    for (const IdleHint::Exchange& suggestion : bad) {
        SCOPED_TRACE(Name(suggestion.from) + " to " + Name(suggestion.to));
        hint_->SuggestExchange = [suggestion] { return std::optional(suggestion); };
        RunUntil(TapQuiet(), 10.0);
        EXPECT_FALSE(hint_->IsShown());
        EXPECT_FALSE(hint_->HandImage.Get()->enabled());
    }

    // A shown hint whose base is shut meanwhile goes away.
    eng::Handle<BatteryBaseController> second;
    for (auto& g : gs_->GetLevelSaver()->NowTotalLevelGroupList)
        for (auto& b : g.Get()->batteryBaseControllersList)
            if (!Locked(b) && b.Get() != open.Get() && !second.Get()) second = b;
    ASSERT_TRUE(second.Get());
    hint_->SuggestExchange = [open, second] { return std::optional(IdleHint::Exchange{open, second}); };
    RunUntil(TapQuiet(), 8.0);
    ASSERT_TRUE(hint_->IsShown());
    second.Get()->IsCoverClosed = true;
    Frames(1);
    EXPECT_FALSE(hint_->IsShown());
    second.Get()->IsCoverClosed = false;
}

// The hint's player watches every frame, so a battery a lid has shut over is one it knows, as a
// player who saw it arrive would; a player that only looks when asked does not.
TEST_F(IdleHintTest, ItsPlayerWatchesEveryFrameAndKnowsTheBatteriesUnderShutLids) {
    game_ = scene::BuildStartupScene(engine(), {.testMode = false, .startLevel = 10, .idleHint = true});
    engine().RunStarts();
    gs_ = game_->GetGameSaver();
    hint_ = engine().scene().FindObjectOfType<IdleHint>();
    ASSERT_NE(hint_, nullptr);
    ASSERT_TRUE(hint_->IsHintEnabled);
    ASSERT_TRUE(hint_->WatchBoard);
    int watched = 0;
    hint_->WatchBoard = [inner = hint_->WatchBoard, &watched] {
        ++watched;
        inner();
    };
    scene::Autoplayer watching(1), asked(1);
    const int frames = 6 * 60;  // the batteries land and the first lids swing shut
    for (int i = 0; i < frames; ++i) {
        watching.Watch(game_);
        Frames(1);
    }
    EXPECT_EQ(watched, frames);
    (void)asked.Suggest(game_);

    int shutWithBattery = 0, askedKnew = 0;
    for (auto& g : gs_->GetLevelSaver()->NowTotalLevelGroupList)
        for (auto& h : g.Get()->batteryBaseControllersList) {
            const BatteryBaseController* base = h.Get();
            const BatteryController* battery = base->NowConnectedBatteryController.Get();
            if (!base->IsCoverClosed || !battery) continue;
            ++shutWithBattery;
            EXPECT_EQ(watching.RememberedColor(*base), std::optional(battery->NowColorIndex)) << Name(h);
            askedKnew += asked.RememberedColor(*base).has_value() ? 1 : 0;
        }
    ASSERT_GT(shutWithBattery, 3) << "the level should start with batteries under shut lids";
    EXPECT_LT(askedKnew, shutWithBattery) << "a look after the lids shut should miss some batteries";
}

TEST_F(IdleHintTest, OffInTestModeAndWhereTheGameDidNotAskForIt) {
    struct Case {
        const char* name;
        bool idleHint, testMode;
    } cases[] = {{"test mode", true, true}, {"not asked for", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.reset();  // one engine at a time
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        Open(13, c.idleHint, c.testMode);
        EXPECT_FALSE(hint_->IsHintEnabled);
        RunUntil(TapQuiet(), 12.0);
        EXPECT_FALSE(hint_->IsShown());
        EXPECT_FALSE(hint_->HandImage.Get()->enabled());
        EXPECT_EQ(DumpedHint()["enabled"], false);
        EXPECT_EQ(DumpedHint()["shown"], false);
    }
}

}  // namespace
