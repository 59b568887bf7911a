/*
 * Checks a headless game from start-up to its first input, then the singleton lookup, the update
 * loop and the shell events on a nearly empty scene. StartupTest builds the whole scene, steps it
 * frame by frame and compares log lines, flags and stored values. The tests after it create just
 * the objects they need and call the handlers directly. Events and the GameHandler lookup are
 * static, so the tests depend on starting without leftovers: a subscription surviving from an
 * earlier test would upset the exact counts and call lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"
#include "puzzle/TargetManager.h"
#include "puzzle/TargetSaver.h"
#include "scene/StartupScene.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "shell/UpdateHandler.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

class StartupTest : public test::EngineTest {
  protected:
    // Building alone is not enough: RunStarts carries out the start-up that the tests observe.
    // Call this before saver(), which dereferences game_ without a check.
    GameHandler* Boot(bool testMode = true) {
        game_ = scene::BuildStartupScene(engine(), {testMode});
        engine().RunStarts();
        return game_;
    }
    // Keeps the lines that begin with the 14-character prefix and strips it, so "System info :
    // Init TechHandler done" becomes "Init TechHandler done". Other log lines are dropped, so an
    // empty trace does not mean an empty log.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (auto& e : log_.Entries())
            if (e.message.rfind("System info : ", 0) == 0) out.push_back(e.message.substr(14));
        return out;
    }
    GameSaver& saver() { return *game_->GetGameSaver(); }

    eng::LogRecorder log_;
    GameHandler* game_ = nullptr;
};

TEST_F(StartupTest, TraceFollowsTheStartUpOrder) {
    Boot();
    // Compared as a whole, so an added, missing or moved line fails the test. A change to the
    // start-up order has to be repeated here, including the GameHandler line that is expected
    // twice.
    std::vector<std::string> expected = {
        // The plug-ins write no line of their own; the host does.
        "Init TechHandler done",   "Init GameManager done",   "Init BackdoorHandler done",
        "Init EventHandler done",  "Init UpdateHandler done", "Init GUIHandler done",
        "Init CameraHandler done", "Init ThemeHandler done",  "Init LevelManager done",
        "Init LevelSaver done",    "Init TargetManager done", "Init TargetSaver done",
        "Init PlayerManager done", "Init PlayerSaver done",   "GameManager reset the game",
        "Init GameSaver done",     "Voltaro Headless",        "Init GameHandler done",
        "Init GameHandler done",
    };
    EXPECT_EQ(Trace(), expected);

    RunSeconds(0.5);
    // Stops the test here when nothing was traced, because back() on an empty vector is undefined.
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ(Trace().back(), "GameManager ready the game");
}

TEST_F(StartupTest, DebugPagesInOrderAndGeoipAbsent) {
    Boot();
    BackdoorHandler* menu = saver().GetBackdoorHandler();
    std::vector<std::string> titles;
    for (auto& h : menu->pageObjsList) titles.push_back(h->GetComponent<BackdoorPageController>()->Title);
    EXPECT_EQ(titles, (std::vector<std::string>{"[ Game Handler ]", "[ Datastore ]", "[ Stats ]",
                                                "[ NativeHelper ]"}));
    // The host made four plug-ins and initialised three.
    EXPECT_EQ(game_->TechHandler->Plugins().size(), 4u);
    // The geoip object does exist under the host; what it lacks is a page in the menu, as the four
    // titles above show.
    EXPECT_EQ(scene().Find("~GeoipHandler")->parent(), game_->TechHandler->gameObject());
}

TEST_F(StartupTest, ReadyFlagsAndTimeline) {
    Boot();
    GameSaver& s = saver();
    // Straight after start-up: ready, opening.
    EXPECT_TRUE(s.isGameReady && s.isGameReadyAnimating && s.isGameReadyBlocked && s.isGameStartBlocked);
    EXPECT_FALSE(s.isGameStart || s.isGameEnd);
    // A frame lasts 1/60 s, so 29 frames reach about 0.483 s and the thirtieth reaches 0.5 s.
    // Stopping one frame short pins the end of the opening to that exact frame.
    Frames(29);
    EXPECT_TRUE(s.isGameReadyBlocked);
    Frames(1);  // 0.5 s
    EXPECT_FALSE(s.isGameReadyBlocked);
    EXPECT_FALSE(s.isGameReadyAnimating);
    // The end of the opening lifts only the ready block; the start block stays on.
    EXPECT_TRUE(s.isGameReady && s.isGameStartBlocked);
}

TEST_F(StartupTest, FourLightPulsesAndDataPatching) {
    Boot();
    auto& haptics = static_cast<eng::RecordingHaptics&>(engine().haptics());
    // Compares the complete recording, so a fifth pulse or one of another type fails as well.
    EXPECT_EQ(haptics.played, std::vector<eng::HapticType>(4, eng::HapticType::LightImpact));
    // A fresh record has version 0, so 1 shows that the patching ran during start-up.
    EXPECT_EQ(TechHandler::DatastoreHandler()->GameDatabase().gameDBDataVersionNum, 1);
}

TEST_F(StartupTest, TestModeOffKeepsTheTraceSilent) {
    Boot(false);
    RunSeconds(1);
    GameManager* gm = saver().GetGameManager();
    // Reset and ready are raised again by hand, so the silence is checked outside the start-up
    // sequence too.
    gm->DoResetGame();
    gm->DoReadyGame();
    RunSeconds(1);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(StartupTest, PressAndReleaseOnThePlaySurfaceDriveTheDragFlag) {
    Boot();
    RunSeconds(0.5);
    // Drops the start-up lines, so that the exact comparison at the end sees only what the press
    // and release wrote.
    log_.Clear();
    engine().input().QueuePointerDown({300, 300});
    Frames(1);
    EXPECT_TRUE(saver().isDrag);
    engine().input().QueuePointerUp({300, 300});
    Frames(1);
    EXPECT_FALSE(saver().isDrag);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"GameManager input down", "GameManager input up",
                                                 "GameManager input"}));
}

TEST_F(StartupTest, ReinitialisingDoesNotDuplicateSubscriptionsOrPages) {
    Boot();
    size_t resets = EventHandler::GameResetEvent.Count();
    size_t pages = saver().GetBackdoorHandler()->pageObjsList.size();
    // A button on a page that is not shown cannot be pressed, so the page is opened first.
    saver().GetBackdoorHandler()->DoChoosePage(0);
    engine().input().QueueButtonPress("Video Level Button");
    Frames(1);
    // Proves that the press took effect; without this, the unchanged counts below would also pass
    // if nothing had happened.
    EXPECT_EQ(TechHandler::DatastoreHandler()->GameDatabase().GamingFinalLevel, 24);
    EXPECT_EQ(EventHandler::GameResetEvent.Count(), resets);
    EXPECT_EQ(saver().GetBackdoorHandler()->pageObjsList.size(), pages);
    // The refilled game page still has its three items at the same places.
    BackdoorPageController* page = saver().GetBackdoorHandler()->FindPage("[ Game Handler ]");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ButtonObjsList.size(), 3u);
    // Items stack down in steps of 75, so the third, at index 2, sits at -150. The size assertion
    // above keeps this index in range.
    EXPECT_FLOAT_EQ(page->ButtonObjsList[2]->GetComponent<eng::RectTransform>()->anchoredPosition().y, -150);
}

TEST_F(StartupTest, GameSaverLevelOperationsAreNotImplemented) {
    Boot();
    EXPECT_THROW(saver().InitAllLevels(), std::logic_error);
    EXPECT_THROW(saver().InitThisLevel(), std::logic_error);
    EXPECT_THROW(saver().ResetAllObjs(), std::logic_error);
}

// ---------------------------------------------------------------------------------------------

using SingletonTest = test::EngineTest;

TEST_F(SingletonTest, CreatedWhenMissingNamedAfterTheType) {
    GameHandler* gh = GameHandler::Instance();
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(gh->gameObject()->name(), "~GameHandler");
    EXPECT_EQ(GameHandler::Instance(), gh);
}

TEST_F(SingletonTest, TwoInTheSceneLogTheCountAndKeepTheFirst) {
    eng::LogRecorder log;
    GameHandler* first = scene().CreateObject("A")->AddComponent<GameHandler>();
    scene().CreateObject("B")->AddComponent<GameHandler>();
    EXPECT_EQ(GameHandler::Instance(), first);
    // The recorder was running before both components were added, so this also shows that adding a
    // second one logs nothing; the error comes from the lookup.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
    EXPECT_EQ(log.Entries()[0].message.back(), '2');
}

TEST_F(SingletonTest, NothingAfterTheSingletonIsDestroyed) {
    GameHandler* gh = GameHandler::Instance();
    scene().Destroy(gh->gameObject());
    Frames(1);
    // Unlike the lookup in an untouched scene, this one returns null instead of creating a
    // replacement, so code that may run after the destruction has to check the result. That state
    // must not reach later tests in the same process: EventTest dereferences Instance() straight
    // away.
    EXPECT_EQ(GameHandler::Instance(), nullptr);
    EXPECT_EQ(scene().Find("~GameHandler"), nullptr);  // and no new one is made
}

// ---------------------------------------------------------------------------------------------

class Ticker : public BaseUpdate {
    ENGINE_COMPONENT(Ticker)
  public:
    int ticks = 0;
    // Counts the calls made by UpdateHandler, which is what the test below measures.
    void UpdateThis() override { ++ticks; }
};

using UpdateHandlerTest = test::EngineTest;

TEST_F(UpdateHandlerTest, TicksPerFixedStepOrPerFrame) {
    auto* uh = scene().CreateObject("UpdateHandler")->AddComponent<UpdateHandler>();
    auto* t = scene().CreateObject("t")->AddComponent<Ticker>();
    eng::GameObject* sleeping = scene().CreateObject("sleeping");
    auto* inactive = sleeping->AddComponent<Ticker>();
    // Switched off before Init builds its list, so this component is left out for good, even once
    // its object is active again.
    sleeping->SetActive(false);
    Frames(1);
    EXPECT_EQ(t->ticks, 0);  // nothing before Init
    uh->Init();
    sleeping->SetActive(true);  // too late: the list is fixed at Init
    // One second is 60 frames but only 50 steps of 0.02 s, so the two modes give different counts
    // and cannot be confused.
    RunSeconds(1);
    EXPECT_EQ(t->ticks, 50);  // one per 0.02 s step
    EXPECT_EQ(inactive->ticks, 0);
    EXPECT_FLOAT_EQ(uh->GetNowDeltaTime(), 0.02f);
    // The mode can be changed while running, without another Init; the reported delta time follows
    // it.
    uh->isFixedUpdate = false;
    t->ticks = 0;
    RunSeconds(1);
    EXPECT_EQ(t->ticks, 60);  // one per frame
    EXPECT_FLOAT_EQ(uh->GetNowDeltaTime(), 1.0f / 60);
}

// ---------------------------------------------------------------------------------------------

using EventTest = test::EngineTest;

TEST_F(EventTest, HandlersRunInSubscriptionOrderBeforeTheTraceLine) {
    // The trace line is written only in test mode. This lookup also creates the GameHandler,
    // before the recorder below exists, so nothing from its creation can enter the log comparison.
    GameHandler::Instance()->TestMode = true;
    eng::GameObject* sender = scene().CreateObject("Sender");
    std::vector<std::string> calls;
    eng::LogRecorder log;
    // The handlers capture this test's locals by reference while the event is static, so they must
    // not be raised after the test has ended.
    EventHandler::GameResetEvent.Add({[&](eng::GameObject* s) { calls.push_back("a:" + s->name()); }, 0});
    EventHandler::GameResetEvent.Add({[&](eng::GameObject*) {
                                          calls.push_back("b");
                                          // Logged from inside a handler to show the order: it
                                          // must come before the trace line, which is written
                                          // after the subscribers have run.
                                          eng::Log::Info("from b");
                                      },
                                      0});
    EventHandler::DoGameResetEvent(sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Sender", "b"}));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"from b", "System info : Sender reset the game"}));

    // Every raise has its own text; with no subscriber the line is still written.
    struct Case {
        void (*raise)(eng::GameObject*);
        // Starts with a space because the sender's name comes directly before it: "Sender" and "
        // input down" give "System info : Sender input down".
        const char* text;
    } cases[] = {{EventHandler::DoGameReadyEvent, " ready the game"},
                 {EventHandler::DoGameStartEvent, " start the game"},
                 {EventHandler::DoGameEndEvent, " end the game"},
                 {EventHandler::DoInputEvent, " input"},
                 {EventHandler::DoInputDownEvent, " input down"},
                 {EventHandler::DoInputUpEvent, " input up"}};
    for (const Case& c : cases) {
        log.Clear();
        c.raise(sender);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{std::string("System info : Sender") + c.text}));
    }
}

class Listener : public BaseGameManager {
    ENGINE_COMPONENT(Listener)
  public:
    // Must be set before a reset is raised, since the handler dereferences it unchecked.
    std::vector<std::string>* calls = nullptr;
    void UpdateThis() override {}
    void OnGameReset(eng::GameObject*) override { calls->push_back(name() + ".reset"); }
};

TEST_F(EventTest, ManagersSubscribeAllSevenAndStopBeingCalledWhenGone) {
    std::vector<std::string> calls;
    auto* a = scene().CreateObject("A")->AddComponent<Listener>();
    auto* b = scene().CreateObject("B")->AddComponent<Listener>();
    a->calls = b->calls = &calls;
    a->_RegisterEvent();
    b->_RegisterEvent();
    a->_RegisterEvent();  // again: not added twice
    // Two and not three: the second registration of A added nothing. The event counted here is one
    // that Listener does not override, so subscribing does not depend on overriding.
    EXPECT_EQ(EventHandler::GameReadyEvent.Count(), 2u);
    EXPECT_EQ(EventHandler::InputUpEvent.Count(), 2u);
    EventHandler::DoGameReadyEvent(nullptr);  // un-overridden handlers do nothing
    EventHandler::DoGameResetEvent(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"A.reset", "B.reset"}));
    // A is never unsubscribed by hand; destroying its object has to be enough to keep the event
    // from calling a component that is gone.
    scene().Destroy(a->gameObject());
    Frames(1);
    calls.clear();
    EventHandler::DoGameResetEvent(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"B.reset"}));
}

}  // namespace
