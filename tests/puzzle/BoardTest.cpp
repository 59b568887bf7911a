// The board pieces on the real start-up scene: bases, batteries, lamps, groups, wooden boxes and
// the padlock sign, driven through the level's own layout and the engine's simulated frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LightController.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/UIBoxLockController.h"
#include "scene/BoardTemplates.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

using G = LevelGoalType;
constexpr int kRed = kColorIndexRed, kBlue = kColorIndexBlue, kGreen = kColorIndexGreen;
// Stands for a base without a battery in the lists that Colors returns and SetColors takes. It has
// to lie outside the colour indexes, which the tests below wrap with % 3 into 0..2.
constexpr int kEmpty = -1;

// Frames of 1/60 s in `seconds`.
int FramesIn(double seconds) {
    // Rounded, not truncated, because a product such as 1.95 * 60 may come out a hair under 117
    // and would lose a frame. The tests check the frame before an event and the frame of the
    // event, so one frame matters.
    return static_cast<int>(std::llround(seconds * 60.0));
}

// An angle in degrees brought into -180..180.
float Signed(float degrees) {
    // fmod keeps the sign of its input and leaves d strictly between -360 and 360, so a single
    // correction is enough: 350 becomes -10, -200 becomes 160, and 180 stays 180.
    float d = std::fmod(degrees, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// The bases in the group's own order, so index i is the place in the group and back() is the base
// that carries the lamps. The pointers are borrowed and hold only as long as those bases exist.
std::vector<BatteryBaseController*> Bases(const BatteryGroupController* group) {
    std::vector<BatteryBaseController*> out;
    for (const auto& h : group->batteryBaseControllersList) out.push_back(h.Get());
    return out;
}

// The colour of every base's battery, kEmpty for none.
std::vector<int> Colors(const BatteryGroupController* group) {
    std::vector<int> out;
    for (BatteryBaseController* base : Bases(group)) {
        // A base whose battery was taken away gives a null pointer here, and that is what becomes
        // kEmpty in the result.
        BatteryController* battery = base->NowConnectedBatteryController.Get();
        out.push_back(battery ? battery->NowColorIndex : kEmpty);
    }
    return out;
}

std::vector<bool> CoversClosed(const BatteryGroupController* group) {
    std::vector<bool> out;
    for (BatteryBaseController* base : Bases(group)) out.push_back(base->IsCoverClosed);
    return out;
}

// How many lamps of the group are on.
int LampsOn(const BatteryGroupController* group) {
    int on = 0;
    // The lamps hang on the last base alone, so its list stands for the whole group. The group
    // must have at least one base for back() to be valid; a group of one has no lamps and gives 0.
    for (const auto& lamp : Bases(group).back()->LightsList) on += lamp->IsTurnOn() ? 1 : 0;
    return on;
}

float RingAlpha(const BatteryBaseController* base) {
    return base->ChoiceRingSprite->color.a;
}

size_t TimesPlayed(const std::string& clip) {
    // A running total of the recording. Tests that may follow earlier plays of the same clip store
    // the count first and compare against that count plus one.
    return eng::AudioRecording()->Count(eng::AudioAction::Play, clip);
}

// Fixture that puts a real board on the start-up scene and gives the tests shortcuts into it. Open
// comes first, since it sets the pointers the other helpers use; Settle then waits out the
// landing, and StartPlaying is needed where bases must be unlocked by a real start. SetColors and
// Fit change a group directly, without the player's exchange.
class BoardPiecesTest : public test::EngineTest {
  protected:
    // Builds the start-up scene at `level` and runs to its ready, when the board is laid out; the
    // frame that lays it out is the last one run.
    void Open(int level) {
        game_ = scene::BuildStartupScene(engine(), {false, level});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        ls_ = gs_->GetLevelSaver();
        // Stops on the very frame that fills the list, so tests that time the carry-in can count
        // from here. The limit is 120 frames, 2 s of simulated time.
        for (int i = 0; i < 120 && ls_->NowTotalLevelGroupList.empty(); ++i) Frames(1);
        // The ASSERT macros return from the enclosing function without a value, so the helpers
        // that use them have to return void.
        ASSERT_FALSE(ls_->NowTotalLevelGroupList.empty());
    }
    // Every battery landed, every first check's covers and sparks over.
    void Settle() { RunSeconds(4); }
    // Play begins: a tap on the home screen, then the 4 s start animation.
    void StartPlaying() {
        // Down and up are queued together and handled by the single frame that follows, which
        // makes them a tap and not a drag.
        engine().input().QueuePointerDown({300, 300});
        engine().input().QueuePointerUp({300, 300});
        Frames(1);
        RunSeconds(4);
        // Both flags are checked because a started level may still be blocked by its start
        // animation; the 4 s run before this has to outlast it.
        ASSERT_TRUE(gs_->isGameStart);
        ASSERT_FALSE(gs_->isGameStartBlocked);
    }
    // Asks before each frame and once more after the last, so a condition that already holds costs
    // no frames and one met by the final frame still counts. The result is false only when the
    // time ran out.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        for (int i = 0; i < FramesIn(maxSeconds); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    BatteryGroupController* Group(int x, int y) const { return ls_->GetNowBatteryGroup(x, y); }
    LevelContent& Level() const { return ls_->NowLevelContentRef(); }
    int Goal(LevelGoalType type) const { return Level().goalsList->AmountOf(type, -1); }
    void SetGoals(std::initializer_list<GoalMap::Entry> goals) {
        // Replaces the whole list, so goals left out of the call are gone from the level. Tests
        // use this to decide exactly what can be counted and what can end the level.
        Level().goalsList = std::make_shared<GoalMap>(goals);
    }
    std::vector<eng::HapticType>& Haptics() {
        // An unchecked cast: the fixture's engine has to be built with the recording haptics. The
        // list is returned by reference so that a test can clear it and then compare what follows
        // as a whole.
        return static_cast<eng::RecordingHaptics&>(engine().haptics()).played;
    }

    // Leaves the group's batteries as an exchange would: recoloured, or taken away for kEmpty.
    void SetColors(BatteryGroupController* group, const std::vector<int>& colors) {
        // Changes batteries only and runs no rule check, so lamps, covers and IsFitted stay as
        // they were until the caller runs DoCheckBatteriesPairs. Each base must hold a battery on
        // entry, even one that is to be emptied, so a base emptied here cannot be passed in again.
        std::vector<BatteryBaseController*> bases = Bases(group);
        ASSERT_EQ(bases.size(), colors.size());
        for (size_t i = 0; i < bases.size(); ++i) {
            BatteryController* battery = bases[i]->NowConnectedBatteryController.Get();
            ASSERT_NE(battery, nullptr);
            if (colors[i] == kEmpty) {
                // The base lets go of its battery before the object is destroyed, so the check
                // that follows finds an empty base and not a battery on its way out.
                bases[i]->DoSetNowConnectedBattery(nullptr);
                scene().Destroy(battery->gameObject());
            } else {
                battery->DoChangeBatteryColor(colors[i]);
            }
        }
    }
    // One colour everywhere, checked, and the last base snapping in as after an exchange's flight:
    // the group scores now and starts its fitted sequence 0.95 s later.
    void Fit(BatteryGroupController* group, int color) {
        SetColors(group, std::vector<int>(group->batteryBaseControllersList.size(), color));
        // This check sets IsFitted and does the scoring, so the goals and the score have already
        // changed when Fit returns, well before the group moves.
        group->DoCheckBatteriesPairs();
        ASSERT_TRUE(group->IsFitted);
        // One base's snap-in is enough to start the group's sequence; the others need none.
        // Without this call the group would stay fitted in its place.
        Bases(group).back()->DoFitBattery();
    }

    // These three are borrowed from the scene and null until Open runs. A test that rebuilds the
    // engine has to call Open again, or they would point into the old scene.
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    LevelSaver* ls_ = nullptr;
};

// ---- Layout of a group's bases ------------------------------------------------------------------

TEST_F(BoardPiecesTest, WallTypesFollowThePlaceInTheGroupAndTheLastBaseCarriesTheLamps) {
    // No Settle here: the test reads the layout as it was just built, before any rule check has
    // lit a lamp.
    Open(14);  // groups of five bases
    BatteryGroupController* group = Group(0, 0);
    ASSERT_NE(group, nullptr);
    std::vector<BatteryBaseController*> bases = Bases(group);
    ASSERT_EQ(bases.size(), 5u);

    struct Row {
        bool right, left, lamps, woodenTop, woodenBottom;
    };
    // First base type 2, middle ones type 1, the last type 0.
    const Row rows[] = {
        {true, false, false, false, true},    // first
        {false, false, false, false, false},  // middle
        {false, false, false, false, false},  // middle
        {false, false, false, false, false},  // middle
        {false, true, true, true, false},     // last
    };
    // The rows follow the order of the bases. The three walls checked first are on at all five
    // places; the right and left walls close the two ends, so neighbouring bases share one open
    // space.
    for (size_t i = 0; i < bases.size(); ++i) {
        SCOPED_TRACE("base " + std::to_string(i));
        const BatteryBaseController* b = bases[i];
        EXPECT_TRUE(b->WallBottomMesh->enabled());
        EXPECT_TRUE(b->WallPlusMesh->enabled());
        EXPECT_TRUE(b->WallMinusMesh->enabled());
        EXPECT_EQ(b->WallRightMesh->enabled(), rows[i].right);
        EXPECT_EQ(b->WallLeftMesh->enabled(), rows[i].left);
        EXPECT_EQ(b->LightBaseObj->activeSelf(), rows[i].lamps);
        EXPECT_EQ(b->LightsList.size(), rows[i].lamps ? 5u : 0u);
        EXPECT_EQ(b->WoodenWallTopObj->activeSelf(), rows[i].woodenTop);
        EXPECT_EQ(b->WoodenWallBottomObj->activeSelf(), rows[i].woodenBottom);
        // Bases stand 3 units apart along z, which puts the five of this group at 0, 3, 6, 9 and
        // 12.
        EXPECT_EQ(b->gameObject()->localPosition(), eng::Vec3(0, 0, 3.0f * static_cast<float>(i)));
    }

    // Five lamps evenly across the 10-unit holder, all off at first.
    const auto& lamps = bases.back()->LightsList;
    for (size_t i = 0; i < lamps.size(); ++i) {
        SCOPED_TRACE("lamp " + std::to_string(i));
        eng::Vec3 p = lamps[i]->gameObject()->localPosition();
        // Five lamps make six equal gaps over the 10 units: x is about 1.67, 3.33, 5, 6.67 and
        // 8.33, with the same margin at both ends.
        EXPECT_FLOAT_EQ(p.x, 10.0f * static_cast<float>(i + 1) / 6.0f);
        EXPECT_FLOAT_EQ(p.y, 0.35f);
        EXPECT_FLOAT_EQ(p.z, 2.5f);
        EXPECT_EQ(lamps[i]->gameObject()->parent(), bases.back()->LightBaseObj.Get());
    }

    // An unknown wall type changes nothing, and a second type 0 makes no second row of lamps.
    BatteryBaseController* middle = bases[1];
    // The values lie just below, just above and well above the known types 0 to 2. A middle base
    // is the right one to try them on, since the four parts checked are all off there and any
    // change would show.
    for (int unknown : {-1, 3, 7}) {
        middle->DoChangeWallType(unknown);
        EXPECT_FALSE(middle->WallRightMesh->enabled());
        EXPECT_FALSE(middle->WallLeftMesh->enabled());
        EXPECT_FALSE(middle->WoodenWallBottomObj->activeSelf());
        EXPECT_FALSE(middle->LightBaseObj->activeSelf());
    }
    // The last base took type 0 when it was laid out, so this is a repeat; lamps added again would
    // make the list ten long.
    bases.back()->DoChangeWallType(0);
    EXPECT_EQ(bases.back()->LightsList.size(), 5u);
}

TEST_F(BoardPiecesTest, BaseTypesPutTheWallMaterialOnWallsLampHolderAndCover) {
    Open(10);  // a cover level
    BatteryBaseController* base = Bases(Group(0, 0)).back();
    // If the two materials were the same object, the comparisons below would pass whatever the
    // method did.
    ASSERT_NE(ls_->BaseWallMaterial, ls_->BaseGoldenWallMaterial);
    auto meshes = [base] {
        std::vector<eng::MeshRenderer*> out = {base->WallBottomMesh.Get(), base->WallMinusMesh.Get(),
                                               base->WallPlusMesh.Get(),   base->WallRightMesh.Get(),
                                               base->WallLeftMesh.Get(),   base->LightCubeMesh.Get()};
        for (const auto& m : base->CoverMeshsList) out.push_back(m.Get());
        return out;
    };
    EXPECT_TRUE(base->CoverObj->activeSelf());
    // The order matters: type 1 comes first so that type 0 really has to change the material back.
    // Type 5 has no material of its own and must end on the ordinary one.
    const std::pair<int, std::shared_ptr<eng::Material>> cases[] = {
        {1, ls_->BaseGoldenWallMaterial}, {0, ls_->BaseWallMaterial}, {5, ls_->BaseWallMaterial}};
    for (const auto& [type, material] : cases) {
        base->DoChangeBaseType(type);
        for (eng::MeshRenderer* m : meshes()) EXPECT_EQ(m->material, material) << "type " << type;
    }
}

// ---- A battery's way into its base ----------------------------------------------------------------

TEST_F(BoardPiecesTest, CarryInLandsTheBatteryAfterOneAndAQuarterSecondsAndTheBaseOpensAfterItsSnapIn) {
    Open(1);
    std::vector<BatteryBaseController*> bases;
    for (const auto& g : ls_->NowTotalLevelGroupList)
        for (BatteryBaseController* b : Bases(g.Get())) bases.push_back(b);
    // Two by two groups of two bases.
    ASSERT_EQ(bases.size(), 8u);
    for (BatteryBaseController* b : bases) {
        BatteryController* battery = b->NowConnectedBatteryController.Get();
        ASSERT_NE(battery, nullptr);
        // The link has to hold both ways, and the battery is also a child of its base. That is why
        // the local positions below are measured from the slot, with zero meaning fully in.
        EXPECT_EQ(battery->NowConnectedBatteryBaseController.Get(), b);
        EXPECT_EQ(battery->gameObject()->parent(), b->gameObject());
        EXPECT_FALSE(b->BatteryBaseCollider->enabled());
    }
    auto at = [](BatteryBaseController* b) { return b->NowConnectedBatteryController->gameObject(); };

    // Frame 36 of the carry-in, counted from the frame that Open stopped on.
    Frames(FramesIn(0.6));  // over the base, on the way down to its place beside the slot
    EXPECT_GT(at(bases[0])->localPosition().y, 1.0f);
    // Written as the difference of two totals, 72 - 36, so that rounding never adds up and the run
    // stands at exactly frame 72.
    Frames(FramesIn(1.2) - FramesIn(0.6));  // 1.2 s: being pushed in
    EXPECT_GT(at(bases[0])->localPosition().x, 0.5f);
    // Three more frames, 75 - 72, finish the push: the battery goes from more than half a unit
    // away to its slot.
    Frames(FramesIn(1.25) - FramesIn(1.2));
    for (BatteryBaseController* b : bases) {
        eng::Vec3 p = at(b)->localPosition();
        EXPECT_NEAR(p.x, 0, 1e-4);
        EXPECT_NEAR(p.y, 0, 1e-4);
        EXPECT_NEAR(p.z, 0, 1e-4);
        EXPECT_NEAR(Signed(at(b)->localEulerAngles().z), 0, 1e-3);
        EXPECT_FALSE(b->BatteryBaseCollider->enabled());
    }
    // The snap-in that follows the carry-in ends 1.95 s after it began; only then can it be touched.
    Frames(FramesIn(1.95) - FramesIn(1.25) - 1);
    // At frame 116 the battery has been in its slot for 41 frames, yet the base still cannot be
    // touched. The collider comes on at frame 117, with the end of the snap-in.
    EXPECT_FALSE(bases[0]->BatteryBaseCollider->enabled());
    Frames(1);
    for (BatteryBaseController* b : bases) EXPECT_TRUE(b->BatteryBaseCollider->enabled());
}

TEST_F(BoardPiecesTest, EmptyGroupOfACoverLevelIsTouchableAtOnceAndChoosingItLiftsNothing) {
    // Settle is left out on purpose: with no battery to wait for, the colliders must be on already
    // in the frame of the layout.
    Open(10);  // 2 x 3, the last group empty
    BatteryGroupController* empty = Group(1, 2);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Colors(empty), (std::vector<int>{kEmpty, kEmpty, kEmpty}));
    for (BatteryBaseController* b : Bases(empty)) {
        EXPECT_TRUE(b->BatteryBaseCollider->enabled());
        EXPECT_FALSE(b->IsCoverClosed);
    }
    EXPECT_EQ(LampsOn(empty), 0);
    // Forgets what was played before, so that an empty list afterwards speaks for the choice
    // alone.
    Haptics().clear();
    Bases(empty)[0]->DoChooseBattery();
    // The ring still shows the choice, since an empty base can take part in an exchange; only the
    // lift, its sound and its haptic need a battery.
    EXPECT_FLOAT_EQ(RingAlpha(Bases(empty)[0]), BatteryBaseController::kRingChosen);
    EXPECT_TRUE(Haptics().empty());
    EXPECT_EQ(TimesPlayed("PopOutBattery"), 0u);
}

TEST_F(BoardPiecesTest, SnapInEndsAfterPointNineFiveSeconds) {
    Open(1);
    Settle();
    // Not fitted: the base opens again and the group is no longer busy.
    BatteryGroupController* group = Group(0, 0);
    BatteryBaseController* base = Bases(group)[0];
    // Collider off and group busy is the state the snap-in has to undo. Both are set by hand
    // because no exchange takes place here.
    base->BatteryBaseCollider->SetEnabled(false);
    group->IsChanging = true;
    base->DoFitBattery();
    // The snap-in lasts 57 frames. This stops at 56, where nothing may have been released yet, and
    // the next single frame must release both.
    Frames(FramesIn(0.95) - 1);
    EXPECT_TRUE(group->IsChanging);
    EXPECT_FALSE(base->BatteryBaseCollider->enabled());
    Frames(1);
    EXPECT_FALSE(group->IsChanging);
    EXPECT_TRUE(base->BatteryBaseCollider->enabled());

    // Fitted: the group hears it and begins its fitted sequence; the base stays shut.
    BatteryGroupController* other = Group(1, 1);
    Fit(other, kGreen);
    Frames(FramesIn(0.95) - 1);
    EXPECT_FALSE(other->IsCompleted);
    Frames(1);
    EXPECT_TRUE(other->IsCompleted);
    // Only the last base was snapped in, but completing the group shuts all of its bases.
    for (BatteryBaseController* b : Bases(other)) {
        EXPECT_FALSE(b->BatteryBaseCollider->enabled());
        EXPECT_TRUE(b->IsCoverClosed);
    }
}

// ---- The rule check ---------------------------------------------------------------------------

TEST_F(BoardPiecesTest, RuleCheckLightsLampsAndShutsTheFirstCoversByTheCommonestColour) {
    Open(10);  // a cover level with groups of three
    Settle();
    struct Case {
        int x, y;
        std::vector<int> colors;
        int lamps;
        std::vector<bool> closed;
        bool fitted;
    };
    // Lamps show how many batteries share the commonest colour, and the same number of covers
    // shut, counted from the first base. Red, empty, red gives 2: two lamps and the first two
    // covers, though the second base holds nothing. Red, blue, green gives 1 and shuts only the
    // first. All green gives 3 and fits.
    const Case cases[] = {
        {0, 0, {kRed, kBlue, kBlue}, 2, {true, true, false}, false},
        {0, 1, {kRed, kEmpty, kRed}, 2, {true, true, false}, false},
        {0, 2, {kEmpty, kEmpty, kEmpty}, 0, {false, false, false}, false},
        {1, 0, {kGreen, kGreen, kGreen}, 3, {true, true, true}, true},
        {1, 1, {kRed, kBlue, kGreen}, 1, {true, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.x) + "," + std::to_string(c.y));
        BatteryGroupController* group = Group(c.x, c.y);
        ASSERT_NE(group, nullptr);
        // The level's own empty group at (1, 2) is not among the cases, because SetColors needs a
        // battery in each base.
        SetColors(group, c.colors);
        group->DoCheckBatteriesPairs();
        EXPECT_EQ(LampsOn(group), c.lamps);
        EXPECT_EQ(CoversClosed(group), c.closed);
        EXPECT_EQ(group->IsFitted, c.fitted);
    }

    // Once the sparks of those checks are over, the failed red, blue, blue group is checked alone:
    // it sparks 1.5 s later, on all three bases.
    RunSeconds(2.5);
    BatteryGroupController* failed = Group(0, 0);
    Haptics().clear();
    // Earlier checks have already played this sound, so only the difference from here counts.
    const size_t fails = TimesPlayed("FitFailElectricityBattery");
    // The colours have not changed since the last check. A check of a group that still does not
    // fit sets off the sparks again all the same.
    failed->DoCheckBatteriesPairs();
    Frames(FramesIn(1.5) - 1);
    for (BatteryBaseController* b : Bases(failed)) EXPECT_FALSE(b->BatteryHeadFailParticle->isPlaying());
    EXPECT_EQ(TimesPlayed("FitFailElectricityBattery"), fails);
    Frames(1);
    for (BatteryBaseController* b : Bases(failed)) {
        EXPECT_TRUE(b->BatteryHeadFailParticle->isPlaying());
        EXPECT_TRUE(b->BatteryBottomFailParticle->isPlaying());
    }
    EXPECT_EQ(TimesPlayed("FitFailElectricityBattery"), fails + 1);
    // The three bases spark together, but the group gives one haptic and one sound, not one for
    // each base.
    EXPECT_EQ(Haptics(), std::vector<eng::HapticType>{eng::HapticType::Selection});
}

TEST_F(BoardPiecesTest, EachCheckRestartsTheFailDelay) {
    Open(1);
    Settle();
    BatteryGroupController* group = Group(0, 0);
    const size_t fails = TimesPlayed("FitFailElectricityBattery");
    SetColors(group, {kRed, kBlue});
    group->DoCheckBatteriesPairs();
    // The second check falls 60 frames after the first. Had the first delay kept running, the
    // sound would come 30 frames later, inside the next wait of 89 frames. It has to come at frame
    // 90 after the second check, and once only.
    Frames(FramesIn(1.0));
    group->DoCheckBatteriesPairs();
    Frames(FramesIn(1.5) - 1);
    EXPECT_EQ(TimesPlayed("FitFailElectricityBattery"), fails);
    Frames(1);
    EXPECT_EQ(TimesPlayed("FitFailElectricityBattery"), fails + 1);
}

// ---- Scoring ------------------------------------------------------------------------------------

struct ScoringCase {
    // Becomes the end of the test's name, so it must be made of characters that GoogleTest accepts
    // there, such as plain letters.
    const char* name;
    int level;
    // Whether the level makes the group at (0, 0) golden. It selects the goal that should count
    // and the wall material to expect.
    bool golden;
};

class BoardPiecesScoringTest : public BoardPiecesTest, public ::testing::WithParamInterface<ScoringCase> {};

TEST_P(BoardPiecesScoringTest, FittingScoresOnceAtTheCheckAndTheReplacementIsOrdinary) {
    const ScoringCase& c = GetParam();
    Open(c.level);
    Settle();
    BatteryGroupController* group = Group(0, 0);
    ASSERT_EQ(group->IsGoldenBasesGroup, c.golden);
    const auto& walls = c.golden ? ls_->BaseGoldenWallMaterial : ls_->BaseWallMaterial;
    for (BatteryBaseController* b : Bases(group)) EXPECT_EQ(b->WallBottomMesh->material, walls);
    const int n = Level().groupsSize;
    // Ten of each keeps every goal above zero, so this fit cannot end the level and stop the
    // replacement. Both base goals are listed to show that only one of them goes down.
    SetGoals(
        {{G::BATTERY_GOLDEN_BASE, 10}, {G::BATTERY_BASE, 10}, {G::BATTERY_RED, 10}, {G::BATTERY_BLUE, 10}});
    const int score = gs_->GetNowGamingScore();
    Haptics().clear();

    Fit(group, kBlue);
    EXPECT_EQ(Goal(G::BATTERY_GOLDEN_BASE), c.golden ? 9 : 10);
    EXPECT_EQ(Goal(G::BATTERY_BASE), c.golden ? 10 : 9);
    EXPECT_EQ(Goal(G::BATTERY_BLUE), 10 - n);
    EXPECT_EQ(Goal(G::BATTERY_RED), 10);
    // One point for the group and one for each battery. With groups of two that is 3 points, and
    // the blue goal goes from 10 to 8.
    EXPECT_EQ(gs_->GetNowGamingScore(), score + 1 + n);
    EXPECT_EQ(TimesPlayed("GoldenBaseRemoved"), c.golden ? 1u : 0u);
    // Counts one kind of haptic only, since the fit may give others as well; the medium one
    // belongs to the golden base.
    EXPECT_EQ(std::count(Haptics().begin(), Haptics().end(), eng::HapticType::MediumImpact),
              c.golden ? 1 : 0);
    // The place is taken off the golden list by the check itself, long before the group leaves.
    // That is what makes the replacement at the same place an ordinary group.
    EXPECT_FALSE(ContainsPosition(Level().hasGoldenBasesPositionList.get(), {0, 0}));

    // A fitted group checks no more.
    group->DoCheckBatteriesPairs();
    EXPECT_EQ(gs_->GetNowGamingScore(), score + 1 + n);

    // The place may read null for a moment, so the condition asks for a group that exists and is
    // another one. The 6 s leave room for the snap-in and the whole fitted sequence.
    ASSERT_TRUE(RunUntil([&] { return Group(0, 0) && Group(0, 0) != group; }, 6));
    BatteryGroupController* next = Group(0, 0);
    EXPECT_FALSE(next->IsGoldenBasesGroup);
    for (BatteryBaseController* b : Bases(next))
        EXPECT_EQ(b->WallBottomMesh->material, ls_->BaseWallMaterial);
    // Fitting one group takes only its own place off the list; a golden neighbour must stay
    // golden.
    EXPECT_EQ(Group(1, 0)->IsGoldenBasesGroup, c.golden);  // the others stay as they were
}

INSTANTIATE_TEST_SUITE_P(Groups, BoardPiecesScoringTest,
                         ::testing::Values(ScoringCase{"golden", 16, true},
                                           ScoringCase{"ordinary", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardPiecesTest, FittedGroupShakesFliesOffAndIsReplacedUnlessTheLevelHasEnded) {
    Open(1);  // groups of two: 2 × 0.3 + 0.3 + 0.7 + 0.75 = 2.35 s of fitted sequence
    Settle();
    BatteryGroupController* group = Group(0, 0);
    eng::GameObject* obj = group->gameObject();
    const eng::Vec3 home = obj->localPosition();
    const size_t sounds = TimesPlayed("FullyFitElectricityBattery");
    Fit(group, kRed);
    // The 0.95 s of the snap-in. The 2.35 s of the sequence are counted from this frame.
    Frames(FramesIn(0.95));
    ASSERT_TRUE(group->IsCompleted);
    EXPECT_EQ(TimesPlayed("FullyFitElectricityBattery"), sounds + 1);

    float widest = 0;
    bool arcsOn = false;
    // Runs 140 of the sequence's 141 frames, so the checks after the loop see the last frame
    // before the group leaves and one more frame sees it gone.
    for (int i = 1; i < FramesIn(2.35); ++i) {
        Frames(1);
        // A swing of -5 degrees may read as 355, so the angle is brought into the signed range
        // before its size is taken.
        widest = std::max(widest, std::fabs(Signed(obj->localEulerAngles().y)));
        if (i == FramesIn(1.0)) {
            EXPECT_NEAR(obj->localPosition().y, home.y + 10, 1e-4);
            arcsOn = Bases(group)[0]->ElectricArcParticle->enabled() &&
                     Bases(group)[1]->ElectricArcParticle->enabled();
        }
        // The second sound is pinned to one frame: not yet at frame 89, played at frame 90.
        if (i == FramesIn(1.5) - 1) {
            EXPECT_EQ(TimesPlayed("FullyFitElectricityBattery"), sounds + 1);
        }
        if (i == FramesIn(1.5)) {
            EXPECT_EQ(TimesPlayed("FullyFitElectricityBattery"), sounds + 2);
        }
    }
    EXPECT_TRUE(arcsOn);
    EXPECT_LE(widest, 5.0f + 1e-3f);  // swings of 5 degrees either way, never the long way round
    // Frames sample the swing and may miss its peak, so a little under 5 degrees is accepted as
    // proof that it swings at all.
    EXPECT_GT(widest, 4.0f);
    EXPECT_TRUE(obj->activeSelf());
    // While it shakes the group still holds its place on the grid; the replacement appears in the
    // same frame that hides it.
    EXPECT_EQ(Group(0, 0), group);
    Frames(1);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_NEAR(obj->localPosition().z, 100, 1e-3);
    BatteryGroupController* next = Group(0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, group);
    EXPECT_EQ(next->gameObject()->localPosition(), home);

    // Once the level has ended nothing takes a fitted group's place.
    BatteryGroupController* last = Group(1, 1);
    Fit(last, kGreen);
    // Set after Fit, so the group has scored and is on its way out when the level ends. What is
    // tested is the end of the sequence, which still clears the place but lays out nothing.
    gs_->isGameEnd = true;
    Frames(FramesIn(0.95 + 2.35));
    EXPECT_FALSE(last->gameObject()->activeSelf());
    EXPECT_EQ(Group(1, 1), nullptr);
}

// ---- Colours of new groups ----------------------------------------------------------------------

TEST_F(BoardPiecesTest, FirstLevelUsesItsPresetColoursOnceAndLaterGroupsDrawTheirs) {
    Open(1);
    struct Preset {
        int x, y;
        std::vector<int> colors;
    };
    const Preset presets[] = {
        {0, 0, {kRed, kBlue}}, {0, 1, {kGreen, kBlue}}, {1, 0, {kBlue, kRed}}, {1, 1, {kRed, kGreen}}};
    for (const Preset& p : presets)
        EXPECT_EQ(Colors(Group(p.x, p.y)), p.colors) << "group " << p.x << "," << p.y;
    EXPECT_TRUE(Level().predebutBasesList->empty());  // used up in the level record ...
    EXPECT_EQ(ls_->FindLevelTemplateContent(3)->predebutBasesList->size(), 4u);  // ... never in the table

    // A group laid out again at (1, 0) draws its colours, the last one moved on if it would match.
    BatteryGroupController* old = Group(1, 0);
    // The old group is taken out of the list by hand, so that looking up (1, 0) below finds the
    // new one. Its object is only hidden.
    std::erase(ls_->NowTotalLevelGroupList, eng::Handle<BatteryGroupController>(old));
    old->gameObject()->SetActive(false);
    constexpr int kSeed = 7;
    eng::RandomStream random(kSeed);
    // A second stream with the same seed gives the same draws. The values in a braced list are
    // evaluated from left to right, so they match the order of the bases.
    std::vector<int> expected = {random.Range(0, 3), random.Range(0, 3)};
    // If both draws were 2, the second battery would become (2 + 1) % 3 = 0, and a new group of
    // two can never start out fitted.
    if (expected[1] == expected[0]) expected[1] = (expected[1] + 1) % 3;
    // Guards the choice of seed: if the draw happened to equal the preset of (1, 0), the test
    // could not tell the two sources apart.
    ASSERT_NE(expected, (std::vector<int>{kBlue, kRed}));
    // Seeded right before the spawn, so that nothing else can draw from the level's stream in
    // between.
    ls_->LevelRandom().InitState(kSeed);
    ls_->GetLevelManager()->DoSpawnNewGroup(1, 0, false);
    EXPECT_EQ(Colors(Group(1, 0)), expected);
}

TEST_F(BoardPiecesTest, GroupsOfOneBaseAlwaysMoveTheDrawnColourOn) {
    Open(1);
    Settle();
    // The size is read when a group is laid out, so this affects the groups spawned below and not
    // those already on the board.
    Level().groupsSize = 1;
    // A lone battery fills its group, which scores at once, so every group gets a seed of its own.
    for (int seed = 1; seed <= 24; ++seed) {
        const int drawn = eng::RandomStream(seed).Range(0, 3);
        ls_->LevelRandom().InitState(seed);
        // The places run from x = 11 to 34, outside the 2 x 2 board, so each seed gets a place of
        // its own and the lookup cannot find an earlier group.
        ls_->GetLevelManager()->DoSpawnNewGroup(10 + seed, 0, false);
        BatteryGroupController* group = Group(10 + seed, 0);
        ASSERT_NE(group, nullptr);
        // In a group of one the last battery is also the first, and the step that avoids a match
        // always applies: a draw of 0 gives 1, and a draw of 2 wraps round to 0.
        EXPECT_EQ(Colors(group), std::vector<int>{(drawn + 1) % 3}) << "seed " << seed;
        EXPECT_TRUE(Bases(group)[0]->LightsList.empty());
    }
}

// ---- Wooden boxes and the padlock sign ------------------------------------------------------------

TEST_F(BoardPiecesTest, BoxBreaksOnItsThirdFittedNeighbourAndIsReplacedTwoAndAHalfSecondsLater) {
    Open(4);  // 2 x 3 groups of three; (0, 0) and (1, 0) boxed, cost 3
    BatteryGroupController* box = Group(0, 0);
    ASSERT_TRUE(box->IsWoodenBoxClosed);
    EXPECT_EQ(box->NowWoodenBoxCost, 3);
    EXPECT_EQ(box->gameObject()->localScale(), eng::Vec3::One());
    EXPECT_EQ(Colors(box), (std::vector<int>{kEmpty, kEmpty, kEmpty}));
    for (BatteryBaseController* b : Bases(box)) {
        EXPECT_TRUE(b->WoodenBoxObj->activeSelf());
        EXPECT_FALSE(b->CoverObj->activeSelf());
    }
    UIBoxLockController* sign = box->NowUIBoxLockController.Get();
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->gameObject()->parent(), box->gameObject());
    // The middle of the group along z: the bases of a group of three stand at 0 and 6 at the ends,
    // so the sign sits at 3 + 1.5 = 4.5.
    EXPECT_EQ(sign->gameObject()->localPosition(), eng::Vec3(4.5f, 6, (0 + 6) / 2.0f + 1.5f));
    EXPECT_EQ(sign->GoalAmountText->text, "3");
    const int boxGoal = Goal(G::WOODEN_BOX);
    const eng::Vec3 boxHome = box->gameObject()->localPosition();

    // (0, 1) is its only neighbour that can be fitted; (1, 0) is boxed too. Each fit of (0, 1) counts.
    for (int fitted = 1; fitted <= 3; ++fitted) {
        SCOPED_TRACE("fit " + std::to_string(fitted));
        // Looked up anew in each round, because the group fitted in the round before has left and
        // another stands in its place.
        BatteryGroupController* neighbour = Group(0, 1);
        ASSERT_NE(neighbour, nullptr);
        Fit(neighbour, kRed);
        // The box counts when the neighbour completes, after the snap-in, and not at the check
        // inside Fit. Reading the cost before this would still give the old number.
        ASSERT_TRUE(RunUntil([&] { return neighbour->IsCompleted; }, 3));
        if (fitted < 3) {
            EXPECT_TRUE(box->IsWoodenBoxClosed);
            // The cost goes 3, 2, 1 over the first two fits, and the sign follows in the same
            // frame. The goal stays untouched until the box breaks.
            EXPECT_EQ(box->NowWoodenBoxCost, 3 - fitted);
            EXPECT_EQ(sign->GoalAmountText->text, std::to_string(3 - fitted));
            EXPECT_TRUE(sign->IsPropRotating);  // a short spin
            Frames(FramesIn(0.5));
            EXPECT_FALSE(sign->IsPropRotating);
            EXPECT_EQ(Goal(G::WOODEN_BOX), boxGoal);
            // The next fit needs a new group at (0, 1), so the round ends only when the
            // replacement is there.
            ASSERT_TRUE(RunUntil([&] { return Group(0, 1) && Group(0, 1) != neighbour; }, 4));
        }
    }
    // Broken: gone from the grid at once, counted, the sign unlocked.
    EXPECT_FALSE(box->IsWoodenBoxClosed);
    EXPECT_EQ(box->NowWoodenBoxCost, 0);
    // The place is empty from the moment of the break, although the box's object still has its way
    // out ahead of it.
    EXPECT_EQ(Group(0, 0), nullptr);
    EXPECT_EQ(Goal(G::WOODEN_BOX), boxGoal - 1);
    EXPECT_EQ(TimesPlayed("BoxBreak"), 1u);
    EXPECT_EQ(sign->GoalAmountText->text, "0");
    EXPECT_FALSE(sign->ForbiddenSprite->enabled());
    EXPECT_TRUE(sign->IsPropRotating);
    EXPECT_FALSE(ContainsPosition(Level().hasWoodenBoxGroupsPositionList.get(), {0, 0}));
    EXPECT_TRUE(Group(1, 0)->IsWoodenBoxClosed);  // its neighbour (1, 1) was never fitted
    // The box at (0, 0) is a neighbour too, but breaking it does not count as a fit, so this cost
    // has to stay at 3.
    EXPECT_EQ(Group(1, 0)->NowWoodenBoxCost, 3);

    Frames(FramesIn(1.0));
    EXPECT_FALSE(sign->LockSprite->enabled());
    EXPECT_FALSE(sign->GoalAmountText->enabled());
    // 150 - 60 - 1 = 89 frames bring the count to frame 149 after the break, the last one with an
    // empty place.
    Frames(FramesIn(2.5) - FramesIn(1.0) - 1);
    EXPECT_EQ(Group(0, 0), nullptr);
    Frames(1);
    BatteryGroupController* next = Group(0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->IsWoodenBoxClosed);
    for (int c : Colors(next)) EXPECT_NE(c, kEmpty);
    // For a while both exist: the new group holds the place, and the old box is still visible and
    // moving. The box is switched off 60 frames later, 3.5 s after the break.
    EXPECT_TRUE(box->gameObject()->activeSelf());
    EXPECT_LT(box->gameObject()->localPosition().x, boxHome.x - 20);  // on its way off to the left
    Frames(FramesIn(1.0) - 1);
    EXPECT_TRUE(box->gameObject()->activeSelf());
    Frames(1);
    EXPECT_FALSE(box->gameObject()->activeSelf());
}

TEST_F(BoardPiecesTest, TheLastExchangeWaitsForItsBoxCountBeforeTheLevelIsLost) {
    // The last move fits (0, 1), whose fitted sequence counts the box at (0, 0) down about 2.35 s
    // later. Breaking the last box with the last move wins; a count that breaks nothing, or an
    // exchange that fits nothing, loses.
    struct Case {
        const char* name;
        // Fits the box still needs when the last move is made: 1 breaks with this exchange, 2 is
        // left at 1.
        int boxCost;
        bool fits, won;
        // Zero means the level must have ended by the time the exchange call returns; any other
        // value is the longest wait allowed.
        double endsBy;  // seconds after the exchange
    };
    const Case cases[] = {
        {"the box breaks and meets the last goal", 1, true, true, 3},
        {"the box only counts down", 2, true, false, 3},
        {"nothing fits", 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.reset();
        // An ended level is not played on, so each case gets an engine of its own. Open then sets
        // the fixture's pointers for the new scene.
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        Open(4);  // 2 x 3 groups of three; (0, 0) and (1, 0) boxed
        Settle();
        StartPlaying();
        Settle();
        // With the box as the only goal, fitting the group can neither win the level nor hide what
        // the box does.
        SetGoals({{G::WOODEN_BOX, 1}});
        BatteryGroupController* box = Group(0, 0);
        ASSERT_TRUE(box->IsWoodenBoxClosed);
        box->NowWoodenBoxCost = c.boxCost;
        ls_->SetNowMoveSteps(1);
        BatteryGroupController* target = Group(0, 1);
        BatteryGroupController* donor = Group(1, 1);
        SetColors(target, {kRed, kRed, kBlue});
        // The exchange moves the donor's first battery into the target's third base. Red makes
        // red, red, red, which fits; green makes red, red, green, which does not. Blue goes back
        // to the donor, giving at most two blues there, so the donor never fits.
        SetColors(donor, {c.fits ? kRed : kGreen, kBlue, kGreen});
        target->DoCheckBatteriesPairs();
        donor->DoCheckBatteriesPairs();
        Settle();
        BatteryBaseController* from = Bases(donor)[0];
        BatteryBaseController* to = Bases(target)[2];
        ASSERT_FALSE(from->CheckIsLocked());
        ASSERT_FALSE(to->CheckIsLocked());

        gs_->GetPlayerSaver()->GetPlayerManager()->DoExchangeBattery(from, to);
        // The move is spent and the fit decided inside the call, while both batteries are still in
        // the air. Only the count of the box comes later.
        EXPECT_EQ(ls_->NowMoveSteps, 0);
        EXPECT_EQ(target->IsFitted, c.fits);
        if (c.endsBy == 0) {
            EXPECT_TRUE(gs_->isGameEnd);
        } else {
            // Still on while the count is to come, but out of moves: nothing can be touched.
            EXPECT_FALSE(gs_->isGameEnd);
            // Neither of these two groups took part in the exchange, so the lock comes from having
            // no moves left and not from a busy group.
            for (BatteryGroupController* g : {Group(1, 2), Group(0, 2)})
                for (BatteryBaseController* b : Bases(g)) EXPECT_TRUE(b->CheckIsLocked());
            ASSERT_TRUE(RunUntil([&] { return gs_->isGameEnd; }, c.endsBy));
            EXPECT_TRUE(target->IsCompleted);
        }
        RunSeconds(1.5);
        EXPECT_EQ(gs_->isGameEndFailed, !c.won);
        EXPECT_EQ(Goal(G::WOODEN_BOX), c.won ? 0 : 1);
        // A fitted group flies off, and nothing is laid out once the level has ended.
        RunSeconds(4);
        // Without a fit the target stays on the board, so an empty place is expected only in the
        // first two cases.
        if (c.fits) {
            EXPECT_EQ(Group(0, 1), nullptr);
        }
    }
}

TEST_F(BoardPiecesTest, PadlockPropsSpinUpCriticallyDampedAndRunDown) {
    Open(1);
    eng::GameObject* signObj = scene().Instantiate("UI Box Lock Obj");
    UIBoxLockController* sign = signObj->GetComponent<UIBoxLockController>();
    ASSERT_NE(sign, nullptr);
    sign->Init();
    // The props are turned about y only; x and z have to be level, whichever angle about y they
    // were given.
    for (const auto* prop : {&sign->Prop001Obj, &sign->Prop002Obj}) {
        eng::Vec3 e = (*prop)->localEulerAngles();
        EXPECT_NEAR(Signed(e.x), 0, 1e-3);
        EXPECT_NEAR(Signed(e.z), 0, 1e-3);
        EXPECT_NEAR(e.y, std::round(e.y), 2e-3);  // a whole number of degrees
    }
    const eng::Quat before = sign->Prop001Obj->localRotation();

    sign->IsPropRotating = true;
    float last = 0;
    for (int i = 0; i < FramesIn(2.0); ++i) {
        Frames(1);
        // The speed climbs towards its target without a dip, and it may stand still from one frame
        // to the next.
        EXPECT_GE(sign->CurrentRotationSpeed(), last);
        last = sign->CurrentRotationSpeed();
    }
    // Critically damped with a smoothing time of 2 s: 1440 × (1 − 3e⁻²) after 2 s.
    EXPECT_NEAR(sign->CurrentRotationSpeed(), 1440 * (1 - 3 * std::exp(-2.0f)), 10);
    EXPECT_FALSE(sign->Prop001Obj->localRotation() == before);

    sign->IsPropRotating = false;
    Frames(FramesIn(1.0));
    // Smoothing time 1 s: 855 × (1 + 2) e⁻² after 1 s, with the spin-up's remaining push on top.
    EXPECT_LT(sign->CurrentRotationSpeed(), last);
    // Ten seconds of running down in all. The speed must come close to zero without going below
    // it, or the props would turn backwards.
    Frames(FramesIn(9.0));
    EXPECT_GE(sign->CurrentRotationSpeed(), 0);
    EXPECT_LT(sign->CurrentRotationSpeed(), 1);
}

// ---- Covers and lamps ---------------------------------------------------------------------------

TEST_F(BoardPiecesTest, CoverLocksAtOnceMovesASecondLaterAndRepeatsDoNothing) {
    Open(10);
    Settle();
    BatteryBaseController* base = Bases(Group(0, 0))[2];
    // Whether the third base starts shut depends on the colours in the group, so the test brings
    // it to open first and waits until the opening is over.
    if (base->IsCoverClosed) {
        base->DoOpenCover();
        RunSeconds(2.5);
    }
    ASSERT_FALSE(base->IsCoverClosed);
    const size_t closes = TimesPlayed("CoverClose"), opens = TimesPlayed("CoverOpen");

    base->DoCloseCover();
    EXPECT_TRUE(base->IsCoverClosed);
    // The repeat comes at frame 60. If it restarted the closing, the sound would move from frame
    // 150 to frame 210 and the check at 150 would fail.
    Frames(FramesIn(1.0));
    base->DoCloseCover();  // already closed: no restart
    Frames(FramesIn(1.5) - 1);
    EXPECT_EQ(TimesPlayed("CoverClose"), closes);
    Frames(1);
    EXPECT_EQ(TimesPlayed("CoverClose"), closes + 1);
    // Shut means the cover is turned back to 0 and the gear stands at 90; once open, the cover is
    // at 80 and the gear at 0.
    EXPECT_NEAR(Signed(base->CoverRotateNodeObj->localEulerAngles().z), 0, 1e-3);
    EXPECT_NEAR(base->GearRotateNodeObj->localEulerAngles().x, 90, 0.1);
    // Waits past the time at which a closing started by the repeated call would have sounded.
    RunSeconds(2);
    EXPECT_EQ(TimesPlayed("CoverClose"), closes + 1);

    base->DoOpenCover();
    EXPECT_FALSE(base->IsCoverClosed);
    Frames(FramesIn(0.5));
    base->DoOpenCover();  // already open: no restart
    // 30 + 29 frames bring the opening to frame 59; its sound is due at frame 60, and a restart at
    // frame 30 would delay it to 90.
    Frames(FramesIn(0.5) - 1);
    EXPECT_EQ(TimesPlayed("CoverOpen"), opens);
    Frames(1);
    EXPECT_EQ(TimesPlayed("CoverOpen"), opens + 1);
    Frames(FramesIn(1.0));
    EXPECT_NEAR(base->CoverRotateNodeObj->localEulerAngles().z, 80, 1e-3);
    EXPECT_NEAR(Signed(base->GearRotateNodeObj->localEulerAngles().x), 0, 1e-3);
    RunSeconds(2);
    EXPECT_EQ(TimesPlayed("CoverOpen"), opens + 1);
    EXPECT_EQ(TimesPlayed("CoverClose"), closes + 1);
}

TEST_F(BoardPiecesTest, LampBlinksOnceAndTurningItOnAgainDoesNotRestartTheBlink) {
    Open(14);
    Settle();
    LightController* lamp = Bases(Group(0, 0)).back()->LightsList.back().Get();
    // Turning on a lamp that is already lit starts no blink, so the lamp has to be off before the
    // timeline begins.
    lamp->DoTurnOffLight();
    EXPECT_FALSE(lamp->LightOnObj->activeSelf());
    EXPECT_TRUE(lamp->LightOffObj->activeSelf());

    lamp->DoTurnOnLight();
    EXPECT_TRUE(lamp->IsTurnOn());
    // Frame after switching on -> the lit look shown; off at 0.1 s, on at 0.3, off at 0.4, on from 0.5.
    const std::pair<int, bool> timeline[] = {{0, true},   {5, true},  {6, false}, {12, false},
                                             {17, false}, {18, true}, {23, true}, {24, false},
                                             {29, false}, {30, true}, {45, true}, {90, true}};
    int frame = 0;
    for (const auto& [at, lit] : timeline) {
        // Moves on by the difference to the entry before, so the entries must be in rising order.
        // The first runs no frames and reads the look right after the call.
        Frames(at - frame);
        frame = at;
        // A blink restarted at frame 12 would be lit at 17 and dark at 18, the opposite of what
        // the timeline expects there.
        if (at == 12) lamp->DoTurnOnLight();  // already on, mid-blink
        EXPECT_EQ(lamp->LightOnObj->activeSelf(), lit) << "frame " << at;
        // In the dark parts of the blink neither look is shown; the unlit look belongs to a lamp
        // that is really off.
        EXPECT_FALSE(lamp->LightOffObj->activeSelf()) << "frame " << at;
    }

    // Off cancels a blink in progress.
    lamp->DoTurnOffLight();
    lamp->DoTurnOnLight();
    // Three frames in, before the first dark part at frame 6. The 40 frames that follow outlast
    // the 30 of the whole blink, so a blink still running would have lit the lamp again.
    Frames(3);
    lamp->DoTurnOffLight();
    Frames(40);
    EXPECT_FALSE(lamp->LightOnObj->activeSelf());
    EXPECT_TRUE(lamp->LightOffObj->activeSelf());
}

// ---- Locks and the finger -----------------------------------------------------------------------

TEST_F(BoardPiecesTest, LockRules) {
    Open(1);
    Settle();
    BatteryGroupController* group = Group(0, 0);
    BatteryBaseController* base = Bases(group)[0];
    // Clears all the flags the cases touch, so that each case shows its one flag to be enough for
    // a lock. It also sets the game as started, which is why this test needs no tap on the home
    // screen.
    auto baseline = [&] {
        gs_->isGameStart = true;
        gs_->isGameEnd = false;
        base->IsCoverClosed = false;
        group->IsFitted = group->IsChanging = group->IsCompleted = group->IsWoodenBoxClosed = false;
    };
    struct Case {
        const char* name;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"not started", [&] { gs_->isGameStart = false; }},
        {"ended", [&] { gs_->isGameEnd = true; }},
        {"cover closed", [&] { base->IsCoverClosed = true; }},
        {"group fitted", [&] { group->IsFitted = true; }},
        {"group changing", [&] { group->IsChanging = true; }},
        {"group completed", [&] { group->IsCompleted = true; }},
        {"group boxed", [&] { group->IsWoodenBoxClosed = true; }},
    };
    baseline();
    // If the base were locked here for another reason, all the cases below would pass without
    // proving anything.
    EXPECT_FALSE(base->CheckIsLocked());
    for (const Case& c : cases) {
        baseline();
        c.apply();
        EXPECT_TRUE(base->CheckIsLocked()) << c.name;
    }
    baseline();
    EXPECT_FALSE(base->CheckIsLocked());
}

TEST_F(BoardPiecesTest, FingerOverAnUnlockedBaseIsReportedAndALockedBaseHidesItsRing) {
    Open(1);
    StartPlaying();
    PlayerSaver* player = gs_->GetPlayerSaver();
    ASSERT_NE(player, nullptr);
    BatteryBaseController* base = Bases(Group(0, 0))[0];
    ASSERT_FALSE(base->CheckIsLocked());

    eng::GameObject* fingerObj = scene().CreateObject("Finger");
    // The tag is what makes an object count as the finger; the second object differs from it in
    // that alone and must be ignored.
    fingerObj->SetTag("Mouse");
    auto* finger = fingerObj->AddComponent<eng::SphereCollider>();
    finger->isTrigger = true;
    eng::GameObject* otherObj = scene().CreateObject("Something Else");
    auto* other = otherObj->AddComponent<eng::SphereCollider>();
    other->isTrigger = true;

    // The trigger methods are called directly, so the order of contacts is fixed here and does not
    // depend on where the objects stand.
    base->OnTriggerEnter(other);
    EXPECT_FALSE(player->NowClickedBatteryBase);
    base->OnTriggerEnter(finger);
    EXPECT_EQ(player->NowClickedBatteryBase.Get(), base);
    EXPECT_FLOAT_EQ(RingAlpha(base), BatteryBaseController::kRingHover);
    base->OnTriggerExit(other);
    EXPECT_EQ(player->NowClickedBatteryBase.Get(), base);
    base->OnTriggerExit(nullptr);  // the other object already removed
    EXPECT_EQ(player->NowClickedBatteryBase.Get(), base);
    base->OnTriggerExit(finger);
    EXPECT_FALSE(player->NowClickedBatteryBase);
    EXPECT_FLOAT_EQ(RingAlpha(base), BatteryBaseController::kRingIdle);

    // Locked by its cover: the finger is ignored, and leaving hides the ring whatever left.
    base->IsCoverClosed = true;
    // Set by hand to a value that neither entering nor leaving produces, so it shows which of the
    // two calls touched the ring.
    base->SetRingAlpha(BatteryBaseController::kRingChosen);
    base->OnTriggerEnter(finger);
    EXPECT_FALSE(player->NowClickedBatteryBase);
    EXPECT_FLOAT_EQ(RingAlpha(base), BatteryBaseController::kRingChosen);
    // On an unlocked base a null collider changed nothing; on a locked one even that hides the
    // ring, so a ring cannot stay lit on a base that was locked while chosen.
    base->OnTriggerExit(nullptr);
    EXPECT_FLOAT_EQ(RingAlpha(base), BatteryBaseController::kRingIdle);
}

TEST_F(BoardPiecesTest, ChoosingLiftsTheBatteryWithAPopAndHaptic) {
    Open(1);
    Settle();
    BatteryBaseController* base = Bases(Group(0, 0))[1];
    Haptics().clear();
    base->DoChooseBattery();
    EXPECT_FLOAT_EQ(RingAlpha(base), BatteryBaseController::kRingChosen);
    // The whole list is compared, which needs the clear above: one light haptic and nothing else.
    EXPECT_EQ(Haptics(), std::vector<eng::HapticType>{eng::HapticType::LightImpact});
    EXPECT_EQ(TimesPlayed("PopOutBattery"), 1u);
    Frames(FramesIn(0.5));
    eng::GameObject* battery = base->NowConnectedBatteryController->gameObject();
    // After half a second the battery rests 2 units out of its slot and tilted by 20 degrees, but
    // it is still connected to the base.
    EXPECT_NEAR(battery->localPosition().x, 2, 1e-4);
    EXPECT_NEAR(battery->localEulerAngles().z, 20, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Taps on shut bases and boxes, the exchange's flight, leaving groups, the broken box's sign

class LockedTapTest : public BoardPiecesTest {
  protected:
    // A finger object like the player's pointer: tagged "Mouse", over `base`, then lifted (the
    // pointer is hidden as the finger comes up, which ends the contact).
    void LiftOver(BatteryBaseController* base) {
        // One finger is made at the first tap and used again, so repeated taps come from the same
        // collider.
        if (!finger_) {
            eng::GameObject* o = scene().CreateObject("Finger");
            o->SetTag("Mouse");
            finger_ = o->AddComponent<eng::SphereCollider>();
            finger_->isTrigger = true;
        }
        finger_->gameObject()->SetActive(true);
        base->OnTriggerEnter(finger_);
        // The object is switched off before the exit is reported, and this order is what makes it
        // a lift: a base left by a finger that is still active does not wobble.
        finger_->gameObject()->SetActive(false);
        base->OnTriggerExit(finger_);
    }
    // The largest distance `obj` strays from `home` along local x over `seconds`, and where it ends.
    std::pair<float, float> Wobble(eng::GameObject* obj, float home, double seconds) {
        float far = 0;
        for (int i = 0; i < FramesIn(seconds); ++i) {
            Frames(1);
            // Sampled after each frame, so the true peak may lie slightly beyond the value
            // returned. Callers allow for that with a lower bound well under the full shake
            // distance.
            far = std::max(far, std::abs(obj->localPosition().x - home));
        }
        return {far, obj->localPosition().x};
    }
    eng::SphereCollider* finger_ = nullptr;
};

TEST_F(LockedTapTest, LiftingOverAShutCoverWobblesTheBaseWithTheCoversSoundAndComesBackHome) {
    Open(9);  // a cover level: the first bases of most groups shut over their batteries
    Settle();
    StartPlaying();
    BatteryBaseController* shut = nullptr;
    // Any shut base will do; the loop ends up with the last one in the group.
    for (BatteryBaseController* b : Bases(Group(0, 0)))
        if (b->IsCoverClosed) shut = b;
    ASSERT_NE(shut, nullptr);
    ASSERT_TRUE(shut->CheckIsLocked());
    eng::GameObject* obj = shut->gameObject();
    // Read after everything has settled, since the wobble has to return to exactly this value.
    const float home = obj->localPosition().x;
    const size_t coverSounds = TimesPlayed("CoverClose");

    LiftOver(shut);
    EXPECT_EQ(TimesPlayed("CoverClose"), coverSounds + 1);
    // A second tap while it still wobbles neither restarts it nor sounds again.
    Frames(2);
    LiftOver(shut);
    EXPECT_EQ(TimesPlayed("CoverClose"), coverSounds + 1);
    // Runs 0.1 s past the wobble, so the end position is one at rest. If the second tap had
    // restarted the wobble, the base might still be moving here.
    auto [far, end] = Wobble(obj, home, BatteryBaseController::kLockedShakeSeconds + 0.1);
    EXPECT_GT(far, 0.3f);
    EXPECT_LE(far, BatteryBaseController::kLockedShakeDistance + 1e-4f);
    EXPECT_FLOAT_EQ(end, home);
    EXPECT_TRUE(shut->IsCoverClosed);
    EXPECT_EQ(gs_->GetPlayerSaver()->NowClickedBatteryBase.Get(), nullptr) << "a shut base is never reported";

    // Over again once it has settled: another wobble.
    LiftOver(shut);
    EXPECT_EQ(TimesPlayed("CoverClose"), coverSounds + 2);
}

TEST_F(LockedTapTest, LiftingOverAWoodenBoxRattlesTheWholeBoxSilently) {
    Open(4);  // (0, 0) and (1, 0) boxed
    Settle();
    StartPlaying();
    BatteryGroupController* box = Group(0, 0);
    ASSERT_TRUE(box->IsWoodenBoxClosed);
    // A boxed base feels the finger (to answer a tap) but stays locked.
    for (BatteryBaseController* b : Bases(box)) {
        // An enabled collider is not the same as an open base: the collider lets the tap be
        // noticed, and the lock check keeps the box from being chosen.
        EXPECT_TRUE(b->BatteryBaseCollider->enabled());
        EXPECT_TRUE(b->CheckIsLocked());
    }
    eng::GameObject* obj = box->gameObject();
    const float home = obj->localPosition().x;
    const float baseHome = Bases(box)[1]->gameObject()->localPosition().x;
    // Counts plays of any clip, so the silence expected below covers all sounds and not just that
    // of the cover.
    const size_t before = eng::AudioRecording()->Count(eng::AudioAction::Play);

    LiftOver(Bases(box)[1]);
    auto [far, end] = Wobble(obj, home, BatteryBaseController::kLockedShakeSeconds + 0.1);
    EXPECT_GT(far, 0.3f);
    EXPECT_FLOAT_EQ(end, home);
    // The middle base was tapped, yet its place inside the group does not change; the shake is
    // applied to the group's object.
    EXPECT_FLOAT_EQ(Bases(box)[1]->gameObject()->localPosition().x, baseHome) << "the box moves as one";
    EXPECT_EQ(eng::AudioRecording()->Count(eng::AudioAction::Play), before) << "no box sound says 'locked'";
}

TEST_F(LockedTapTest, NoWobbleWhenTheFingerSlidesOffOrTheBaseIsBusyOrPlayHasNotBegun) {
    Open(9);
    Settle();
    BatteryBaseController* shut = nullptr;
    for (BatteryBaseController* b : Bases(Group(0, 0)))
        if (b->IsCoverClosed) shut = b;
    ASSERT_NE(shut, nullptr);
    eng::GameObject* obj = shut->gameObject();
    const float home = obj->localPosition().x;
    const size_t coverSounds = TimesPlayed("CoverClose");
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The cases build on each other. The first has to run before play begins, the second starts
    // play, and the third relies on play having started, so that only the busy group can hold the
    // wobble back.
    const Case cases[] = {
        {"before play begins", [&] { LiftOver(shut); }},
        {"the finger slides off, still down",
         [&] {
             StartPlaying();
             LiftOver(shut);  // makes the finger
             // Lets the wobble of the set-up tap run out, so that the slide afterwards meets a
             // base that is free to wobble.
             Frames(FramesIn(0.5));
             // The finger stays active through both calls, unlike in LiftOver: it left the base
             // without coming up.
             finger_->gameObject()->SetActive(true);
             shut->OnTriggerEnter(finger_);
             shut->OnTriggerExit(finger_);
         }},
        {"its group is busy",
         [&] {
             Group(0, 0)->IsChanging = true;
             LiftOver(shut);
             Group(0, 0)->IsChanging = false;
         }},
    };
    size_t expectedSounds = coverSounds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t soundsBefore = TimesPlayed("CoverClose");
        c.act();
        // The second case's set-up tap is a real one; only what follows it must stay still.
        if (soundsBefore != TimesPlayed("CoverClose")) {
            // Takes the set-up tap's own sound into the expected count and waits until the base is
            // still again, before the movement is measured.
            expectedSounds = TimesPlayed("CoverClose");
            Frames(FramesIn(0.5));
        }
        auto [far, end] = Wobble(obj, home, 0.2);
        EXPECT_FLOAT_EQ(far, 0);
        EXPECT_FLOAT_EQ(end, home);
        EXPECT_EQ(TimesPlayed("CoverClose"), expectedSounds);
    }
}

TEST_F(BoardPiecesTest, ExchangedBatteriesBowApartAndLandOnTheFlightsOwnTimes) {
    using B = scene::BoardLayout;
    Open(1);  // 2 x 2 groups of two
    Settle();
    StartPlaying();
    Settle();
    struct Pair {
        const char* name;
        int lx, ly, li, nx, ny, ni;
    };
    // Each row gives group x, group y and base index for the two ends. The rows run on one board,
    // so each exchange starts from what the one before left.
    const Pair pairs[] = {
        {"across columns", 0, 0, 0, 1, 0, 0},
        {"in one group", 1, 1, 0, 1, 1, 1},
        {"across rows", 0, 1, 1, 0, 0, 0},
        {"diagonally", 1, 0, 1, 0, 1, 0},
    };
    PlayerManager* manager = gs_->GetPlayerSaver()->GetPlayerManager();
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        BatteryBaseController* last = Bases(Group(p.lx, p.ly))[static_cast<size_t>(p.li)];
        BatteryBaseController* now = Bases(Group(p.nx, p.ny))[static_cast<size_t>(p.ni)];
        ASSERT_FALSE(last->CheckIsLocked());
        ASSERT_FALSE(now->CheckIsLocked());
        // Both batteries are fetched before the exchange, because afterwards each base is
        // connected to the other one.
        BatteryController* a = last->NowConnectedBatteryController.Get();
        BatteryController* b = now->NowConnectedBatteryController.Get();
        ASSERT_TRUE(a && b);
        // As in play, the first battery is already lifting when the exchange starts. Three frames
        // leave it partway, so the flight also has to cope with a start away from the slot.
        last->DoChooseBattery();
        Frames(3);
        manager->DoExchangeBattery(last, now);
        float closest = 1e9f;
        for (int i = 0; i < FramesIn(PlayerManager::kExchangeFlightSeconds); ++i) {
            Frames(1);
            // Measures between the bodies and not the battery objects, because the bow moves each
            // body within its own battery.
            closest =
                std::min(closest, eng::Length(a->BatteryMeshObj->position() - b->BatteryMeshObj->position()));
        }
        // The bodies never come within a battery's thickness of each other.
        EXPECT_GE(closest, B::kBatteryDiameter);
        // Same timing as the straight flight: each battery is over its new base when it ends, its
        // body back in its place in the battery.
        EXPECT_LT(
            eng::Length(a->gameObject()->position() - (now->gameObject()->position() + eng::Vec3(3, 10, 0))),
            1e-3f);
        // The same point relative to the other base, 3 across and 10 up: each battery ends over
        // the base it was exchanged into.
        EXPECT_LT(
            eng::Length(b->gameObject()->position() - (last->gameObject()->position() + eng::Vec3(3, 10, 0))),
            1e-3f);
        EXPECT_LT(eng::Length(a->BatteryMeshObj->localPosition() - a->MeshRestPosition()), 1e-4f);
        EXPECT_LT(eng::Length(b->BatteryMeshObj->localPosition() - b->MeshRestPosition()), 1e-4f);
        // The landing and snap-in have to finish, or the lock checks of the next row would fail.
        RunSeconds(3);  // both land and open again
    }
}

TEST_F(BoardPiecesTest, LeavingGroupsDrawUnderTheGroupsInPlayAndTheirReplacementsDoNot) {
    Open(4);
    Settle();
    BatteryGroupController* fitted = Group(0, 1);
    ASSERT_EQ(fitted->gameObject()->GetComponent<eng::DrawLayer>(), nullptr);
    Fit(fitted, kRed);
    // The layer is added when the group completes and starts to leave, not at the check that
    // fitted it.
    ASSERT_TRUE(RunUntil([&] { return fitted->IsCompleted; }, 2));
    eng::DrawLayer* layer = fitted->gameObject()->GetComponent<eng::DrawLayer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer, BatteryGroupController::kLeavingDrawLayer);
    EXPECT_LT(layer->layer, 0) << "under layer 0, where the groups in play draw";
    ASSERT_TRUE(RunUntil([&] { return Group(0, 1) && Group(0, 1) != fitted; }, 5));
    EXPECT_EQ(Group(0, 1)->gameObject()->GetComponent<eng::DrawLayer>(), nullptr);
}

TEST_F(BoardPiecesTest, ABrokenBoxTakesItsWholeSignAwayAndItsBasesCannotBeTouched) {
    Open(4);  // (0, 0) boxed, cost 3
    Settle();
    BatteryGroupController* box = Group(0, 0);
    UIBoxLockController* sign = box->NowUIBoxLockController.Get();
    ASSERT_NE(sign, nullptr);
    // Three direct calls stand in for three fitted neighbours and take the cost from 3 to 0 in a
    // single frame.
    for (int i = 0; i < 3; ++i) box->DoOpenWoodenBox();
    ASSERT_FALSE(box->IsWoodenBoxClosed);
    for (BatteryBaseController* b : Bases(box)) EXPECT_FALSE(b->BatteryBaseCollider->enabled());
    ASSERT_NE(box->gameObject()->GetComponent<eng::DrawLayer>(), nullptr);
    EXPECT_EQ(box->gameObject()->GetComponent<eng::DrawLayer>()->layer,
              BatteryGroupController::kLeavingDrawLayer);
    // Right after the break the sign still celebrates, spinning.
    EXPECT_TRUE(sign->Prop001Obj->activeInHierarchy());
    EXPECT_TRUE(sign->IsPropRotating);
    // Just past the 1 s after which the sign is put away; the text, the lock and both props have
    // to go together.
    RunSeconds(1.05);
    EXPECT_FALSE(sign->LockSprite->enabled());
    EXPECT_FALSE(sign->GoalAmountText->enabled());
    EXPECT_FALSE(sign->ForbiddenSprite->enabled());
    EXPECT_FALSE(sign->Prop001Obj->activeSelf());
    EXPECT_FALSE(sign->Prop002Obj->activeSelf());
}

class FirstFrameThemeTest : public BoardPiecesTest,
                            public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FirstFrameThemeTest, TheLevelsThemeIsOnFromTheFirstFrame) {
    const auto [level, themeIndex] = GetParam();
    // Builds the scene by itself, because Open would run on until the groups are laid out and the
    // theme has to be right before that.
    game_ = scene::BuildStartupScene(engine(), {false, level});
    engine().RunStarts();
    Frames(1);
    gs_ = game_->GetGameSaver();
    ThemeHandler* theme = gs_->GetThemeHandler();
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(gs_->GetLevelSaver()->NowTotalLevelGroupList.empty()) << "before the level is built";
    EXPECT_EQ(theme->NowThemeIndex(), themeIndex);
    eng::Camera* camera = nullptr;
    // Goes by the tag, since the scene may hold other cameras whose background says nothing about
    // the theme.
    for (eng::Camera* c : scene().FindObjectsOfType<eng::Camera>())
        if (c->gameObject()->tag() == "MainCamera") camera = c;
    ASSERT_NE(camera, nullptr);
    const ThemeStats& want = theme->LevelsThemeStatsList[static_cast<size_t>(themeIndex)];
    EXPECT_EQ(camera->backgroundColor, want.SkyColor);
    EXPECT_EQ(theme->FloorMaterial->color, want.FloorColor);
    EXPECT_EQ(theme->SkyGradientMaterial->GetColor("_TopColor"), want.SkyGradientTopColor);
}

// Each pair is a level and the index of its theme. The last one shows that the index does not
// simply grow with the level: level 16 has the theme of level 1.
INSTANTIATE_TEST_SUITE_P(Levels, FirstFrameThemeTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{7, 1}, std::pair{13, 2},
                                           std::pair{16, 0}));

}  // namespace
