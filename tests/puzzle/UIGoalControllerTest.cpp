/*
 * Drives one goal card on a simulated clock of 60 frames a second and checks what it shows after
 * each step: picture, amount, the pop of the number, the done look and the shake. The fixture
 * builds a fresh card for every test, and the tests call the controller and then read the scene
 * objects it changes. Effects start on the call itself but only move on when frames are run, so
 * the number of frames between two checks is part of what is tested. The last test builds its card
 * inside a template and checks that a copy works on its own parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"
#include "puzzle/UIGoalController.h"

namespace {

using eng::Rgba;

// The order matters: a picture's position here is the index GoalPictureIndex must return for its
// goal type, so WOODEN_BOX, index 4, shows "goal_wooden_box". Reordering the list breaks the
// picture tests.
const std::vector<std::string> kPictures = {"goal_red_battery",  "goal_blue_battery", "goal_green_battery",
                                            "goal_battery_base", "goal_wooden_box",   "goal_golden_base"};

// A card laid out the way the card template holds it: the picture, the amount and the hidden
// tick on children of the card.
UIGoalController* BuildCard(eng::Scene& scene, eng::GameObject* parent = nullptr) {
    // With a parent the card becomes its child, which the template test uses to put a whole card
    // inside a template; without one it stands alone in the scene.
    eng::GameObject* card =
        parent ? scene.CreateObject("Goal Card", parent) : scene.CreateObject("Goal Card");
    card->AddComponent<eng::RectTransform>();
    auto* goal = card->AddComponent<UIGoalController>();
    goal->GoalsSpriteList = kPictures;
    goal->GoalTypeImage = scene.CreateObject("GoalTypeImage", card)->AddComponent<eng::Image>();
    auto* amount = scene.CreateObject("GoalAmountText", card)->AddComponent<eng::Text>();
    amount->color = {1, 1, 1, 1};
    goal->GoalAmountText = amount;
    eng::GameObject* tick = scene.CreateObject("TickImage", card);
    goal->TickImage = tick->AddComponent<eng::Image>();
    // The tick has to start hidden, because the pop test takes a shown tick as proof that the card
    // was wrongly marked as done.
    tick->SetActive(false);
    return goal;
}

class UIGoalControllerTest : public test::EngineTest {
  protected:
    // The base fixture is constructed first, so scene() can already be used here.
    UIGoalControllerTest() : goal(BuildCard(scene())) {}

    eng::Text& amount() { return *goal->GoalAmountText; }
    eng::GameObject& label() { return *goal->GoalAmountText->gameObject(); }
    float AmountScale() { return label().localScale().x; }
    // The card's turn about z, in -180..180.
    float CardAngle() {
        // The engine may report a turn to the negative side as a large positive angle: 330 becomes
        // -30, while 30 stays 30. Without this the checks against -30 would fail.
        float z = goal->gameObject()->localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
    bool TickShown() { return goal->TickImage->gameObject()->activeSelf(); }

    UIGoalController* goal;
};

void ExpectColor(const Rgba& got, const Rgba& want) {
    EXPECT_NEAR(got.r, want.r, 1e-6);
    EXPECT_NEAR(got.g, want.g, 1e-6);
    EXPECT_NEAR(got.b, want.b, 1e-6);
    EXPECT_NEAR(got.a, want.a, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Picture and amount

TEST_F(UIGoalControllerTest, EachGoalTypeShowsItsPicture) {
    struct Case {
        LevelGoalType type;
        int index;
    };
    const Case cases[] = {
        {LevelGoalType::BATTERY_RED, 0},   {LevelGoalType::BATTERY_BLUE, 1},
        {LevelGoalType::BATTERY_GREEN, 2}, {LevelGoalType::BATTERY_BASE, 3},
        {LevelGoalType::WOODEN_BOX, 4},    {LevelGoalType::BATTERY_GOLDEN_BASE, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts each case from a picture that is not in the list, so a match cannot be left over
        // from the case before.
        goal->GoalTypeImage->sprite = "card_default";
        goal->SetGoalType(c.type);
        EXPECT_EQ(UIGoalController::GoalPictureIndex(c.type), c.index);
        EXPECT_EQ(goal->GoalTypeImage->sprite, kPictures[static_cast<size_t>(c.index)]);

        // NONE keeps whatever the card showed.
        goal->SetGoalType(LevelGoalType::NONE);
        EXPECT_EQ(goal->GoalTypeImage->sprite, kPictures[static_cast<size_t>(c.index)]);
    }
    EXPECT_EQ(UIGoalController::GoalPictureIndex(LevelGoalType::NONE), -1);
}

TEST_F(UIGoalControllerTest, APictureMissingFromTheListLeavesTheCardAsItWas) {
    // Keeps indices 0 to 2. WOODEN_BOX needs 4 and finds nothing, while BATTERY_GREEN needs 2, the
    // last one left, and must still work after the failed call.
    goal->GoalsSpriteList.resize(3);
    goal->GoalTypeImage->sprite = "card_default";
    eng::LogRecorder logs;
    goal->SetGoalType(LevelGoalType::WOODEN_BOX);
    EXPECT_EQ(goal->GoalTypeImage->sprite, "card_default");
    EXPECT_TRUE(logs.Contains("no picture 4"));
    goal->SetGoalType(LevelGoalType::BATTERY_GREEN);
    EXPECT_EQ(goal->GoalTypeImage->sprite, "goal_green_battery");
}

TEST_F(UIGoalControllerTest, AmountIsShownAsADecimalNumber) {
    // Zero is shown as a digit rather than left blank, and 2048 has no thousands separator.
    const std::pair<int, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {12, "12"}, {150, "150"}, {2048, "2048"}};
    for (auto [n, text] : cases) {
        goal->SetGoalAmount(n);
        EXPECT_EQ(amount().text, text);
    }
}

// ---------------------------------------------------------------------------------------------
// The pop

TEST_F(UIGoalControllerTest, APopShrinksBackOverAQuarterSecondAndEndsWhite) {
    const std::pair<bool, Rgba> cases[] = {{true, {1, 0, 0, 1}}, {false, {0, 1, 0, 1}}};
    for (const auto& [isRed, colour] : cases) {
        SCOPED_TRACE(isRed ? "red" : "green");
        goal->DoFlashGoalAmount(isRed);
        EXPECT_EQ(label().localScale(), eng::Vec3(1.5f, 1.5f, 1.5f));
        ExpectColor(amount().color, colour);

        Frames(6);  // 0.1 s of 0.25: linear, so 1.5 - 0.5 * 0.4
        EXPECT_NEAR(AmountScale(), 1.3f, 1e-4);
        // Now 14 of the pop's 15 frames have run, so the scale is about 1.5 - 0.5 * 14 / 15 =
        // 1.033. The colour does not fade on the way: it holds until the last frame and then turns
        // white at once.
        Frames(8);  // one frame short of the end
        EXPECT_GT(AmountScale(), 1.0f);
        ExpectColor(amount().color, colour);
        Frames(1);
        EXPECT_EQ(label().localScale(), eng::Vec3::One());
        ExpectColor(amount().color, UIGoalController::kAmountWhite);
        EXPECT_FALSE(TickShown()) << "a count-down is not a met goal";
    }
}

TEST_F(UIGoalControllerTest, ANewPopCutsTheRunningOneShort) {
    goal->DoFlashGoalAmount(true);
    // Ten frames in, the first pop is down to about 1.17, so the 1.5 checked next can only come
    // from the new pop starting over.
    Frames(10);
    goal->DoFlashGoalAmount(false);
    EXPECT_EQ(label().localScale(), eng::Vec3(1.5f, 1.5f, 1.5f));
    Frames(5);  // the first pop would have ended here
    ExpectColor(amount().color, {0, 1, 0, 1});
    EXPECT_GT(AmountScale(), 1.0f);
    // Completes the second pop's own 15 frames, counted from its start and not from the first
    // one's.
    Frames(10);
    ExpectColor(amount().color, UIGoalController::kAmountWhite);
    EXPECT_EQ(label().localScale(), eng::Vec3::One());
}

// ---------------------------------------------------------------------------------------------
// The done look

TEST_F(UIGoalControllerTest, ADoneGoalPopsGreysOutShowsTheTickAndStaysGrey) {
    // The alpha is lowered along with the colour, so a done card is also partly see-through.
    const Rgba grey{160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 160 / 255.0f};
    for (int time = 1; time <= 2; ++time) {  // done a second time: a later count-down of a met goal
        SCOPED_TRACE(time);
        goal->DoGoalDone();
        EXPECT_TRUE(goal->IsGoalDone());
        EXPECT_EQ(label().localScale(), eng::Vec3(1.5f, 1.5f, 1.5f)) << "the amount pops";
        ExpectColor(amount().color, grey);
        ExpectColor(goal->GoalTypeImage->color, grey);
        EXPECT_TRUE(TickShown());
        // Twice the length of a pop, so the pop is over and the colours read next are the ones the
        // card settles on.
        RunSeconds(0.5);
        EXPECT_EQ(label().localScale(), eng::Vec3::One());
        ExpectColor(amount().color, grey);
        ExpectColor(goal->GoalTypeImage->color, grey);
        EXPECT_TRUE(TickShown());
    }
    // Even a red pop of a met card settles back to grey.
    goal->DoFlashGoalAmount(true);
    ExpectColor(amount().color, {1, 0, 0, 1});
    RunSeconds(0.5);
    ExpectColor(amount().color, grey);
}

// ---------------------------------------------------------------------------------------------
// The shake

class UIGoalShakeTest : public UIGoalControllerTest {
  protected:
    // The card's angle at the end of each of the next `frames` frames.
    std::vector<float> Trace(int frames) {
        // Entry i is read after i + 1 frames. Calling this again carries on from the current
        // frame; it does not restart the shake.
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            out.push_back(CardAngle());
        }
        return out;
    }
};

TEST_F(UIGoalShakeTest, TheCardSwingsThroughSixTurnsAndBackToRestInSevenTenthsOfASecond) {
    goal->DoGoalShake();
    EXPECT_TRUE(goal->IsRoutineRunning(UIGoalController::kShakeRoutine));
    // The seven swings take 42 frames; the other 18 show that the card stays at rest.
    const std::vector<float> angle = Trace(60);  // angle[i] is the angle after frame i + 1

    // Each swing takes six frames (0.1 s) and ends exactly on its angle.
    const float ends[] = {-30, 30, -30, 30, -30, 30, 0};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(testing::Message() << "swing " << k + 1);
        // For k = 1 this reads angle[11], the angle after frame 12, which must be +30.
        EXPECT_NEAR(angle[static_cast<size_t>(6 * k + 5)], ends[k], 1e-3);
        // Halfway through: linear, half of the way from the previous angle.
        const float from = k == 0 ? 0 : ends[k - 1];
        // For k = 1 this reads angle[8], after frame 9: (-30 + 30) / 2 = 0.
        EXPECT_NEAR(angle[static_cast<size_t>(6 * k + 2)], (from + ends[k]) / 2, 1e-3);
    }
    // It never swings wider than 30 degrees, so no swing went the long way round.
    for (float a : angle) EXPECT_LE(std::fabs(a), 30.0f + 1e-3f);
    // At rest from 0.7 s on.
    for (size_t i = 41; i < angle.size(); ++i) EXPECT_NEAR(angle[i], 0, 1e-3);
    EXPECT_FALSE(goal->IsRoutineRunning(UIGoalController::kShakeRoutine));
}

TEST_F(UIGoalShakeTest, ShakingAgainStartsOverFromWhereTheCardIs) {
    goal->DoGoalShake();
    Trace(9);  // halfway through the second swing: at 0 degrees, heading for +30
    ASSERT_NEAR(CardAngle(), 0, 1e-3);
    // The swing from -30 to +30 covers 10 degrees a frame, so two frames past the middle the card
    // is at about 20.
    Frames(2);
    const float at = CardAngle();
    // The card must be clearly on the positive side, or the later check that it turns back towards
    // -30 would prove little.
    ASSERT_GT(at, 5.0f);
    // The first swing now runs from about 20 to -30, still in six frames, so one frame later the
    // card is near 11.7.
    goal->DoGoalShake();
    const std::vector<float> angle = Trace(48);
    EXPECT_LT(angle[0], at) << "the new shake heads for -30 at once";
    EXPECT_NEAR(angle[5], -30, 1e-3);
    EXPECT_NEAR(angle[11], 30, 1e-3);
    for (size_t i = 41; i < angle.size(); ++i) EXPECT_NEAR(angle[i], 0, 1e-3);
}

TEST_F(UIGoalShakeTest, AShakeAndAPopRunSideBySide) {
    // When play starts every card is flashed red and shaken at once.
    goal->DoFlashGoalAmount(true);
    goal->DoGoalShake();
    // Exactly the length of the pop. The shake is then in the middle of its third swing, so the
    // pop must finish on time while the card is still turning: one scales the label, the other
    // rotates the card.
    Frames(15);
    EXPECT_EQ(label().localScale(), eng::Vec3::One());
    ExpectColor(amount().color, UIGoalController::kAmountWhite);
    RunSeconds(1);
    EXPECT_NEAR(CardAngle(), 0, 1e-3);
}

TEST_F(UIGoalShakeTest, ARemovedCardStopsShakingQuietly) {
    goal->DoGoalShake();
    // Half of the first swing, so the card is removed while its shake is under way.
    Frames(3);
    // The fixture's goal and the helpers that read through it must not be used after this.
    scene().Destroy(goal->gameObject());
    // Runs past frame 42, where the shake would have ended, so a step that still reached for the
    // removed card would have had its chance to run.
    Frames(60);
    EXPECT_EQ(engine().tweens().ActiveCount(), 0u);
    EXPECT_EQ(engine().routines().Count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Copies from the card template

TEST_F(UIGoalControllerTest, ACardMadeFromTheTemplateDrivesItsOwnParts) {
    eng::GameObject* templ = scene().CreateTemplate("GamingLeftGoalTemplate");
    UIGoalController* original = BuildCard(scene(), templ);
    eng::GameObject* copyRoot = scene().Instantiate(templ);
    // The card is a child of the template's root, so the copy's controller is looked up below
    // copyRoot.
    auto* copy = copyRoot->GetComponentInChildren<UIGoalController>(true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);

    copy->SetGoalAmount(9);
    copy->SetGoalType(LevelGoalType::WOODEN_BOX);
    copy->DoGoalDone();
    EXPECT_EQ(copy->GoalAmountText->text, "9");
    // Tells a copied reference from a redirected one: if the copy still pointed at the template's
    // label, the text check above would pass, but the label's parent would be the original card.
    EXPECT_EQ(copy->GoalAmountText->gameObject()->parent(), copy->gameObject());
    EXPECT_EQ(copy->GoalTypeImage->sprite, "goal_wooden_box");
    EXPECT_TRUE(copy->TickImage->gameObject()->activeSelf());
    // The template's card must be untouched by all three calls, or every later copy would start
    // out with this one's look.
    EXPECT_EQ(original->GoalAmountText->text, "");
    EXPECT_EQ(original->GoalTypeImage->sprite, "");
    EXPECT_FALSE(original->TickImage->gameObject()->activeSelf());
}

}  // namespace
