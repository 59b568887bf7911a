#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/CameraRig.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Time.h"
#include "engine/Ui.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/SpawnTemplates.h"
#include "puzzle/TargetSaver.h"
#include "scene/BoardTemplates.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"

namespace {

// The start-up scene, with the registry's player and target spawners at hand.
class SpawnerFixture : public test::EngineTest {
  protected:
    void Build(bool testMode, const std::function<void()>& beforeStart = {}) {
        game_ = scene::BuildStartupScene(engine(), {testMode});
        gs_ = game_->GetGameSaver();
        ls_ = gs_->GetLevelSaver();
        ps_ = gs_->GetPlayerSaver();
        ts_ = gs_->GetTargetSaver();
        gm_ = gs_->GetGameManager();
        if (beforeStart) beforeStart();
        engine().RunStarts();
    }
    // The level is built when the game becomes ready, half a second after start-up.
    void BuildLevel() { RunSeconds(0.5); }
    void ResetAndReady() {
        gm_->DoResetGame();
        Frames(1);  // the reset's removals happen at the end of the frame
        gm_->DoReadyGame();
        RunSeconds(0.5);
    }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    LevelSaver* ls_ = nullptr;
    PlayerSaver* ps_ = nullptr;
    TargetSaver* ts_ = nullptr;
    GameManager* gm_ = nullptr;
};

// ---- Targets ----------------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    bool testMode;
};
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class TargetNamingTest : public SpawnerFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetNamingTest, TheLevelsOneEmptyTargetIsNamedAndPlacedAndCountsRestartOnReset) {
    const TargetCase& c = GetParam();
    Build(c.testMode);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 0)
            BuildLevel();
        else
            ResetAndReady();
        const LevelContent content = ls_->GetNowLevelContent();
        eng::GameObject* root = content.levelObj.Get();
        eng::GameObject* holder = content.targetsObj.Get();
        ASSERT_NE(root, nullptr);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->name(), "Targets Obj");
        EXPECT_EQ(holder->parent(), root);
        EXPECT_EQ(holder->localPosition(), eng::Vec3(0, 0, 0));
        EXPECT_EQ(holder->localScale(), eng::Vec3::One());

        ASSERT_TRUE(content.targetsObjList);
        ASSERT_EQ(content.targetsObjList->size(), 1u);
        eng::GameObject* target = (*content.targetsObjList)[0].Get();
        ASSERT_NE(target, nullptr);
        // Counted from 0 again after every reset.
        EXPECT_EQ(target->name(), std::string("Init 0. ") + kNewGameObjectName);
        EXPECT_TRUE(target->components().empty());
        EXPECT_EQ(ts_->NowTargetCount(), 1);
        if (c.testMode) {
            EXPECT_EQ(target->parent(), root);
            EXPECT_TRUE(holder->children().empty());
        } else {
            EXPECT_EQ(target->parent(), holder);
            EXPECT_EQ(target->localPosition(), eng::Vec3(0, 10, 0));
        }
    }
    // A reset removes the level's targets and starts the count over.
    eng::Handle<eng::GameObject> target = (*ls_->GetNowLevelContent().targetsObjList)[0];
    gm_->DoResetGame();
    EXPECT_EQ(ts_->NowTargetCount(), 0);
    Frames(1);
    EXPECT_FALSE(target.Get());
}

INSTANTIATE_TEST_SUITE_P(Modes, TargetNamingTest,
                         ::testing::Values(TargetCase{"Play", false}, TargetCase{"TestMode", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class SpawnersTest : public SpawnerFixture {};

TEST_F(SpawnersTest, RandomSpawnPointsAreEachHandedOutOnceUntilRefilled) {
    Build(false);
    const auto& points = ts_->TargetRandomSpawnPointsList;
    ASSERT_GE(points.size(), 2u);
    std::set<eng::GameObject*> all;
    for (const auto& p : points) all.insert(p.Get());

    for (int seed : {1, 2, 3, 17, 400}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::Random::InitState(seed);
        ts_->ResetAllObjs();
        std::set<eng::GameObject*> drawn;
        for (size_t i = 0; i < points.size(); ++i) {
            eng::GameObject* p = ts_->GetRandomSpawnPoint();
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(drawn.insert(p).second) << "handed out twice: " << p->name();
        }
        EXPECT_EQ(drawn, all);
        EXPECT_EQ(ts_->GetRandomSpawnPoint(), nullptr);
    }
}

TEST_F(SpawnersTest, TemplatesAreFoundByKindNameAndMissingOnesReportedOnce) {
    eng::LogRecorder log;
    eng::GameObject* normal = nullptr;
    Build(false, [&] {
        normal = scene().CreateTemplate("NORMAL");
        scene().CreateObject("Body", normal);
        // A template named after NONE is never used: NONE always makes an empty object.
        scene().CreateObject("Body", scene().CreateTemplate("NONE"));
    });
    auto count = [&](const std::string& fragment) {
        const auto messages = log.Messages();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        if (pass == 1) {
            // Re-initialising loads the same table and says nothing new.
            ts_->InitAllLevels();
            ps_->InitAllLevels();
        }
        const auto& targets = ts_->GetTargetStatusList();
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_FALSE(targets.at(TargetType::ENEMY_HUMAN).targetTemplate.IsSet());
        EXPECT_EQ(targets.at(TargetType::NORMAL).targetTemplate.Get(), normal);
        EXPECT_EQ(targets.at(TargetType::NORMAL).GetTargetScore(), 1);
        const auto& players = ps_->GetPlayerStatusList();
        ASSERT_EQ(players.size(), 2u);
        EXPECT_FALSE(players.at(PlayerType::TRAIL_DECAL).playerTemplate.IsSet());
        EXPECT_EQ(players.at(PlayerType::NORMAL).playerTemplate.Get(), normal);

        EXPECT_EQ(count("No target template named \"ENEMY_HUMAN\"; those kinds stay empty"), 1);
        EXPECT_EQ(count("No player template named \"TRAIL_DECAL\"; those kinds stay empty"), 1);
    }

    struct Spawn {
        const char* what;
        std::function<eng::GameObject*()> spawn;
        std::string name;
        size_t children;
    };
    const Spawn spawns[] = {
        {"player NORMAL", [&] { return ps_->SpawnNewPlayer(PlayerType::NORMAL); }, "Init. NORMAL", 1},
        {"player NONE", [&] { return ps_->SpawnNewPlayer(PlayerType::NONE); },
         std::string("Init. ") + kNewGameObjectName, 0},
        // A kind without a template still gets its (empty) object.
        {"player TRAIL_DECAL", [&] { return ps_->SpawnNewPlayer(PlayerType::TRAIL_DECAL); },
         std::string("Init. ") + kNewGameObjectName, 0},
        {"target NORMAL", [&] { return ts_->SpawnNewTarget(TargetType::NORMAL); }, "Init 0. NORMAL", 1},
        {"target NONE", [&] { return ts_->SpawnNewTarget(TargetType::NONE); },
         std::string("Init 1. ") + kNewGameObjectName, 0},
        {"target ENEMY_HUMAN", [&] { return ts_->SpawnNewTarget(TargetType::ENEMY_HUMAN); },
         std::string("Init 2. ") + kNewGameObjectName, 0},
    };
    for (const Spawn& s : spawns) {
        SCOPED_TRACE(s.what);
        eng::GameObject* obj = s.spawn();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->name(), s.name);
        EXPECT_EQ(obj->children().size(), s.children);
        EXPECT_FALSE(obj->IsTemplate());
    }
}

TEST_F(SpawnersTest, ThePlayerObjectIsPlacedFollowedAndRemovedOnReset) {
    Build(false);
    BuildLevel();
    const LevelContent content = ls_->GetNowLevelContent();
    eng::GameObject* player = ps_->GetNowPlayerObj();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(content.playerObj.Get(), player);
    EXPECT_EQ(player->name(), std::string("Init. ") + kNewGameObjectName);
    EXPECT_EQ(player->parent(), content.levelObj.Get());
    EXPECT_EQ(player->position(), ps_->PlayerSpawnPointObj->position());
    EXPECT_EQ(ps_->FixedPlayerObj->position(), player->position());
    EXPECT_EQ(ps_->PlayerCameraObj->position(), player->position());
    EXPECT_TRUE(ps_->FixedPlayerTrail001->activeSelf());
    EXPECT_FALSE(ps_->NowPlayerController.IsSet());  // an empty object has no controller

    eng::Handle<eng::GameObject> spawned = player;
    ps_->PlayerLookAtNodeObj->SetLocalEulerAngles({0, 90, 0});
    gm_->DoResetGame();
    Frames(1);
    EXPECT_FALSE(spawned.Get());
    EXPECT_EQ(ps_->GetNowPlayerObj(), nullptr);
    EXPECT_FALSE(ps_->FixedPlayerTrail001->activeSelf());
    EXPECT_EQ(ps_->PlayerLookAtNodeObj->localRotation(), eng::Quat::Identity());
}

TEST_F(SpawnersTest, AFixedPlayerObjectIsFollowedInsteadAndOutlivesTheReset) {
    eng::Handle<eng::GameObject> temp;
    Build(false, [&] {
        eng::GameObject* t = scene().CreateObject("Temp Player");
        t->SetPosition({7, 1, -3});
        ps_->PlayerTempObj = t;
        temp = t;
    });
    BuildLevel();
    eng::Handle<eng::GameObject> spawned = ls_->GetNowLevelContent().playerObj;
    ASSERT_TRUE(spawned.Get());
    EXPECT_NE(spawned.Get(), temp.Get());  // the level still makes its own object
    EXPECT_EQ(ps_->GetNowPlayerObj(), temp.Get());
    EXPECT_EQ(ps_->FixedPlayerObj->position(), eng::Vec3(7, 1, -3));

    gm_->DoResetGame();
    Frames(1);
    ASSERT_TRUE(temp.Get());
    EXPECT_FALSE(temp->IsDestroyed());
    EXPECT_FALSE(spawned.Get());
}

// ---- The board ----------------------------------------------------------------------------------

// Plays a level of the real game through the pointer, as a player's finger would.
class InteractionFixture : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        ls_ = gs_->GetLevelSaver();
        ps_ = gs_->GetPlayerSaver();
        pm_ = ps_->GetPlayerManager();
        gm_ = gs_->GetGameManager();
    }
    // Ready after 0.5 s (the board is built), a tap, 4 s of start animation; then the hint of the
    // level, if any, is tapped away and the first carry-ins have long ended.
    void StartPlaying(int level) {
        ls_->SetNowLevel(level);
        RunSeconds(0.5);
        Tap(Sky());
        RunSeconds(4);
        Tap(Sky());
        Frames(1);
        ASSERT_TRUE(gs_->isGameStart && !gs_->isGameStartBlocked);
        ASSERT_FALSE(gs_->isGameTutorialing);
    }

    BatteryGroupController* Group(int x, int y) { return ls_->GetNowBatteryGroup(x, y); }
    BatteryBaseController* Base(int x, int y, int i) {
        BatteryGroupController* g = Group(x, y);
        return g ? g->batteryBaseControllersList.at(static_cast<size_t>(i)).Get() : nullptr;
    }
    static BatteryController* BatteryOf(BatteryBaseController* base) {
        return base->NowConnectedBatteryController.Get();
    }
    static float RingOf(BatteryBaseController* base) { return base->ChoiceRingSprite->color.a; }

    eng::Camera* MainCamera() {
        for (eng::Camera* c : scene().FindObjectsOfType<eng::Camera>())
            if (c->gameObject()->tag() == "MainCamera") return c;
        return nullptr;
    }
    // The screen point where a base's battery is drawn (a base's origin is its battery's middle).
    eng::Vec2 ScreenPointOf(BatteryBaseController* base) {
        eng::Vec3 vp = eng::WorldToViewportPoint(*MainCamera(), base->gameObject()->position());
        return engine().canvasScaler().CanvasToScreen(
            {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y});
    }
    // High over the board, where the finger's ray finds nothing.
    eng::Vec2 Sky() { return engine().canvasScaler().CanvasToScreen({562, 2330}); }
    void Tap(eng::Vec2 at) {
        engine().input().QueuePointerDown(at);
        engine().input().QueuePointerUp(at);
        Frames(1);
    }
    // The finger rests on the base for a few frames, then lifts.
    void Lift(BatteryBaseController* base) {
        const eng::Vec2 at = ScreenPointOf(base);
        engine().input().QueuePointerDown(at);
        Frames(4);
        engine().input().QueuePointerUp(at);
        Frames(1);
    }
    // Game time from `since` to the first frame end at which `condition` holds; -1 when it does not
    // within `limit` seconds.
    double SecondsUntil(double since, const std::function<bool()>& condition, double limit = 4) {
        while (engine().time().time - since < limit) {
            Frames(1);
            if (condition()) return engine().time().time - since;
        }
        return -1;
    }
    int Moves() const { return ls_->NowMoveSteps; }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    LevelSaver* ls_ = nullptr;
    PlayerSaver* ps_ = nullptr;
    PlayerManager* pm_ = nullptr;
    GameManager* gm_ = nullptr;
};

// Level 1's groups of two start with fixed colours: (0,0) red, blue; (0,1) green, blue;
// (1,0) blue, red; (1,1) red, green.
constexpr int kFirstLevel = 1;
// Level 9 is a cover level of 2 x 2 groups of four; its last group, (1,1), starts empty.
constexpr int kCoverLevel = 9;

class PlayerInteractionTest : public InteractionFixture {};

TEST_F(PlayerInteractionTest, LiftingOverTheChosenBaseAgainPutsItsBatteryBackForFree) {
    StartPlaying(kFirstLevel);
    const int moves = Moves();
    BatteryBaseController* base = Base(0, 0, 0);
    BatteryController* battery = BatteryOf(base);
    ASSERT_NE(battery, nullptr);

    Lift(base);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), base);
    RunSeconds(0.6);
    EXPECT_NEAR(battery->gameObject()->localPosition().x, 2, 1e-3);  // lifted out
    // The pointer has gone with the finger, and the chosen base still shows its ring.
    EXPECT_FALSE(ps_->PlayerMouseObj->activeSelf());
    EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), nullptr);
    EXPECT_EQ(RingOf(base), BatteryBaseController::kRingChosen);

    Lift(base);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    RunSeconds(1.2);
    EXPECT_EQ(BatteryOf(base), battery);
    EXPECT_EQ(battery->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
    EXPECT_EQ(RingOf(base), BatteryBaseController::kRingIdle);
    EXPECT_EQ(Moves(), moves);
}

TEST_F(PlayerInteractionTest, LiftingOverALockedBaseWhileOneIsChosenPutsTheChosenOneBack) {
    StartPlaying(kFirstLevel);
    // A shut cover locks its base for good (a busy base is another matter: the tap waits for it).
    const int moves = Moves();
    BatteryBaseController* locked = Base(0, 0, 0);
    locked->DoCloseCover();
    ASSERT_TRUE(locked->CheckIsLocked());

    BatteryBaseController* chosen = Base(1, 0, 0);
    BatteryController* battery = BatteryOf(chosen);
    Lift(chosen);
    ASSERT_EQ(ps_->NowChooseBatteryBase.Get(), chosen);
    Lift(locked);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(Moves(), moves);
    RunSeconds(1.2);
    EXPECT_EQ(BatteryOf(chosen), battery);
    EXPECT_EQ(battery->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
}

TEST_F(PlayerInteractionTest, TouchesBeforeTheGameStartsMoveThePointerButChooseNothing) {
    ls_->SetNowLevel(kFirstLevel);
    RunSeconds(1.2);  // ready, and the groups have grown to full size
    ASSERT_TRUE(gs_->isGameReady && !gs_->isGameStart);
    BatteryBaseController* base = Base(0, 0, 0);
    const eng::Vec2 at = ScreenPointOf(base);
    engine().input().QueuePointerDown(at);
    Frames(4);
    eng::GameObject* pointer = ps_->PlayerMouseObj.Get();
    ASSERT_TRUE(pointer->activeSelf());
    // On the battery the finger is on, not on the floor behind it.
    EXPECT_LT(eng::Length(pointer->position() - base->gameObject()->position()), 0.05f);
    // The finger picture sits under the finger on the canvas.
    auto* fingerRect = gs_->GetGUIHandler()->FixedFingerImage->GetComponent<eng::RectTransform>();
    ASSERT_NE(fingerRect, nullptr);
    const eng::Rect finger = fingerRect->CanvasRect();
    const eng::Vec2 canvasPoint = engine().canvasScaler().ScreenToCanvas(at);
    EXPECT_NEAR(finger.x + finger.w / 2, canvasPoint.x, 0.01);
    EXPECT_NEAR(finger.y + finger.h / 2, canvasPoint.y, 0.01);
    EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), nullptr);  // locked until play starts

    engine().input().QueuePointerUp(at);
    Frames(1);  // the release is also the tap that starts the level
    EXPECT_TRUE(gs_->isGameStart);
    EXPECT_FALSE(pointer->activeSelf());
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    RunSeconds(4.5);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(BatteryOf(base)->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
}

TEST_F(PlayerInteractionTest, ExchangeWithAnEmptyBaseMovesTheBatteryAndItsOldBaseFinishesWithTheFlight) {
    StartPlaying(kCoverLevel);
    BatteryGroupController* emptyGroup = Group(1, 1);
    ASSERT_NE(emptyGroup, nullptr);
    BatteryBaseController* from = nullptr;
    for (auto& b : Group(0, 0)->batteryBaseControllersList)
        if (!b->CheckIsLocked() && BatteryOf(b.Get())) from = b.Get();
    BatteryBaseController* to = nullptr;
    for (auto& b : emptyGroup->batteryBaseControllersList) {
        ASSERT_EQ(BatteryOf(b.Get()), nullptr);
        if (!b->CheckIsLocked()) to = b.Get();
    }
    ASSERT_TRUE(from && to);
    BatteryController* battery = BatteryOf(from);
    const int moves = Moves();

    Lift(from);
    Lift(to);
    const double t0 = engine().time().time;
    EXPECT_EQ(Moves(), moves - 1);
    EXPECT_EQ(BatteryOf(to), battery);
    EXPECT_EQ(battery->NowConnectedBatteryBaseController.Get(), to);
    EXPECT_EQ(battery->gameObject()->parent(), to->gameObject());
    EXPECT_EQ(BatteryOf(from), nullptr);
    BatteryGroupController* fromGroup = Group(0, 0);
    EXPECT_TRUE(fromGroup->IsChanging);
    EXPECT_TRUE(emptyGroup->IsChanging);

    EXPECT_NEAR(SecondsUntil(t0, [&] { return !fromGroup->IsChanging; }), 0.4, 0.05);
    EXPECT_TRUE(from->BatteryBaseCollider->enabled());
    EXPECT_TRUE(emptyGroup->IsChanging);
    EXPECT_NEAR(SecondsUntil(t0, [&] { return !emptyGroup->IsChanging; }), 2.35, 0.05);
    EXPECT_EQ(battery->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
}

// A group stays busy until every one of its bases that an exchange took out of play has landed,
// even when another of its bases finishes first: one the exchange left empty (done with the
// flight), or one put back just before (its own snap-in ends sooner).
class GroupBusyTest;
struct EarlyFinishCase {
    const char* name;
    int level;
    // Makes the exchange and returns the group that must stay busy.
    std::function<BatteryGroupController*(GroupBusyTest&)> exchange;
};
void PrintTo(const EarlyFinishCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases below play through the fixture's helpers.
class GroupBusyTest : public InteractionFixture, public ::testing::WithParamInterface<EarlyFinishCase> {
  public:
    using InteractionFixture::Base;
    using InteractionFixture::Group;
    using InteractionFixture::Lift;
    using InteractionFixture::RunSeconds;
};

TEST_P(GroupBusyTest, UntilItsLastBaseHasLanded) {
    const EarlyFinishCase& c = GetParam();
    StartPlaying(c.level);
    const int moves = Moves();
    BatteryGroupController* group = c.exchange(*this);
    ASSERT_NE(group, nullptr);
    ASSERT_LT(Moves(), moves) << "no exchange";
    const double t0 = engine().time().time;
    ASSERT_TRUE(group->IsChanging);
    double freed = -1;
    bool outOfPlayWhileFree = false;
    while (engine().time().time - t0 < 3) {
        Frames(1);
        if (group->IsChanging) continue;
        if (freed < 0) freed = engine().time().time - t0;
        for (auto& b : group->batteryBaseControllersList)
            outOfPlayWhileFree = outOfPlayWhileFree || !b->BatteryBaseCollider->enabled();
    }
    EXPECT_NEAR(freed, 2.35, 0.05) << "0.4 s flight, 1.0 s carry-in, 0.95 s snap-in";
    EXPECT_FALSE(outOfPlayWhileFree) << "the group read as free while one of its bases took no touch";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupBusyTest,
    ::testing::Values(
        // A battery moves into the empty group's last base, then on to the base beside it: the
        // base it leaves is done with the flight, the one it goes to lands two seconds later.
        EarlyFinishCase{"WithinTheGroupToAnEmptyBase", kCoverLevel,
                        [](GroupBusyTest& t) -> BatteryGroupController* {
                            BatteryBaseController* from = nullptr;
                            for (auto& b : t.Group(0, 0)->batteryBaseControllersList)
                                if (!b->CheckIsLocked() && b->NowConnectedBatteryController) from = b.Get();
                            BatteryBaseController* last = t.Base(1, 1, 3);
                            BatteryBaseController* beside = t.Base(1, 1, 2);
                            if (!from || last->NowConnectedBatteryController) return nullptr;
                            t.Lift(from);
                            t.Lift(last);
                            t.RunSeconds(2.5);
                            if (beside->CheckIsLocked() || !last->NowConnectedBatteryController)
                                return nullptr;
                            t.Lift(last);
                            t.Lift(beside);
                            return t.Group(1, 1);
                        }},
        // A base is chosen and put back, and at once its neighbour is exchanged with another group.
        EarlyFinishCase{"RightAfterAPutBackInTheGroup", kFirstLevel,
                        [](GroupBusyTest& t) -> BatteryGroupController* {
                            t.Lift(t.Base(0, 0, 0));
                            t.Lift(t.Base(0, 0, 0));
                            t.Lift(t.Base(0, 0, 1));
                            t.Lift(t.Base(1, 0, 0));
                            return t.Group(0, 0);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two exchanges in quick succession: the second must not cut the first one's flight short.
TEST_F(PlayerInteractionTest, ExchangesStartedWhileAnotherFliesAllLand) {
    StartPlaying(kFirstLevel);
    const int moves = Moves();
    Lift(Base(0, 0, 0));
    Lift(Base(0, 1, 0));  // red and green change places
    Lift(Base(1, 0, 0));
    Lift(Base(1, 1, 1));  // blue and green change places
    EXPECT_EQ(Moves(), moves - 2);
    RunSeconds(3);
    for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        SCOPED_TRACE("group " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_FALSE(Group(x, y)->IsChanging);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(Base(x, y, i)->CheckIsLocked());
            EXPECT_EQ(BatteryOf(Base(x, y, i))->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
        }
    }
    EXPECT_EQ(BatteryOf(Base(0, 0, 0))->NowColorIndex, kColorIndexGreen);
    EXPECT_EQ(BatteryOf(Base(1, 1, 1))->NowColorIndex, kColorIndexBlue);
}

// ---- Taps where the batteries are drawn ---------------------------------------------------------

// The player aims at the battery they see: the middle of its drawn body, wherever the tilted
// camera puts it on the screen.
class TapAtDrawnBatteryTest : public InteractionFixture, public ::testing::WithParamInterface<int> {
  protected:
    eng::Vec2 DrawnCentre(BatteryController* battery) {
        eng::Vec3 vp = eng::WorldToViewportPoint(*MainCamera(), battery->gameObject()->position());
        return engine().canvasScaler().CanvasToScreen(
            {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y});
    }
    std::string NameOf(BatteryBaseController* base) {
        if (!base) return "nothing";
        for (auto& g : ls_->NowTotalLevelGroupList)
            for (size_t i = 0; i < g->batteryBaseControllersList.size(); ++i)
                if (g->batteryBaseControllersList[i].Get() == base)
                    return std::to_string(g->PositionX) + "," + std::to_string(g->PositionY) + "#" +
                           std::to_string(i);
        return "?";
    }
};

TEST_P(TapAtDrawnBatteryTest, ATapOnTheMiddleOfEachBatteryChoosesItsBase) {
    StartPlaying(GetParam());
    RunSeconds(2.5);  // the first covers have shut
    int tried = 0;
    for (auto& g : ls_->NowTotalLevelGroupList)
        for (auto& b : g->batteryBaseControllersList) {
            BatteryBaseController* base = b.Get();
            BatteryController* battery = BatteryOf(base);
            if (!battery) continue;
            ++tried;
            // A press and a release that reach the game in the same frame, as a quick click does.
            Tap(DrawnCentre(battery));
            Frames(2);
            BatteryBaseController* expected = base->CheckIsLocked() ? nullptr : base;
            EXPECT_EQ(NameOf(ps_->NowChooseBatteryBase.Get()), NameOf(expected)) << "tapped " << NameOf(base);
            Tap(Sky());  // lifted over nothing: put back for free
            Frames(2);
            ASSERT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
        }
    EXPECT_GT(tried, 7);
}

INSTANTIATE_TEST_SUITE_P(Levels, TapAtDrawnBatteryTest, ::testing::Values(kFirstLevel, kCoverLevel, 13),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A click's press and release reach the game in the same frame (a quick click, or a slow frame
// rate), or in two frames with no physics step between them (a fast one): either way the finger
// lands on the base under it.
struct ClickCase {
    const char* name;
    int framesPerSecond;
    int heldFrames;  // frames between press and release; 0: both in the same frame
};
void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class QuickClickTest : public InteractionFixture, public ::testing::WithParamInterface<ClickCase> {
  protected:
    void Click(eng::Vec2 at, const ClickCase& c) {
        const double dt = 1.0 / c.framesPerSecond;
        engine().input().QueuePointerDown(at);
        if (c.heldFrames > 0) {
            Frames(c.heldFrames, dt);
            engine().input().QueuePointerUp(at);
        } else {
            engine().input().QueuePointerUp(at);
        }
        // A tenth of a second later the choice has long been made.
        Frames(std::max(1, c.framesPerSecond / 10), dt);
    }
};

TEST_P(QuickClickTest, ChoosesTheBaseUnderTheFingerAndPutsItBackOverNothing) {
    const ClickCase& c = GetParam();
    StartPlaying(kFirstLevel);
    const int moves = Moves();
    for (BatteryBaseController* base : {Base(0, 0, 1), Base(1, 1, 0)}) {
        SCOPED_TRACE(base->name());
        Click(ScreenPointOf(base), c);
        EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), base);
        EXPECT_FALSE(ps_->PlayerMouseObj->activeSelf());  // the finger is up
        Click(Sky(), c);
        EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
        RunSeconds(1.2);
    }
    // Two quick clicks on two bases are one exchange.
    BatteryBaseController* a = Base(0, 0, 0);
    BatteryBaseController* b = Base(0, 1, 0);
    BatteryController* red = BatteryOf(a);
    Click(ScreenPointOf(a), c);
    Click(ScreenPointOf(b), c);
    EXPECT_EQ(BatteryOf(b), red);
    EXPECT_EQ(Moves(), moves - 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, QuickClickTest,
                         ::testing::Values(ClickCase{"SameFrameAt60", 60, 0},
                                           ClickCase{"SameFrameAt15", 15, 0},
                                           ClickCase{"SameFrameAt144", 144, 0},
                                           // At 240 frames a second most frames run no physics step.
                                           ClickCase{"NextFrameAt240", 240, 1}, ClickCase{"HeldAt60", 60, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger slid from one base to another and lifted there. The game places the pointer in its
// fixed steps, and at 60 frames a second one frame in six runs none: when the last move comes in
// such a frame, the release must still act where the finger lifted, not where the pointer was
// placed the step before.
struct SlideCase {
    const char* name;
    bool lastMoveStepped;  // whether the frame of the last move runs a physics step
    bool withChosen;       // a base is chosen before the slide, so the release is an exchange
};
void PrintTo(const SlideCase& c, std::ostream* os) {
    *os << c.name;
}

class SlideReleaseTest : public InteractionFixture, public ::testing::WithParamInterface<SlideCase> {
  protected:
    // Whether the next frame of 1/60 s runs a physics step.
    bool NextFrameSteps() {
        const eng::Time& t = engine().time();
        return t.time - t.fixedTime + 1.0 / 60 + 1e-9 >= eng::Time::kFixedDeltaTime;
    }
};

TEST_P(SlideReleaseTest, TheReleaseActsOnTheBaseWhereTheFingerLifts) {
    const SlideCase& c = GetParam();
    StartPlaying(kFirstLevel);
    const int moves = Moves();
    BatteryBaseController* from = Base(0, 0, 0);
    BatteryBaseController* to = Base(1, 1, 0);
    BatteryBaseController* chosen = Base(0, 1, 1);
    BatteryController* fromBattery = BatteryOf(from);
    BatteryController* chosenBattery = BatteryOf(chosen);
    if (c.withChosen) {
        Tap(ScreenPointOf(chosen));
        Frames(2);
        ASSERT_EQ(ps_->NowChooseBatteryBase.Get(), chosen);
    }

    engine().input().QueuePointerDown(ScreenPointOf(from));
    Frames(6);
    ASSERT_EQ(ps_->NowClickedBatteryBase.Get(), from);
    while (NextFrameSteps() != c.lastMoveStepped) Frames(1);
    const double stepsBefore = engine().time().fixedTime;
    engine().input().QueuePointerMove(ScreenPointOf(to));
    Frames(1);
    ASSERT_EQ(engine().time().fixedTime != stepsBefore, c.lastMoveStepped);
    engine().input().QueuePointerUp(ScreenPointOf(to));
    Frames(3);

    EXPECT_FALSE(ps_->PlayerMouseObj->activeSelf());
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(Moves(), moves - 1);
    if (c.withChosen) {
        // With a battery already up, the press on another is the exchange's second touch.
        EXPECT_EQ(BatteryOf(from), fromBattery) << "the base the finger slid off is left alone";
        EXPECT_EQ(BatteryOf(to), chosenBattery);
    } else {
        // A press on a free battery slid to another base and lifted there is a drag.
        EXPECT_EQ(BatteryOf(to), fromBattery);
        EXPECT_EQ(BatteryOf(chosen), chosenBattery);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SlideReleaseTest,
                         ::testing::Values(SlideCase{"DragAfterAStep", true, false},
                                           SlideCase{"DragAfterAFrameWithoutSteps", false, false},
                                           SlideCase{"ExchangeAfterAStep", true, true},
                                           SlideCase{"ExchangeAfterAFrameWithoutSteps", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger that rests on a base without its contact beginning there is over that base all the
// same: lifted, it chooses it.
struct RestingCase {
    const char* name;
    // 0 or 1: slid from the seam of (0,0)'s two bases onto that one; -1: held on (0,0)'s second
    // base from just after an exchange has made its group busy until the group is free.
    int slideOnto;
    // With -1: lifted in the very frame after the group comes free, before a physics step has
    // felt the finger there again.
    bool liftAtOnce = false;
};
void PrintTo(const RestingCase& c, std::ostream* os) {
    *os << c.name;
}

class RestingFingerTest : public InteractionFixture, public ::testing::WithParamInterface<RestingCase> {};

TEST_P(RestingFingerTest, LiftedChoosesTheBaseItRestsOn) {
    const RestingCase& c = GetParam();
    StartPlaying(kFirstLevel);
    BatteryBaseController* target = nullptr;
    if (c.slideOnto >= 0) {
        // The pointer lands on the touch plane, where the bases' triggers meet halfway between them.
        const eng::Vec3 seam =
            (Base(0, 0, 0)->gameObject()->position() + Base(0, 0, 1)->gameObject()->position()) * 0.5f;
        const eng::Vec3 vp = eng::WorldToViewportPoint(*MainCamera(), seam);
        engine().input().QueuePointerDown(engine().canvasScaler().CanvasToScreen(
            {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y}));
        Frames(6);
        ASSERT_NE(ps_->NowClickedBatteryBase.Get(), nullptr);
        target = Base(0, 0, c.slideOnto);
        // Just off the seam, clear of the other base, and too short a way to be a drag.
        const eng::Vec3 toward = target->gameObject()->position() - seam;
        const eng::Vec3 off = seam + toward * (0.6f / eng::Length(toward));
        const eng::Vec3 offVp = eng::WorldToViewportPoint(*MainCamera(), off);
        const eng::Vec2 offScreen = engine().canvasScaler().CanvasToScreen(
            {offVp.x * eng::Canvas::kReferenceResolution.x, offVp.y * eng::Canvas::kReferenceResolution.y});
        engine().input().QueuePointerMove(offScreen);
        Frames(6);
    } else {
        Lift(Base(0, 0, 0));
        Lift(Base(0, 1, 0));  // red and green change places: neither group is fitted
        target = Base(0, 0, 1);
        ASSERT_TRUE(target->CheckIsLocked());
        engine().input().QueuePointerDown(ScreenPointOf(target));
        Frames(6);
        EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), nullptr) << "busy: not yet reported";
        if (c.liftAtOnce) {
            ASSERT_GT(SecondsUntil(engine().time().time, [&] { return !target->CheckIsLocked(); }), 0);
        } else {
            RunSeconds(2.5);
            ASSERT_FALSE(target->CheckIsLocked());
        }
    }
    if (!c.liftAtOnce) {
        EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), target);
        EXPECT_EQ(RingOf(target), BatteryBaseController::kRingHover);
    }
    engine().input().QueuePointerUp(engine().input().pointerPosition());
    Frames(3);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), target);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestingFingerTest,
                         ::testing::Values(RestingCase{"SlidFromTheSeamOntoTheFirstBase", 0},
                                           RestingCase{"SlidFromTheSeamOntoTheSecondBase", 1},
                                           RestingCase{"HeldUntilItsGroupIsFree", -1},
                                           RestingCase{"LiftedTheFrameItsGroupComesFree", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerInteractionTest, AQuickClickBeforeTheGameStartsOnlyStartsIt) {
    ls_->SetNowLevel(kFirstLevel);
    RunSeconds(1.2);
    ASSERT_TRUE(gs_->isGameReady && !gs_->isGameStart);
    BatteryBaseController* base = Base(0, 0, 0);
    Tap(ScreenPointOf(base));
    Frames(3);
    EXPECT_TRUE(gs_->isGameStart);
    EXPECT_FALSE(ps_->PlayerMouseObj->activeSelf());
    RunSeconds(4.5);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(BatteryOf(base)->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
}

// ---- Exchanges, case by case ---------------------------------------------------------------------

struct BaseAt {
    int x, y, i;
};
struct ExchangeCase {
    const char* name;
    BaseAt first, second;
};
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerExchangeTest : public InteractionFixture, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(PlayerExchangeTest, SwapsTheBatteriesForOneMoveAndKeepsBothGroupsBusyUntilTheSnapIn) {
    const ExchangeCase& c = GetParam();
    StartPlaying(kFirstLevel);
    BatteryBaseController* last = Base(c.first.x, c.first.y, c.first.i);
    BatteryBaseController* now = Base(c.second.x, c.second.y, c.second.i);
    BatteryController* a = BatteryOf(last);
    BatteryController* b = BatteryOf(now);
    ASSERT_TRUE(a && b);
    const int moves = Moves();

    Lift(last);
    Lift(now);
    const double t0 = engine().time().time;
    EXPECT_EQ(Moves(), moves - 1);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), nullptr);
    // Linked both ways at once, before anything moves.
    EXPECT_EQ(BatteryOf(now), a);
    EXPECT_EQ(BatteryOf(last), b);
    EXPECT_EQ(a->NowConnectedBatteryBaseController.Get(), now);
    EXPECT_EQ(b->NowConnectedBatteryBaseController.Get(), last);
    EXPECT_EQ(a->gameObject()->parent(), now->gameObject());
    EXPECT_EQ(b->gameObject()->parent(), last->gameObject());

    // Both rings stay full through the flight, though the finger has lifted and the pointer gone.
    RunSeconds(0.2);
    for (BatteryBaseController* base : {last, now})
        EXPECT_EQ(base->ChoiceRingSprite->color.a, 1) << base->name();
    // Each battery flies over the base that now holds it.
    RunSeconds(0.25);
    const eng::Vec3 over{3, 10, 0};
    EXPECT_LT(eng::Length(a->gameObject()->position() - (now->gameObject()->position() + over)), 0.05f);
    EXPECT_LT(eng::Length(b->gameObject()->position() - (last->gameObject()->position() + over)), 0.05f);

    // Every base of both groups stays locked: 0.4 s of flight, 1 s of carry-in, 0.95 s of snap-in.
    auto anyLocked = [&] {
        for (BatteryBaseController* base : {last, now})
            for (auto& other : base->NowConnectedBatteryGroupController->batteryBaseControllersList)
                if (other->CheckIsLocked()) return true;
        return false;
    };
    EXPECT_TRUE(anyLocked());
    EXPECT_NEAR(SecondsUntil(t0, [&] { return !anyLocked(); }), 2.35, 0.05);
    EXPECT_EQ(a->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
    EXPECT_EQ(b->gameObject()->localPosition(), eng::Vec3(0, 0, 0));
    EXPECT_EQ(Moves(), moves - 1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PlayerExchangeTest,
                         ::testing::Values(ExchangeCase{"WithinOneGroup", {0, 0, 0}, {0, 0, 1}},
                                           ExchangeCase{"BetweenTwoGroups", {0, 0, 0}, {0, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The last move ------------------------------------------------------------------------------

struct LastMoveCase {
    const char* name;
    BaseAt first, second;
    int movesLeft;
    int baseGoal;  // fitted groups still needed
    bool ends;
    bool wins;
};
void PrintTo(const LastMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerLastMoveTest : public InteractionFixture, public ::testing::WithParamInterface<LastMoveCase> {};

TEST_P(PlayerLastMoveTest, AnExchangeOnTheLastMoveWinsOnlyWhenItMeetsTheLastGoal) {
    const LastMoveCase& c = GetParam();
    StartPlaying(kFirstLevel);
    ls_->NowLevelContentRef().goalsList =
        std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_BASE, c.baseGoal}});
    ls_->SetNowMoveSteps(c.movesLeft);
    const int level = ls_->GetNowLevel();

    Lift(Base(c.first.x, c.first.y, c.first.i));
    Lift(Base(c.second.x, c.second.y, c.second.i));
    EXPECT_EQ(Moves(), c.movesLeft - 1);
    EXPECT_EQ(gs_->GetGUIHandler()->GamingNowMoveStepsText->text, std::to_string(c.movesLeft - 1));
    EXPECT_EQ(gs_->isGameEnd, c.ends);
    RunSeconds(7.5);  // past the end of a win's and a loss's end animation
    if (!c.ends) {
        EXPECT_FALSE(gs_->isGameEnd);
        return;
    }
    EXPECT_EQ(gs_->isGameEndFailed, !c.wins);
    EXPECT_EQ(ls_->GetNowLevel(), c.wins ? level + 1 : level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerLastMoveTest,
    ::testing::Values(
        // Red and blue change places between (0,0) and (1,0): both groups become one colour.
        LastMoveCase{"FitMeetingTheLastGoalWins", {0, 0, 0}, {1, 0, 0}, 1, 1, true, true},
        // Only one of the two groups becomes one colour (blue): the first base's, then the second's.
        LastMoveCase{"FitInTheFirstBasesGroupWins", {0, 0, 0}, {0, 1, 1}, 1, 1, true, true},
        LastMoveCase{"FitInTheSecondBasesGroupWins", {0, 1, 1}, {0, 0, 0}, 1, 1, true, true},
        LastMoveCase{"FitLeavingAGoalOpenLoses", {0, 0, 0}, {1, 0, 0}, 1, 5, true, false},
        LastMoveCase{"NoFitLoses", {0, 0, 0}, {0, 0, 1}, 1, 1, true, false},
        LastMoveCase{"NoFitWithMovesToSpareGoesOn", {0, 0, 0}, {0, 0, 1}, 2, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The fever skill ----------------------------------------------------------------------------

TEST_F(PlayerInteractionTest, FeverSkillStartsOnceEndsTheFeverAndShakesTheCameraBackToRest) {
    StartPlaying(kFirstLevel);
    gs_->SetNowFeverTimeNeededCount(gs_->MaxFeverTimeNeededCount);
    gm_->DoFeverTimeEnable();
    GUIHandler* gui = gs_->GetGUIHandler();
    ASSERT_TRUE(gui->GamingFeverTimeButtonObj->activeSelf());
    eng::GameObject* vcam = gs_->GetCameraHandler()->GetVCamList().front()->gameObject();
    const eng::Quat rest = vcam->localRotation();

    engine().input().QueueButtonPress(gui->GamingFeverTimeButtonObj->name());
    Frames(1);
    const double t0 = engine().time().time;
    EXPECT_TRUE(gs_->isFeverSkilling);
    EXPECT_FALSE(gui->GamingFeverTimeButtonObj->activeSelf());
    EXPECT_FALSE(gui->GamingFeverTimeButton->interactable);
    EXPECT_EQ(gui->GamingFeverTimeImage->fillAmount, 0);
    RunSeconds(0.5);
    pm_->DoFeverSkill();  // pressed again while it runs: nothing new starts

    EXPECT_NEAR(SecondsUntil(t0, [&] { return !gs_->isFeverSkilling; }), 1.0, 0.05);
    EXPECT_FALSE(gs_->isFeverActive);
    EXPECT_EQ(gs_->GetNowFeverTimeNeededCount(), 0);
    EXPECT_TRUE(ps_->PlayerFeverSkillParticle->isEmitting() || ps_->PlayerFeverSkillParticle->isPlaying());

    // The shake rolls the view for a quarter of a second, then puts it back exactly; a second
    // skill would shake it again half a second later.
    bool shook = false;
    for (int i = 0; i < 18; ++i) {
        shook = shook || !(vcam->localRotation() == rest);
        Frames(1);
    }
    EXPECT_TRUE(shook);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(vcam->localRotation(), rest) << "frame " << i;
        Frames(1);
    }
    EXPECT_FALSE(pm_->IsRoutineRunning(PlayerManager::kFeverSkillRoutine));
    EXPECT_FALSE(gs_->isFeverSkilling);
}

// After a lost level the tap that tries it again replays the start animation with the game already
// started: the pointer is not placed meanwhile, so a lift then chooses nothing, as before the first
// start, and the first lift after it chooses as ever.
TEST_F(PlayerInteractionTest, ALiftDuringARetrysStartAnimationChoosesNothing) {
    StartPlaying(kFirstLevel);
    ls_->NowMoveSteps = 1;
    Lift(Base(0, 0, 0));
    Lift(Base(0, 1, 0));  // red and green change places: no goal met, and no move left
    ASSERT_GT(SecondsUntil(
                  engine().time().time, [&] { return gs_->isGameEnd; }, 6),
              -1);
    ASSERT_GT(SecondsUntil(
                  engine().time().time, [&] { return gs_->GetGUIHandler() && gs_->isGameEndFailed; }, 6),
              -1);
    // Tap until the retry begins (the result screen takes taps once it is up).
    ASSERT_GT(SecondsUntil(
                  engine().time().time,
                  [&] {
                      Tap(Sky());
                      return gs_->isGameStart && gs_->isGameStartBlocked && !gs_->isGameEnd;
                  },
                  10),
              -1);
    BatteryBaseController* base = Base(0, 0, 0);
    ASSERT_NE(base, nullptr);
    // Once its batteries have landed, a base takes touches while the animation still runs.
    ASSERT_GT(SecondsUntil(engine().time().time, [&] { return base->BatteryBaseCollider->enabled(); }), -1);
    ASSERT_TRUE(gs_->isGameStartBlocked);
    ASSERT_FALSE(base->CheckIsLocked());
    Lift(base);
    Frames(3);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    ASSERT_GT(SecondsUntil(
                  engine().time().time, [&] { return !gs_->isGameStartBlocked; }, 8),
              -1);
    RunSeconds(1);
    Lift(Base(0, 0, 0));
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), Base(0, 0, 0));
}

// A press on a free battery, moved away and lifted: over another base the two batteries change
// places for one move; over its own base or over nothing it goes back, for free. The battery
// follows the finger meanwhile, at any frame rate, and a whole drag between two frames counts too.
enum class DragEnd { OtherBase, OwnBase, Nothing };
struct DragCase {
    const char* name;
    int framesPerSecond;
    DragEnd end;
    bool betweenTwoFrames;  // press, move and release all before the next frame
};
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class DragTest : public InteractionFixture, public ::testing::WithParamInterface<DragCase> {
  protected:
    eng::Vec2 CanvasPointOf(eng::Vec3 world) {
        const eng::Vec3 vp = eng::WorldToViewportPoint(*MainCamera(), world);
        return {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y};
    }
};

TEST_P(DragTest, ExchangesForOneMoveOverAnotherBaseAndPutsBackOtherwise) {
    const DragCase& c = GetParam();
    const double dt = 1.0 / c.framesPerSecond;
    StartPlaying(kFirstLevel);
    const int moves = Moves();
    // Red onto red: an exchange that fits no group, so both bases come free again.
    BatteryBaseController* from = Base(0, 0, 0);
    BatteryBaseController* to = Base(1, 1, 0);
    BatteryController* fromBattery = BatteryOf(from);
    BatteryController* toBattery = BatteryOf(to);
    const eng::Vec2 end = c.end == DragEnd::OtherBase ? ScreenPointOf(to)
                          : c.end == DragEnd::OwnBase ? ScreenPointOf(from)
                                                      : Sky();
    auto& input = engine().input();
    input.QueuePointerDown(ScreenPointOf(from));
    if (c.betweenTwoFrames) {
        input.QueuePointerMove(ScreenPointOf(to));
        input.QueuePointerMove(end);
    } else {
        Frames(2, dt);
        EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr) << "not a drag before the finger moves";
        // Halfway between the two bases the battery is under the finger, lifted and chosen.
        const eng::Vec3 mid = (from->gameObject()->position() + to->gameObject()->position()) * 0.5f;
        const eng::Vec2 midCanvas = CanvasPointOf(mid);
        input.QueuePointerMove(engine().canvasScaler().CanvasToScreen(midCanvas));
        Frames(3, dt);
        EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), from);
        EXPECT_EQ(pm_->DraggedBase(), from);
        const eng::Vec2 drawn = CanvasPointOf(fromBattery->gameObject()->position());
        EXPECT_NEAR(drawn.x, midCanvas.x, 2);
        EXPECT_NEAR(drawn.y, midCanvas.y, 2);
        EXPECT_GT(fromBattery->gameObject()->position().y, from->gameObject()->position().y + 1);
        input.QueuePointerMove(end);
        Frames(2, dt);
    }
    input.QueuePointerUp(end);
    Frames(std::max(2, c.framesPerSecond / 10), dt);

    EXPECT_FALSE(ps_->PlayerMouseObj->activeSelf());
    EXPECT_EQ(pm_->DraggedBase(), nullptr);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
    EXPECT_EQ(ps_->NowClickedBatteryBase.Get(), nullptr);
    if (c.end == DragEnd::OtherBase) {
        EXPECT_EQ(Moves(), moves - 1);
        EXPECT_EQ(BatteryOf(to), fromBattery);
        EXPECT_EQ(BatteryOf(from), toBattery);
    } else {
        EXPECT_EQ(Moves(), moves);
        EXPECT_EQ(BatteryOf(from), fromBattery);
        EXPECT_EQ(BatteryOf(to), toBattery);
    }
    RunSeconds(2.5);
    for (BatteryBaseController* base : {from, to}) {
        EXPECT_FALSE(base->CheckIsLocked()) << base->name();
        EXPECT_EQ(BatteryOf(base)->gameObject()->localPosition(), eng::Vec3(0, 0, 0)) << base->name();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, DragTest,
    ::testing::Values(DragCase{"OntoAnotherBaseAt60", 60, DragEnd::OtherBase, false},
                      DragCase{"OntoAnotherBaseAt15", 15, DragEnd::OtherBase, false},
                      DragCase{"OntoAnotherBaseAt240", 240, DragEnd::OtherBase, false},
                      DragCase{"OntoAnotherBaseBetweenTwoFrames", 60, DragEnd::OtherBase, true},
                      DragCase{"BackOntoItsOwnBase", 60, DragEnd::OwnBase, false},
                      DragCase{"BackOntoItsOwnBaseBetweenTwoFrames", 60, DragEnd::OwnBase, true},
                      DragCase{"OntoNothing", 60, DragEnd::Nothing, false},
                      DragCase{"OntoNothingAt240", 240, DragEnd::Nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A tap on a base that is busy is never lost: it waits for the base and is then acted on, or,
// when the base will not come free (its group has been fitted) or another touch comes first, the
// base wobbles as a locked one does.
enum class BusyTap { ActedOnWhenFree, ExchangedWhenFree, FittedGroupWobbles, OvertakenByAnotherTap };
struct BusyTapCase {
    const char* name;
    BusyTap kind;
};
void PrintTo(const BusyTapCase& c, std::ostream* os) {
    *os << c.name;
}

class BusyTapTest : public InteractionFixture, public ::testing::WithParamInterface<BusyTapCase> {
  protected:
    // The furthest the base strays along its local x from where it is now, over `seconds`.
    float Wobble(BatteryBaseController* base, double seconds) {
        const float home = base->gameObject()->localPosition().x;
        float most = 0;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frames(1);
            most = std::max(most, std::abs(base->gameObject()->localPosition().x - home));
        }
        return most;
    }
};

TEST_P(BusyTapTest, IsActedOnOnceTheBaseIsFreeOrAnsweredWithAWobble) {
    const BusyTapCase& c = GetParam();
    StartPlaying(kFirstLevel);
    if (c.kind == BusyTap::FittedGroupWobbles) {
        // Blue for red: (0,0) and (1,0) both become one colour and are fitted.
        Lift(Base(0, 0, 1));
        Lift(Base(1, 0, 1));
        ASSERT_TRUE(Group(0, 0)->IsFitted);
    } else {
        Lift(Base(0, 0, 0));
        Lift(Base(0, 1, 0));  // red and green change places: neither group is fitted
    }
    BatteryBaseController* busy = Base(0, 0, 1);
    ASSERT_TRUE(busy->IsBusy());
    BatteryBaseController* chosen = nullptr;
    if (c.kind == BusyTap::ExchangedWhenFree) {
        chosen = Base(1, 0, 0);
        Lift(chosen);
        ASSERT_EQ(ps_->NowChooseBatteryBase.Get(), chosen);
    }
    const int moves = Moves();
    BatteryController* busyBattery = BatteryOf(busy);
    BatteryController* chosenBattery = chosen ? BatteryOf(chosen) : nullptr;

    const double tappedAt = engine().time().time;
    Tap(ScreenPointOf(busy));
    Frames(2);
    EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), chosen) << "nothing happens while the base is busy";
    EXPECT_EQ(Moves(), moves);
    // A script sees the kept tap in the state dump: the base it waits for, since when, how long.
    auto waitingTap = [&] { return scene::BuildStateDump(game_)["board"]["waitingTap"]; };
    switch (c.kind) {
        case BusyTap::ActedOnWhenFree:
        case BusyTap::ExchangedWhenFree: {
            EXPECT_EQ(pm_->WaitingTapBase(), busy);
            const auto kept = waitingTap();
            ASSERT_TRUE(kept.is_object()) << kept.dump();
            EXPECT_EQ(kept["base"], "0,0#1");
            EXPECT_GE(kept["since"].get<double>(), tappedAt);
            EXPECT_LE(kept["since"].get<double>(), engine().time().time);
            EXPECT_NEAR(kept["waited"].get<double>(), engine().time().time - kept["since"].get<double>(),
                        1e-6);
            EXPECT_LT(Wobble(busy, 0.3), 1e-4f) << "a tap that waits is no refusal";
            EXPECT_EQ(waitingTap()["since"], kept["since"]) << "the tap is kept from the moment it came";
            EXPECT_GT(waitingTap()["waited"].get<double>(), kept["waited"].get<double>() + 0.25);
            ASSERT_GT(SecondsUntil(engine().time().time, [&] { return !busy->CheckIsLocked(); }), 0);
            Frames(1);
            EXPECT_EQ(pm_->WaitingTapBase(), nullptr);
            EXPECT_TRUE(waitingTap().is_null());
            if (c.kind == BusyTap::ActedOnWhenFree) {
                EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), busy);
                EXPECT_EQ(Moves(), moves);
            } else {
                EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), nullptr);
                EXPECT_EQ(Moves(), moves - 1);
                EXPECT_EQ(BatteryOf(busy), chosenBattery);
                EXPECT_EQ(BatteryOf(chosen), busyBattery);
            }
            break;
        }
        case BusyTap::FittedGroupWobbles:
            EXPECT_EQ(pm_->WaitingTapBase(), nullptr);
            EXPECT_TRUE(waitingTap().is_null());
            EXPECT_GT(Wobble(busy, 0.3), 0.2f);
            break;
        case BusyTap::OvertakenByAnotherTap: {
            ASSERT_EQ(pm_->WaitingTapBase(), busy);
            BatteryBaseController* other = Base(1, 1, 0);
            Tap(ScreenPointOf(other));
            EXPECT_GT(Wobble(busy, 0.3), 0.2f);
            EXPECT_EQ(pm_->WaitingTapBase(), nullptr);
            EXPECT_TRUE(waitingTap().is_null());
            EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), other);
            RunSeconds(2.5);
            ASSERT_FALSE(busy->CheckIsLocked());
            EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), other) << "the overtaken tap is gone";
            EXPECT_EQ(Moves(), moves);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyTapTest,
    ::testing::Values(BusyTapCase{"ChoosesOnceFree", BusyTap::ActedOnWhenFree},
                      BusyTapCase{"ExchangesOnceFree", BusyTap::ExchangedWhenFree},
                      BusyTapCase{"WobblesWhenItsGroupIsFitted", BusyTap::FittedGroupWobbles},
                      BusyTapCase{"WobblesWhenAnotherTapComesFirst", BusyTap::OvertakenByAnotherTap}),
    [](const auto& info) { return std::string(info.param.name); });

// A tap between two batteries of a group, nearer one of them, where the pointer touches both:
// the nearer one takes it, whichever contact began last.
class SeamTapTest : public InteractionFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SeamTapTest, GoesToTheNearerBase) {
    StartPlaying(kFirstLevel);
    BatteryBaseController* near = Base(0, 0, GetParam());
    BatteryBaseController* far = Base(0, 0, 1 - GetParam());
    const eng::Vec3 seam = (near->gameObject()->position() + far->gameObject()->position()) * 0.5f;
    const eng::Vec3 toward = near->gameObject()->position() - seam;
    // A fifth of the pointer's radius off the seam: it still touches both bases' triggers.
    const eng::Vec3 at = seam + toward * (0.06f / eng::Length(toward));
    const eng::Vec3 vp = eng::WorldToViewportPoint(*MainCamera(), at);
    const eng::Vec2 screen = engine().canvasScaler().CanvasToScreen(
        {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y});
    for (int heldFrames : {0, 4}) {
        SCOPED_TRACE(heldFrames);
        engine().input().QueuePointerDown(screen);
        if (heldFrames) Frames(heldFrames);
        engine().input().QueuePointerUp(screen);
        Frames(3);
        EXPECT_EQ(ps_->NowChooseBatteryBase.Get(), near);
        Tap(Sky());
        RunSeconds(1.2);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, SeamTapTest, ::testing::Values(0, 1));

}  // namespace
