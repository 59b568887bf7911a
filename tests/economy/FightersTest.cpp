// Fighting characters and health bars: the bounce off solid walls through the physics step, the
// star label, skins, the decal trail and its pool, death; the bar's bands, fade and cut-off.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "economy/CharacterController.h"
#include "economy/HealthBarController.h"
#include "economy/MergeHandler.h"
#include "economy/SummonController.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "puzzle/PlayerController.h"
#include "puzzle/PlayerSaver.h"
#include "scene/MergeBoardScene.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

using eng::Vec3;

using test::ExpectVecNear;

// Boots the start-up scene, lets 0.6 s pass and lays out a three-slot merge board, because a
// fighter here comes from a character standing on that board. Each test then summons on slot 0 and
// drives the fighter through physics, direct calls or passing frames. SetUp asserts the board, so
// a failed build stops the test before its body uses a null pointer.
class FightersTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {});
        engine().RunStarts();
        RunSeconds(0.6);
        board_ = scene::BuildMergeBoard(scene(), 3);
        ASSERT_NE(board_, nullptr);
    }
    // A fighter summoned from a board character of `stars` on slot 0, moved to `at`.
    CharacterController* Summon(int stars, Vec3 at) {
        // Walks the chain of links: the board puts a character on slot 0, that character holds its
        // summon controller, and the summon controller holds the fighter. The fighter is moved
        // before Init runs, and the trail tests measure their decals from that position.
        board_->DoSpawnPredebutCharacter({stars, 0});
        UICharacterController* c = board_->PlayerMergeSlotsList[0].Get()->NowFitUICharacterController.Get();
        SummonController* summon = c->NowSummonCharacterController.Get();
        CharacterController* fighter = summon->ConnectedCharacterController.Get();
        summon->DoSummonCharacter();
        fighter->gameObject()->SetPosition(at);
        fighter->Init(0, c);
        return fighter;
    }
    eng::GameObject* Wall(Vec3 at, Vec3 size) {
        eng::GameObject* o = scene().CreateObject("Wall");
        o->SetPosition(at);
        o->AddComponent<eng::BoxCollider>()->size = size;
        return o;
    }
    // Adds a bool to the count for each pool entry. The null test comes first, so an empty handle
    // counts as zero and is not dereferenced.
    int ActiveDecals(CharacterController* f) {
        int n = 0;
        for (auto& h : f->DecalPool()) n += h.Get() && h.Get()->activeSelf();
        return n;
    }
    GameHandler* game_ = nullptr;
    MergeHandler* board_ = nullptr;
};

TEST_F(FightersTest, BounceMirrorsTheVelocityAtTheFixedSpeed) {
    struct Case {
        Vec3 v, n, expected;
    };
    // The 45 degree case: (-1, -1, 0) reflected off a floor becomes (-1, 1, 0), and stretched to
    // length 50 each part is 50 / √2, about 35.36.
    const float s = 50 / std::sqrt(2.0f);
    // Speeds of 3 and 300 both leave at 50, so only the direction of the incoming velocity counts.
    // A zero or nearly zero velocity has no usable direction and must give zero, not a division by
    // its length.
    const Case cases[] = {
        {{-3, 0, 0}, {1, 0, 0}, {50, 0, 0}},       {{-300, 0, 0}, {1, 0, 0}, {50, 0, 0}},
        {{0, 0, 0.001f}, {0, 0, -1}, {0, 0, -50}}, {{-1, -1, 0}, {0, 1, 0}, {-s, s, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},          // nothing to reflect
        {{0, 0.000001f, 0}, {0, 1, 0}, {0, 0, 0}},  // too little left: at rest
    };
    for (const Case& c : cases)
        ExpectVecNear(CharacterController::BounceVelocity(c.v, c.n), c.expected, 1e-3f);
}

TEST_F(FightersTest, AFighterHittingAWallHeadOnLeavesMirroredAtFifty) {
    for (float speed : {1.0f, 12.0f, 90.0f}) {
        SCOPED_TRACE(speed);
        CharacterController* f = Summon(1, {0, 2, 0});
        eng::GameObject* wall = Wall({-6, 2, 0}, {4, 4, 4});
        f->CharacterRigid.Get()->velocity = {-speed, 0, 0};
        // Runs until the fighter no longer moves towards the wall. The limit of 600 frames turns a
        // missed bounce into a failed expectation instead of an endless loop.
        for (int i = 0; i < 600 && f->CharacterRigid.Get()->velocity.x < 0; ++i) Frames(1);
        ExpectVecNear(f->CharacterRigid.Get()->velocity, {50, 0, 0}, 1e-3f);
        scene().Destroy(wall);
        scene().Destroy(f->gameObject());
        // The board character goes as well, since the next pass summons on slot 0 again. The frame
        // that follows lets the destruction finish first.
        scene().Destroy(f->NowFittedUICharacterController.Get()->gameObject());
        Frames(1);
    }
}

TEST_F(FightersTest, TheLabelShowsTheStarsAndFlashes) {
    CharacterController* f = Summon(4, {0, 2, 0});
    eng::TextMesh* label = f->StarAmountText.Get();
    EXPECT_EQ(label->text, "4");
    EXPECT_EQ(label->color, (eng::Rgba{0, 1, 0, 1}));
    // No frame has run since the summon, so this is the start of the flash: green and half as
    // large again. Within 0.3 s it must settle to white at the original scale.
    ExpectVecNear(label->gameObject()->localScale(), f->originalAmountTextScale * 1.5f, 1e-3f);
    RunSeconds(0.3);
    EXPECT_EQ(label->color, (eng::Rgba{1, 1, 1, 1}));
    ExpectVecNear(label->gameObject()->localScale(), f->originalAmountTextScale, 1e-3f);
    // Passing true gives a red flash in place of the green one seen after summoning, and the
    // colour is set inside the call.
    f->DoRefreshNowAmountText(true);
    EXPECT_EQ(label->color, (eng::Rgba{1, 0, 0, 1}));
}

TEST_F(FightersTest, TheFighterWearsItsBoardCharactersColourAndTheChosenSkin) {
    // The choice has to be stored before the summon, because the skin is checked straight
    // afterwards with no redraw between. Choice 1 shows entry 0 of the skin list, so the choice
    // runs one ahead of the index.
    TechHandler::DatastoreHandler()->GameDatabase().ShopNowChooseItemIndex = 1;
    CharacterController* f = Summon(3, {0, 2, 0});
    PlayerController* body = f->CharacterPlayerController.Get();
    EXPECT_FALSE(body->PlayerMesh.Get()->enabled());
    EXPECT_TRUE(f->SkinMeshsList[0].Get()->gameObject()->activeSelf());
    EXPECT_FALSE(f->SkinMeshsList[1].Get()->gameObject()->activeSelf());
    // Star materials are indexed from zero, so three stars use entry 2. The hidden body mesh gets
    // the same material as the visible skin.
    EXPECT_EQ(f->SkinMeshsList[0].Get()->material, board_->NowPlayerStarMaterialsList[2]);
    EXPECT_EQ(body->PlayerMesh.Get()->material, board_->NowPlayerStarMaterialsList[2]);
}

TEST_F(FightersTest, TheTrailLaysDecalsHalfAUnitApartAndReusesTheOldest) {
    CharacterController* f = Summon(1, {0, 2, 0});
    ASSERT_EQ(f->DecalPool().size(), 10u);
    EXPECT_EQ(ActiveDecals(f), 0);
    f->LayDecalsTo({2, 2, 0});  // 2 units: decals at 2, 1.5, 1 and 0.5 back along the way
    EXPECT_EQ(ActiveDecals(f), 4);
    // The expression comes to 0.5 * i, so the decals stand at x = 0, 0.5, 1 and 1.5. They start at
    // the old point, and the end point itself gets none.
    for (int i = 0; i < 4; ++i)
        ExpectVecNear(f->DecalPool()[i].Get()->position(), {2 - (2 - 0.5f * i), 2, 0}, 1e-3f);
    EXPECT_EQ(f->DecalPoolIndex(), 5);  // one more skipped after each pass
    ExpectVecNear(f->LastDecalPoint(), {2, 2, 0}, 1e-3f);
    f->LayDecalsTo({5, 2, 0});  // 6 more: the pool wraps onto the oldest
    // From x = 2 to 5 the decals take pool entries 5 to 9 and then 0, which moves the first decal
    // from x = 0 to 4.5. The index then stands at 1 and the skip makes it 2.
    EXPECT_EQ(f->DecalPoolIndex(), 2);
    ExpectVecNear(f->DecalPool()[0].Get()->position(), {4.5f, 2, 0}, 1e-3f);
    // Each fades after 0.75 s over 0.25 s, then goes.
    RunSeconds(0.5);
    // The two direct calls used nine entries and skipped entry 4. The fighter itself still stands
    // at x = 0, so once frames run its own trail goes back over the 5 units, which accounts for
    // the tenth.
    EXPECT_EQ(ActiveDecals(f), 10);
    RunSeconds(0.6);
    EXPECT_EQ(ActiveDecals(f), 0);
}

TEST_F(FightersTest, TheTrailRunsOnItsOwnAndAHugeOrNonFiniteJumpEnds) {
    CharacterController* f = Summon(1, {0, 2, 0});
    ASSERT_TRUE(f->IsDecalTrailRunning());
    f->gameObject()->SetPosition({1.2f, 2, 0});
    Frames(2);
    // The 0.2 units that remain after the second decal are too short for a third.
    EXPECT_EQ(ActiveDecals(f), 2);  // 1.2 and 0.7 back
    struct Case {
        const char* name;
        Vec3 to;
        int laid;
        bool warns;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // In float, 1e30 minus 0.5 is still 1e30, so a loop that only counted the distance down would
    // never end. A huge finite jump fills the pool of ten without a warning, while a non-finite
    // one lays nothing and warns.
    const Case cases[] = {
        {"huge", {1e30f, 2, 0}, 10, false},
        {"infinite", {inf, 2, 0}, 0, true},
        {"not a number", {std::nanf(""), 2, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what earlier passes laid, including the return move at the end of this loop, so
        // the count belongs to this case alone.
        for (auto& h : f->DecalPool()) h.Get()->SetActive(false);
        eng::LogRecorder logs;
        f->LayDecalsTo(c.to);  // returns: the loop ends
        EXPECT_EQ(ActiveDecals(f), c.laid);
        EXPECT_EQ(logs.Contains("non-finite"), c.warns);
        // Brings the trail's last point back to a finite place, so the next case does not start
        // from 1e30.
        f->LayDecalsTo({0, 2, 0});
    }
}

TEST_F(FightersTest, DeathHidesTheFighterPlaysItsEffectAndStopsTheTrail) {
    CharacterController* f = Summon(2, {0, 2, 0});
    f->DoCharacterDeath();
    EXPECT_FALSE(f->StarAmountText.Get()->gameObject()->activeSelf());
    EXPECT_FALSE(f->CharacterPlayerController.Get()->PlayerMeshObj.Get()->activeSelf());
    EXPECT_TRUE(f->DeathParticle.Get()->isPlaying());
    EXPECT_FALSE(f->IsDecalTrailRunning());
    // A running trail would lay six decals over these 3 units, so a count of zero shows that it
    // has really stopped.
    f->gameObject()->SetPosition({3, 2, 0});
    Frames(2);
    EXPECT_EQ(ActiveDecals(f), 0);
}

// ---------------------------------------------------------------------------------------------
// Health bars

class HealthBarTest : public test::EngineTest {
  protected:
    // Builds the bar by hand from a camera, a sprite, one background and a label, without the
    // start-up scene. The maximum of 100 lets health read as a percentage. The label's height of
    // 0.5 is the rest position its animation must return to, and the turned camera gives the
    // facing test a rotation that an unturned bar would not match.
    void SetUp() override {
        eng::GameObject* camera = scene().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<eng::Camera>();
        camera->SetEulerAngles({30, 45, 0});
        obj_ = scene().CreateObject("Health Bar");
        bar_ = obj_->AddComponent<HealthBarController>();
        bar_->HealthBar = scene().CreateObject("Bar", obj_)->AddComponent<eng::SpriteRenderer>();
        bar_->BackgroundsList.push_back(
            scene().CreateObject("Back", obj_)->AddComponent<eng::SpriteRenderer>());
        eng::GameObject* label = scene().CreateObject("Label", obj_);
        label->SetLocalPosition({0, 0.5f, 0});
        bar_->BarText = label->AddComponent<eng::TextMesh>();
        bar_->CutOffMaterial = std::make_shared<eng::Material>();
        bar_->MaxHealth = bar_->DefaultHealth = bar_->NowHealth = 100;
    }
    // The fallback of -1 lies outside the valid range, so a material that was never given the
    // property cannot pass for an empty bar at 0.
    float Cutoff() { return bar_->HealthBar.Get()->material->GetFloat("_CutoffX", -1); }
    eng::GameObject* obj_ = nullptr;
    HealthBarController* bar_ = nullptr;
};

TEST_F(HealthBarTest, DamageAndHealingLandInTheirBands) {
    struct Case {
        int start;
        bool heal;
        int amount;
        int health;
        const char* band;
    };
    // The bands are UNLUCKY up to and including 0.4, DECENT above that up to and including 0.8,
    // and LUCKY beyond. Results are clamped: 40 - 60 gives 0 and 90 + 30 gives 100.
    const Case cases[] = {
        {100, false, 60, 40, "UNLUCKY"},  // exactly 0.4: the bottom band
        {40, false, 60, 0, "UNLUCKY"},   {90, true, 30, 100, "LUCKY"},
        {100, false, 20, 80, "DECENT"},  // exactly 0.8: the middle band
        {100, false, 19, 81, "LUCKY"},   {50, false, 50, 0, "UNLUCKY"},
        {10, true, 31, 41, "DECENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.heal ? " + " : " - ") + std::to_string(c.amount));
        // Sets the health directly, so the redraw comes from the call below. The same bar serves
        // all cases and carries its look from one to the next.
        bar_->NowHealth = c.start;
        c.heal ? bar_->DoHeal(c.amount) : bar_->DoDamage(c.amount);
        EXPECT_EQ(bar_->NowHealth, c.health);
        EXPECT_EQ(bar_->BarText.Get()->text, c.band);
        EXPECT_FLOAT_EQ(Cutoff(), c.health / 100.0f);
        EXPECT_FLOAT_EQ(bar_->CutOffMaterial->GetFloat("_CutoffX"), c.health / 100.0f);
        // The numbers in the colour names are not the limits: Health30PercentColor covers
        // everything up to 0.4, and Health80PercentColor begins only above 0.8.
        const eng::Rgba colour = std::string(c.band) == "UNLUCKY"  ? bar_->Health30PercentColor
                                 : std::string(c.band) == "DECENT" ? bar_->Health50PercentColor
                                                                   : bar_->Health80PercentColor;
        EXPECT_EQ(bar_->HealthBar.Get()->color, colour);
        EXPECT_EQ(bar_->BarText.Get()->color, colour);
    }
}

TEST_F(HealthBarTest, TheLabelAnimatesOnlyWhenTheBandChanges) {
    // From 100 to 70 crosses the 0.8 limit. After 0.1 s the label is at twice its size and 0.25
    // above its rest height, and a second later it is back.
    bar_->DoDamage(30);  // LUCKY to DECENT
    RunSeconds(0.1);
    EXPECT_NEAR(bar_->BarText.Get()->gameObject()->localScale().x, 2, 0.05f);
    EXPECT_NEAR(bar_->BarText.Get()->gameObject()->localPosition().y, 0.75f, 0.01f);
    RunSeconds(1.0);
    EXPECT_NEAR(bar_->BarText.Get()->gameObject()->localScale().x, 1, 1e-4);
    EXPECT_NEAR(bar_->BarText.Get()->gameObject()->localPosition().y, 0.5f, 1e-4);
    bar_->DoDamage(5);  // still DECENT
    EXPECT_FALSE(engine().tweens().IsTweening(bar_->BarText.Get()->gameObject()));
}

TEST_F(HealthBarTest, ATemporaryBarFadesAfterItsDisplayTime) {
    bar_->IsTempDisplay = true;
    bar_->MaxTempDisplayTime = 1;
    bar_->ResetHealth();
    EXPECT_EQ(bar_->HealthBar.Get()->color.a, 0);
    EXPECT_FALSE(bar_->IsDisplaing);
    bar_->DoDamage(10);
    EXPECT_EQ(bar_->HealthBar.Get()->color.a, 1);
    EXPECT_EQ(bar_->BackgroundsList[0].Get()->color.a, 1);
    RunSeconds(0.9);
    EXPECT_EQ(bar_->HealthBar.Get()->color.a, 1);
    bar_->DoHeal(5);  // a change starts the display time over
    // This makes 1.8 s since the damage but only 0.9 s since the heal, so the bar is still opaque
    // only if the heal restarted the one-second display.
    RunSeconds(0.9);
    EXPECT_EQ(bar_->HealthBar.Get()->color.a, 1);
    RunSeconds(0.35);  // the time is out and the fade is half done
    EXPECT_FALSE(bar_->IsDisplaing);
    EXPECT_GT(bar_->HealthBar.Get()->color.a, 0.2f);
    EXPECT_LT(bar_->HealthBar.Get()->color.a, 0.8f);
    RunSeconds(0.5);
    EXPECT_EQ(bar_->HealthBar.Get()->color.a, 0);
    EXPECT_EQ(bar_->BackgroundsList[0].Get()->color.a, 0);
    EXPECT_EQ(bar_->BarText.Get()->color.a, 1);  // the label keeps its alpha
}

TEST_F(HealthBarTest, TheBarFacesTheCamera) {
    Frames(2);
    const eng::Quat camera = scene().Find("Main Camera")->rotation();
    // Comparing forward and up together fixes the whole rotation, roll included. It also avoids
    // comparing quaternions, where q and -q mean the same turn.
    ExpectVecNear(obj_->rotation().Rotate({0, 0, 1}), camera.Rotate({0, 0, 1}), 1e-3f);
    ExpectVecNear(obj_->rotation().Rotate({0, 1, 0}), camera.Rotate({0, 1, 0}), 1e-3f);
}

TEST_F(HealthBarTest, AMaximumOfZeroReadsAsEmptyWithAWarning) {
    bar_->MaxHealth = 0;
    eng::LogRecorder logs;
    bar_->DoDamage(10);
    // A second refresh with the same bad maximum, which must not repeat the warning. The entry
    // count below covers the whole log, so any other line would fail it too.
    bar_->RefreshHealthBar();
    EXPECT_EQ(bar_->BarText.Get()->text, "UNLUCKY");
    EXPECT_EQ(Cutoff(), 0);
    EXPECT_TRUE(std::isfinite(Cutoff()));
    EXPECT_TRUE(logs.Contains("maximum of 0"));
    EXPECT_EQ(logs.Entries().size(), 1u);  // said once
}
}  // namespace
