// The merge board and its gifts on the real start-up scene with the board laid out as a scene
// would: summoning for money, the finger's drag over slots, merging, exchanging, returning, the
// stored board and its restoring, and the gift box that sits on an empty slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/SummonController.h"
#include "economy/SummonGlowRingController.h"
#include "economy/UIGiftController.h"
#include "economy/UpgradeHandler.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "presentation/GUIHandler.h"
#include "scene/MergeBoardScene.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

// Runs the board on the real start-up scene and lets a test relaunch the game on the same data
// folder, so that what was stored can be read back by a later run. The helpers put characters on
// slots, play the finger's path over them and reduce the board and its stored records to plain
// numbers for comparison. Every Boot renews the fixture's pointers, so a character, slot or gift
// pointer taken before it must not be used after it.
class MergeBoardTest : public test::EngineTest {
  protected:
    void SetUp() override { Boot(); }
    // A run of the game on this test's data folder with the board laid out; a second call is the
    // next launch.
    void Boot(int slots = 3) {
        // A set game_ means an earlier run is still alive. Its data is written out by the pause
        // and the flush before the engine goes. The explicit reset matters: without it the new
        // engine would be built while the old one still existed.
        if (game_) {
            engine().ApplicationPause(true);
            engine().settings().Flush();
            engine_.reset();
            engine_ = std::make_unique<eng::Engine>(MakeConfig());
        }
        game_ = scene::BuildStartupScene(engine(), {});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        RunSeconds(0.6);         // the home screen is up
        game_->TestMode = true;  // the board's trace lines go to the log
        board_ = scene::BuildMergeBoard(scene(), slots);
        ASSERT_NE(board_, nullptr);
        ads_ = gs_->GetAdHandler();
    }
    // Hands out the live database by reference, so a test's edits are what the board sees on its
    // next call.
    GameDatabase& Db() { return TechHandler::DatastoreHandler()->GameDatabase(); }
    UISlotController* Slot(int i) { return board_->PlayerMergeSlotsList[i].Get(); }
    // Gives null for an empty slot and also for a character already marked as destroyed, whose
    // link may still be in place until the destruction finishes.
    UICharacterController* On(int i) {
        UICharacterController* c = Slot(i)->NowFitUICharacterController.Get();
        return c && !c->gameObject()->IsDestroyed() ? c : nullptr;
    }
    // A character of `stars` on slot i, as a stored record would bring it.
    UICharacterController* Place(int i, int stars) {
        board_->DoSpawnPredebutCharacter({stars, i});
        return On(i);
    }
    // Keeps the list's own order instead of sorting it, so comparing the result also checks the
    // order in which records are stored.
    std::vector<std::pair<int, int>> Stored() {
        std::vector<std::pair<int, int>> out;
        for (auto& d : Db().GamingPredebutsList) out.emplace_back(d.startStarAmount, d.slotIndex);
        return out;
    }
    std::vector<int> StarsOnBoard() {  // per slot, 0 when empty
        std::vector<int> out;
        for (size_t i = 0; i < board_->PlayerMergeSlotsList.size(); ++i)
            out.push_back(On(int(i)) ? On(int(i))->NowStarAmount : 0);
        return out;
    }
    std::string Broadcast() { return gs_->GetGUIHandler()->FixedBroadcastText.Get()->text; }
    // The finger enters slot `from` (starting a drag of what stands there), moves to slot `to`
    // (or nowhere when −1), and lifts.
    void Drag(int from, int to) {
        // Entering an occupied slot starts the drag, and entering another one while dragging makes
        // it the target. When both slots are the same, it is left and entered again, which makes
        // the character its own target.
        Slot(from)->DoMouseEnter();
        Slot(from)->DoMouseExit();
        if (to >= 0) Slot(to)->DoMouseEnter();
        board_->DoMouseUpReleaseCharacter();
    }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    MergeHandler* board_ = nullptr;
    AdHandler* ads_ = nullptr;
};

TEST_F(MergeBoardTest, SummonTakesTheFirstEmptySlotOnlyWhenMoneyAndSpaceAllow) {
    struct Case {
        const char* name;
        int money;
        std::vector<int> before;  // stars per slot, 0 empty
        std::vector<int> after;
        int moneyAfter;
        const char* broadcast;  // expected on screen, or "" for a summon
    };
    // A summon costs 100: 250 leaves 150, exactly 100 leaves nothing, and 99 is refused with the
    // money untouched. The new character has one star and takes the lowest empty slot.
    const Case cases[] = {
        {"exactly enough money", 100, {1, 0, 0}, {1, 1, 0}, 0, ""},
        {"one short", 99, {1, 0, 0}, {1, 0, 0}, 99, "Out of money"},
        {"board full", 500, {2, 3, 4}, {2, 3, 4}, 500, "No space"},
        {"empty board", 250, {0, 0, 0}, {1, 0, 0}, 150, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        for (int i = 0; i < 3; ++i)
            if (c.before[i]) Place(i, c.before[i]);
        // Set after Boot, because each launch loads the data folder that the previous case left
        // behind.
        Db().GamingMoney = c.money;
        // Clears any earlier message, so an empty text afterwards means that this click said
        // nothing.
        gs_->GetGUIHandler()->FixedBroadcastText.Get()->text.clear();
        board_->DoClickButtonPlayerCharacterSpawn();
        EXPECT_EQ(StarsOnBoard(), c.after);
        EXPECT_EQ(Db().GamingMoney, c.moneyAfter);
        EXPECT_EQ(Broadcast(), c.broadcast);
        // An empty expected message marks the cases where the summon succeeds. Only then are the
        // stored records compared, and they must list the whole board in slot order, not just the
        // new character.
        if (*c.broadcast == 0) {
            std::vector<std::pair<int, int>> expected;
            for (int i = 0; i < 3; ++i)
                if (c.after[i]) expected.emplace_back(c.after[i], i);
            EXPECT_EQ(Stored(), expected);
            EXPECT_EQ(board_->NowSummonPrice, board_->OriginalSummonPrice);
        }
    }
}

TEST_F(MergeBoardTest, EachReleaseOutcomeMovesTheRightCharactersAndWritesItsLine) {
    struct Case {
        const char* name;
        std::vector<int> before;
        int from, to;
        std::vector<int> after;
        const char* line;
    };
    // Two characters with three stars leave one with four on the target slot, and unequal ones
    // swap places. Eleven stars is the limit, so a target that has them sends the dragged
    // character home.
    const Case cases[] = {
        {"equal stars merge", {3, 3, 0}, 0, 1, {0, 4, 0}, MergeHandler::kReleaseMerge},
        {"unequal stars exchange", {3, 5, 0}, 0, 1, {5, 3, 0}, MergeHandler::kReleaseExchange},
        {"a target at the limit sends it home", {3, 11, 0}, 0, 1, {3, 11, 0}, MergeHandler::kReleaseBack},
        {"an empty slot takes it", {3, 0, 0}, 0, 2, {0, 0, 3}, MergeHandler::kReleaseMoved},
        {"a drop on nothing goes back", {3, 2, 0}, 0, -1, {3, 2, 0}, MergeHandler::kReleaseBack},
        {"a drop on itself goes back", {3, 2, 0}, 0, 0, {3, 2, 0}, MergeHandler::kReleaseBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        for (int i = 0; i < 3; ++i)
            if (c.before[i]) Place(i, c.before[i]);
        Frames(60);  // the landing wobbles are over
        eng::LogRecorder logs;
        Drag(c.from, c.to);
        EXPECT_EQ(StarsOnBoard(), c.after);
        EXPECT_TRUE(logs.Contains(c.line)) << c.line;
        EXPECT_FALSE(board_->isDraggingCharacter);
        EXPECT_FALSE(board_->nowDraggingCharacterController);
        Frames(1);  // the merged character is gone for good
        std::vector<std::pair<int, int>> stored;
        for (int i = 0; i < 3; ++i) {
            if (!c.after[i]) continue;
            // Every character stands on its slot's position, linked both ways.
            EXPECT_EQ(On(i)->NowFitSlotController.Get(), Slot(i));
            EXPECT_EQ(On(i)->gameObject()->position(), Slot(i)->gameObject()->position());
            EXPECT_EQ(On(i)->StarAmountText.Get()->text, std::to_string(c.after[i]));
            // The colour list starts at one star, so a character with n stars wears entry n - 1.
            EXPECT_EQ(On(i)->CharacterMesh.Get()->material,
                      board_->NowPlayerStarMaterialsList[c.after[i] - 1]);
            stored.emplace_back(c.after[i], i);
        }
        // This compares pointers, not text. It works because the table holds the handler's own
        // constants, and it must stay that way if a case is added.
        if (c.line != MergeHandler::kReleaseBack) {
            EXPECT_EQ(Stored(), stored);
        }
        // After a merge the board's own list must have lost the character that was used up, or it
        // would still be one longer than the slots show.
        EXPECT_EQ(board_->NowAllUICharactersList.size(), stored.size());
        // Whatever landed (the dragged character, or the one merged into) wobbles.
        const int landing = c.line == MergeHandler::kReleaseBack ? c.from : c.to;
        // The 60 frames before the drag let the wobble from placing run out, so a wobble seen here
        // comes from the release.
        EXPECT_TRUE(On(landing)->isWobbling);
    }
}

TEST_F(MergeBoardTest, ALimitTargetWritesItsOwnLineBeforeGoingHome) {
    Place(0, 3);
    Place(1, 11);
    eng::LogRecorder logs;
    Drag(0, 1);
    const auto messages = logs.Messages();
    // Gives the position of the first message that contains the line, or -1 when there is none.
    auto at = [&](const char* line) {
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i].find(line) != std::string::npos) return int(i);
        return -1;
    };
    // Has to be an assertion: a missing limit line would give -1, and -1 would pass the order
    // check below as being earlier.
    ASSERT_GE(at(MergeHandler::kReleaseAtLimit), 0);
    EXPECT_LT(at(MergeHandler::kReleaseAtLimit), at(MergeHandler::kReleaseBack));
}

TEST_F(MergeBoardTest, AReleaseWithoutADragClearsTheReferencesAndSaysSo) {
    Place(0, 2);
    // Sets a merge target without any drag, the state in which a release has nothing to drop but
    // still has a reference to clear.
    board_->DoMouseEnterMergeTarget(On(0));
    eng::LogRecorder logs;
    board_->DoMouseUpReleaseCharacter();
    EXPECT_TRUE(logs.Contains(MergeHandler::kReleaseNoDrag));
    EXPECT_FALSE(board_->nowMergeTargetUICharacterController);

    // A drag whose character vanished under it: the drag ends, the line names the fault.
    Slot(0)->DoMouseEnter();
    ASSERT_TRUE(board_->isDraggingCharacter);
    scene().Destroy(On(0)->gameObject());
    // The frame completes the destruction, so the release finds a drag in progress with no
    // character behind it. The log is then cleared to keep the first release's lines out of the
    // check.
    Frames(1);
    logs.Clear();
    board_->DoMouseUpReleaseCharacter();
    EXPECT_TRUE(logs.Contains(MergeHandler::kReleaseNoCharacter));
    EXPECT_FALSE(board_->isDraggingCharacter);
}

TEST_F(MergeBoardTest, ADragTurnsTheSlotsOfEqualStarsGreenAndTheReleaseTurnsThemBack) {
    Place(0, 2);
    Place(1, 2);
    Place(2, 4);
    // One slot's colour stands for all three in the checks below, so the slots are expected to
    // share the same original colour.
    const eng::Rgba original = Slot(0)->OriginalCubeColor;
    Slot(0)->DoMouseEnter();
    // The slot the drag started from turns green along with the other slot of two stars, while the
    // slot with four stars keeps its colour.
    EXPECT_EQ(Slot(0)->SlotCubeMesh.Get()->material->color, (eng::Rgba{0, 1, 0, 1}));
    EXPECT_EQ(Slot(1)->SlotCubeMesh.Get()->material->color, (eng::Rgba{0, 1, 0, 1}));
    EXPECT_EQ(Slot(2)->SlotCubeMesh.Get()->material->color, original);
    // The slots' cubes each own their colour: greening one leaves the others' material alone.
    EXPECT_NE(Slot(0)->SlotCubeMesh.Get()->material, Slot(2)->SlotCubeMesh.Get()->material);
    // The character follows the point in x and z but is held above the board: a height of 0 comes
    // out as 5.
    board_->DoMoveDraggingCharacter({4, 0, 7});
    EXPECT_EQ(On(0)->gameObject()->position(), (eng::Vec3{4, 5, 7}));
    board_->DoMouseUpReleaseCharacter();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(i)->SlotCubeMesh.Get()->material->color, original);
}

TEST_F(MergeBoardTest, TheFingersTriggerOverASlotStartsTheDragAndTheInputUpReleasesIt) {
    Place(0, 2);
    Place(1, 2);
    // Plays the finger as a small trigger sphere tagged Mouse, so entering and leaving a slot
    // comes from the physics step and not from calls made by the test. Two frames after each move
    // give the overlap time to be reported.
    eng::GameObject* finger = scene().CreateObject("Finger");
    finger->SetTag("Mouse");
    auto* trigger = finger->AddComponent<eng::SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.2f;
    finger->SetPosition(Slot(0)->gameObject()->position());
    Frames(2);
    EXPECT_TRUE(Slot(0)->IsEnterMouse);
    ASSERT_TRUE(board_->isDraggingCharacter);
    EXPECT_EQ(board_->nowDraggingCharacterController.Get(), On(0));
    finger->SetPosition(Slot(1)->gameObject()->position());
    Frames(2);
    EXPECT_FALSE(Slot(0)->IsEnterMouse);
    EXPECT_EQ(board_->nowMergeTargetUICharacterController.Get(), On(1));
    // States the condition the input release is tried under: the game is ready but not yet
    // started.
    ASSERT_TRUE(gs_->isGameReady && !gs_->isGameStart);
    // The release is sent without event data, so this path must not depend on any. Two stars on
    // two stars then leave three on slot 1.
    board_->OnInputUp(nullptr);
    Frames(1);
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{0, 3, 0}));
}

TEST_F(MergeBoardTest, TheWobbleSwingsThreeHalfTimesAndFadesToAQuarter) {
    UICharacterController* c = Place(0, 1);
    ASSERT_NE(c, nullptr);
    // At time 0 the sine is 0, so the wobble starts from the resting angle without a jump.
    EXPECT_FLOAT_EQ(c->WobbleAngle(0), c->originalRotation);
    // Peak of the first half-swing, at t = 1/6: sin(π/2) = 1.
    const float t = 0.9f / 6;
    // The swing fades from full strength to a quarter on a cubic ease-out. One sixth of the way
    // in, the ease is 1 - (5/6)^3 = 0.421, so the fade is 1 - 0.75 * 0.421 = 0.684 and the peak is
    // about 17.1 degrees from rest.
    const float fade = 1 - 0.75f * (1 - std::pow(1 - 1.0f / 6, 3.0f));
    EXPECT_NEAR(c->WobbleAngle(t), c->originalRotation + 25 * fade, 1e-3);
    // Three half-swings end on a zero of the sine, so the character is back at its resting angle
    // even though the fade stops at a quarter and not at zero.
    EXPECT_NEAR(c->WobbleAngle(0.9f), c->originalRotation, 1e-3);
    EXPECT_NEAR(c->WobbleAngle(5), c->originalRotation, 1e-3);  // held at the end
    ASSERT_TRUE(c->isWobbling);
    RunSeconds(1.0);
    EXPECT_FALSE(c->isWobbling);
    // The clock goes back to 0 with the end of the wobble, so the next one starts from its
    // beginning.
    EXPECT_EQ(c->elapsedTime, 0);
}

TEST_F(MergeBoardTest, TheGlowRingBreathesBetweenItsLimits) {
    UICharacterController* c = Place(0, 1);
    auto* glow = c->gameObject()->GetComponentInChildren<SummonGlowRingController>();
    ASSERT_NE(glow, nullptr);
    eng::GameObject* ring = glow->GlowRingObj.Get();
    ASSERT_NE(ring, nullptr);
    // Both start outside the range the ring can reach, so the first step replaces them.
    float low = 10, high = -10;
    for (int i = 0; i < 400; ++i) {
        // Drives the ring by hand for 400 steps of 0.01 s, four seconds in all, without running
        // frames. The tolerance below is there because the extremes are only sampled once per
        // step.
        glow->Step(0.01f);
        low = std::min(low, ring->localScale().y);
        high = std::max(high, ring->localScale().y);
    }
    EXPECT_NEAR(low, 0.5f, 0.011f);
    EXPECT_NEAR(high, 1.0f, 0.011f);
    EXPECT_FLOAT_EQ(ring->localScale().x, 2.2f);  // width and depth stay
}

TEST_F(MergeBoardTest, RestoringTheStoredBoardKeepsGoodRecordsAndWarnsAboutBadOnes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> stored;  // (stars, slot)
        std::vector<int> board;
        int warnings;
    };
    // On a board of three slots a record is usable with 1 to 11 stars and a slot from 0 to 2 that
    // is not yet taken. Each bad record costs one warning, even {99, 7} with both values wrong,
    // and the others are still placed. If none is left, a single one-star starter goes on slot 0.
    const Case cases[] = {
        {"empty: one starter", {}, {1, 0, 0}, 0},
        {"as stored", {{2, 2}, {5, 0}}, {5, 0, 2}, 0},
        {"slot past the board", {{2, 3}, {4, 1}}, {0, 4, 0}, 1},
        {"negative slot", {{2, -1}, {4, 1}}, {0, 4, 0}, 1},
        {"stars above the limit", {{12, 0}, {3, 1}}, {0, 3, 0}, 1},
        {"no stars", {{0, 0}, {3, 1}}, {0, 3, 0}, 1},
        {"a slot stored twice keeps the first", {{2, 1}, {6, 1}}, {0, 2, 0}, 1},
        {"nothing usable: a starter", {{99, 7}}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        // The data folder outlives Boot, so records from the case before could still be loaded.
        Db().GamingPredebutsList.clear();
        for (auto [stars, slot] : c.stored) Db().GamingPredebutsList.push_back({stars, slot});
        eng::LogRecorder logs;
        board_->DoLevelPredebutSpawn();
        EXPECT_EQ(StarsOnBoard(), c.board);
        int warnings = 0;
        // Counts only warnings about the stored board, so other log lines do not disturb the
        // number.
        for (auto& e : logs.Entries())
            if (e.type == eng::LogType::Warning && e.message.find("stored board") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, c.warnings);
        // The loaded list is what was stored, bad records and all; the record itself is untouched
        // until the next change of the board.
        EXPECT_EQ(board_->NowLevelPlayerPredebutsList.size(), c.stored.size());
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(MergeBoardTest, TheBoardSurvivesASecondRun) {
    // Enough for three summons at 100, of which two are made. The starter is free, so 100 must be
    // left, and that is the amount read back after the relaunch.
    Db().GamingMoney = 300;
    board_->DoLevelPredebutSpawn();  // a starter on slot 0
    board_->DoClickButtonPlayerCharacterSpawn();
    Drag(1, 0);  // 1 + 1 = 2 stars on slot 0
    // The merge emptied slot 1, so the second summon lands there again and gives the board {2, 1,
    // 0}.
    board_->DoClickButtonPlayerCharacterSpawn();
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{2, 1, 0}));
    Boot();
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{0, 0, 0}));  // nothing restores it in normal play
    board_->DoLevelPredebutSpawn();
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Db().GamingMoney, 100);
}

TEST_F(MergeBoardTest, NormalPlayHoldsTheBoardWithoutStartingIt) {
    Boot();
    // A fresh run without the board's scene: the handler is there, never initialised.
    engine().ApplicationPause(true);
    // Follows the same order as Boot, with the old engine gone before the new one is made, but
    // leaves out the board's layout.
    engine_.reset();
    engine_ = std::make_unique<eng::Engine>(MakeConfig());
    GameHandler* game = scene::BuildStartupScene(engine(), {});
    engine().RunStarts();
    RunSeconds(0.6);
    MergeHandler* merge = game->GetGameSaver()->GetMergeHandler();
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->IsStarted());
    EXPECT_TRUE(merge->NowPlayerStarMaterialsList.empty());
    EXPECT_TRUE(merge->PlayerMergeSlotsList.empty());
    // The pointer still refers to the engine dropped above, so it is emptied. The fixture's other
    // pointers belong to that run too and must not be used from here on.
    game_ = nullptr;
}

TEST_F(MergeBoardTest, AStarCountWithoutItsColourKeepsTheLookAndWarns) {
    // Before the board has built its star colours (or past them), a character still appears.
    board_->NowPlayerStarMaterialsList.resize(4);
    // The list now holds colours for one to four stars only, so this character wears the last one,
    // entry 3. Five stars would need entry 4.
    UICharacterController* c = Place(0, 4);
    ASSERT_NE(c, nullptr);
    eng::LogRecorder logs;
    c->DoUpgradeStar(true);
    EXPECT_EQ(c->NowStarAmount, 5);
    EXPECT_EQ(c->StarAmountText.Get()->text, "5");
    EXPECT_EQ(c->CharacterMesh.Get()->material, board_->NowPlayerStarMaterialsList[3]);
    EXPECT_TRUE(logs.Contains("no star colour for 5 stars"));
    // With no colours at all, placing a character must still work and show its star count.
    board_->NowPlayerStarMaterialsList.clear();
    UICharacterController* d = Place(1, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->StarAmountText.Get()->text, "1");
}

TEST_F(MergeBoardTest, SkinRedrawShowsTheChosenSkinOnEveryCharacter) {
    Place(0, 1);
    Place(1, 2);
    // Changed after both characters were placed, so they show the new skin only because of the
    // redraw. Choice 2 stands for entry 1 of the skin list.
    Db().ShopNowChooseItemIndex = 2;
    board_->DoRefreshCharacterSkin();
    for (int i : {0, 1}) {
        EXPECT_FALSE(On(i)->CharacterMesh.Get()->enabled());
        EXPECT_FALSE(On(i)->SkinMeshsList[0].Get()->gameObject()->activeSelf());
        EXPECT_TRUE(On(i)->SkinMeshsList[1].Get()->gameObject()->activeSelf());
        // The skin wears the star colour too.
        EXPECT_EQ(On(i)->SkinMeshsList[1].Get()->material, board_->NowPlayerStarMaterialsList[i]);
    }
}

TEST_F(MergeBoardTest, ACharacterCarriesItsFightingBodyAboveIt) {
    UICharacterController* c = Place(0, 1);
    SummonController* summon = c->NowSummonCharacterController.Get();
    ASSERT_NE(summon, nullptr);
    // The link must run both ways, from the character to its summon controller and back.
    EXPECT_EQ(summon->ConnectedUICharacterController.Get(), c);
    eng::GameObject* fighter = summon->FighterObj();
    ASSERT_NE(fighter, nullptr);
    EXPECT_TRUE(fighter->activeInHierarchy());
    EXPECT_EQ(fighter->localPosition(), (eng::Vec3{0, 2, 0}));
}

// ---------------------------------------------------------------------------------------------
// Gifts

TEST_F(MergeBoardTest, AGiftSitsOnTheFirstEmptySlotLinkedBothWays) {
    Place(0, 1);
    UIGiftController* gift = ads_->DoCreateNewUIGift();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(ads_->NowUIGiftController.Get(), gift);
    EXPECT_EQ(gift->NowFitUISlotController.Get(), Slot(1));
    EXPECT_EQ(Slot(1)->NowFitUIGiftController.Get(), gift);
    EXPECT_EQ(gift->gameObject()->position(), Slot(1)->gameObject()->position());
    // A full board gets no gift.
    ads_->DoSkipNowUIGift();
    Place(1, 1);
    Place(2, 1);
    EXPECT_EQ(ads_->DoCreateNewUIGift(), nullptr);
    EXPECT_FALSE(ads_->NowUIGiftController);
}

TEST_F(MergeBoardTest, TheFingerOnAGiftOpensItOnceAndSummons) {
    Place(0, 1);
    UIGiftController* gift = ads_->DoCreateNewUIGift();
    ASSERT_NE(gift, nullptr);
    // Moves the interval to a known value, which opening the gift must bring back to its maximum.
    ads_->nowInterstitialInterval = 3;
    eng::LogRecorder logs;
    // Entering the gift's slot is enough to open it. The gift gives up its slot, and the rewarded
    // one-star character lands on slot 1, then the first empty one.
    Slot(1)->DoMouseEnter();
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
    EXPECT_FALSE(gift->UIGiftMeshObj.Get()->activeSelf());
    EXPECT_FALSE(gift->UIDemoRVObj.Get()->activeSelf());
    EXPECT_TRUE(gift->gameObject()->activeSelf());  // opened, the box itself stays
    EXPECT_TRUE(gift->OpenParticle.Get()->isPlaying());
    EXPECT_FALSE(gift->NowFitUISlotController);
    EXPECT_FALSE(Slot(1)->NowFitUIGiftController);
    EXPECT_FALSE(ads_->NowUIGiftController);
    EXPECT_EQ(ads_->nowInterstitialInterval, ads_->maxInterstitialInterval);
    EXPECT_TRUE(logs.Contains("Player receives reward"));
    // A second press of the opened box's button: nothing behind it, nothing happens.
    logs.Clear();
    const int money = Db().GamingMoney;
    gift->OnGiftRewardedButtonClicked();
    // Asks for the reward directly as well, going round the button, so both ways in are shown to
    // do nothing once no gift is current.
    ads_->DoSendPlayerGiftReward();
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Db().GamingMoney, money);
    EXPECT_FALSE(logs.Contains("Player receives reward"));
}

TEST_F(MergeBoardTest, AnOldGiftsButtonDoesNotOpenTheNewOne) {
    UIGiftController* first = ads_->DoCreateNewUIGift();
    ASSERT_NE(first, nullptr);
    // Opening the first gift puts a character on slot 0 and leaves no current gift, which makes
    // room for a second. The first box still exists, so its button can be pressed again.
    first->OnGiftRewardedButtonClicked();
    UIGiftController* second = ads_->DoCreateNewUIGift();
    ASSERT_NE(second, nullptr);
    first->OnGiftRewardedButtonClicked();
    EXPECT_EQ(ads_->NowUIGiftController.Get(), second);
    EXPECT_TRUE(second->UIGiftMeshObj.Get()->activeSelf());
}

TEST_F(MergeBoardTest, AGiftIsSkippedByASummonOrTheFingerOnAnotherSlot) {
    struct Case {
        const char* name;
        bool bySummon;
    };
    for (Case c : {Case{"paid summon", true}, Case{"finger elsewhere", false}}) {
        SCOPED_TRACE(c.name);
        Boot();
        Place(0, 1);
        UIGiftController* gift = ads_->DoCreateNewUIGift();
        ASSERT_NE(gift, nullptr);
        if (c.bySummon) {
            Db().GamingMoney = 100;
            board_->DoClickButtonPlayerCharacterSpawn();
            // The gift stood on slot 1. The character gets that slot only if the gift is skipped
            // before a free slot is looked for; otherwise it would land on slot 2.
            EXPECT_EQ(StarsOnBoard(), (std::vector<int>{1, 1, 0}));  // the gift's slot is free again
        } else {
            Slot(0)->DoMouseEnter();
        }
        // A skipped gift is hidden as a whole, unlike an opened one, whose box object stays
        // active.
        EXPECT_FALSE(gift->gameObject()->activeSelf());
        EXPECT_FALSE(ads_->NowUIGiftController);
        EXPECT_FALSE(gift->NowFitUISlotController);
        EXPECT_FALSE(Slot(1)->NowFitUIGiftController);
    }
}

TEST_F(MergeBoardTest, AGiftOnAFullBoardStillOpensButSummonsNothing) {
    UIGiftController* gift = ads_->DoCreateNewUIGift();
    ASSERT_NE(gift, nullptr);
    Place(1, 2);
    Place(2, 2);
    // The gift's own slot is taken by a character meanwhile, so no slot is left.
    Place(0, 3);
    // Empties the records first, so a list that is still empty afterwards proves that opening the
    // gift saved nothing.
    Db().GamingPredebutsList.clear();
    gift->OnGiftRewardedButtonClicked();
    EXPECT_FALSE(gift->UIGiftMeshObj.Get()->activeSelf());
    EXPECT_TRUE(Db().GamingPredebutsList.empty());  // nothing summoned, nothing saved
    EXPECT_EQ(StarsOnBoard(), (std::vector<int>{3, 2, 2}));
}
}  // namespace
