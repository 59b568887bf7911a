/*
 * Checks how StatsHandler counts play time, sessions, days and versions, and when its record
 * reaches the settings. The datastore must be initialised first, since the statistics' Init needs
 * it for the StatsDatabase record they share. Init starts a timer that adds each frame's time,
 * makes the second and minute callbacks and asks for a save each minute. Tests move time by
 * running frames, then compare the live record with the stored one. The last tests use the handler
 * inside the whole start-up scene, through the debug page and the host's pause call.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/DatastoreModels.h"
#include "tech/StatsHandler.h"
#include "tech/TechHandler.h"
#include "tech/TechLibrary.h"
#include "tech/ZulKey.h"

namespace {

using test::ConfigFor;

using tech::DateTime;

// The log switch and the version are static values shared by the whole test program, so the
// constructor saves them and the destructor puts them back; otherwise a test that sets AppVersion
// would change what later tests see.
class StatsHandlerTest : public test::EngineTest {
  protected:
    StatsHandlerTest() : logs_(ZulKey::EnableTechLogs), version_(ZulKey::AppVersion) {
        ZulKey::EnableTechLogs = false;
        ZulKey::AppVersion = "1.2";
    }
    ~StatsHandlerTest() override {
        ZulKey::EnableTechLogs = logs_;
        ZulKey::AppVersion = version_;
    }
    // The two plug-ins on their own objects, the datastore initialised; the statistics are
    // initialised by the test (Init runs the timer's first step at once).
    StatsHandler* Make() {
        ds_ = scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds_->Init();
        stats_ = scene().CreateObject("~StatsHandler")->AddComponent<StatsHandler>();
        // The callbacks go in before the test calls Init, because Init already makes the first
        // calls with 0 and these would be missed.
        stats_->onEverySecondDelegate = [this](int s) { seconds_.push_back(s); };
        stats_->onEveryMinuteDelegate = [this](int m) { minutes_.push_back(m); };
        return stats_;
    }
    // Usable only while the handler holds a record: after a successful Init and before a test
    // resets the pointer.
    StatsDatabase& db() { return *stats_->database; }
    // Parses the saved text afresh at each call, so the result is a separate copy and shows what
    // was written, not what the live record holds now.
    std::optional<StatsDatabase> Stored() {
        if (!engine().settings().HasKey("StatsDatabase")) return std::nullopt;
        return tech::DeserializeJson<StatsDatabase>(engine().settings().GetString("StatsDatabase"), nullptr);
    }

    bool logs_;
    std::string version_;
    eng::LogRecorder log_;
    DatastoreHandler* ds_ = nullptr;
    StatsHandler* stats_ = nullptr;
    std::vector<int> seconds_, minutes_;
};

bool IsGuid(const std::string& s) {
    // The form of a random version 4 guid: the third group begins with 4 and the fourth with 8, 9,
    // a or b. Upper-case digits do not match.
    static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(s, form);
}

TEST_F(StatsHandlerTest, FirstStart) {
    engine().time().targetFrameRate = 30;
    const DateTime before = DateTime::UtcNow();
    Make()->Init();
    EXPECT_TRUE(stats_->IsInit());
    EXPECT_EQ(db().numOfSessions, 1);
    EXPECT_EQ(db().numOfDaysInstalled, 0);
    EXPECT_EQ(db().appVersionsOpened, "1.2");
    EXPECT_TRUE(IsGuid(db().userGuid)) << db().userGuid;
    EXPECT_GE(db().dateTimeFirstActive, before);
    EXPECT_EQ(engine().time().targetFrameRate, ZulKey::GameFps);
    // The timer's first step: both callbacks with 0 and a write asked for; Init itself writes nothing.
    EXPECT_EQ(seconds_, std::vector<int>{0});
    EXPECT_EQ(minutes_, std::vector<int>{0});
    EXPECT_FALSE(Stored());
    EXPECT_TRUE(engine().routines().IsRunning(stats_, "TimerEnumerator"));

    Frames(2);  // the delayed save ends with the frame after next
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->numOfSessions, 1);
    EXPECT_EQ(Stored()->userGuid, db().userGuid);
    EXPECT_EQ(Stored()->lastCallbackMinute, 0);
    EXPECT_EQ(ds_->writeToDiskCount(), 1);
    // The datastore shares the record rather than holding a copy.
    EXPECT_EQ(&ds_->GetModel<StatsDatabase>(), &db());
}

TEST_F(StatsHandlerTest, LaterStartsCountSessionsDaysAndVersions) {
    struct Case {
        std::string stored, current, expected;
    };
    const Case cases[] = {
        {"", "1.2", "1.2"},
        {"1.0", "1.2", "1.0,1.2"},
        {"1.0,1.2", "1.2", "1.0,1.2"},
        {"1.0,1.2.1", "1.2", "1.0,1.2.1"},  // contained as a substring: not appended
        {"0.9", "", "0.9"},
    };
    // Each case gets its own folder and engine, so no case sees another's saved record. The local
    // engine hides the fixture's engine(), but ZulKey::AppVersion is still the shared static
    // value.
    for (const Case& c : cases) {
        test::TempFolder folder;
        eng::Engine engine(ConfigFor(folder));
        StatsDatabase old;
        old.appVersionsOpened = c.stored;
        old.numOfSessions = 4;
        old.numOfDaysActive = -2;
        old.userGuid = "kept";
        // Three days and ten minutes ago: 259800 s / 86400 gives 3 whole days, and the spare ten
        // minutes must not count as a fourth.
        old.dateTimeFirstActive = DateTime{DateTime::UtcNow().secondsSinceEpoch - 3 * 86400 - 600};
        engine.settings().SetString("StatsDatabase", tech::SerializeJson(old));
        ZulKey::AppVersion = c.current;
        auto* ds = engine.scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds->Init();
        auto* stats = engine.scene().CreateObject("~StatsHandler")->AddComponent<StatsHandler>();
        stats->Init();
        EXPECT_EQ(stats->database->appVersionsOpened, c.expected) << c.stored;
        EXPECT_EQ(stats->database->numOfSessions, 5);
        EXPECT_EQ(stats->database->numOfDaysInstalled, 3);
        EXPECT_EQ(stats->database->numOfDaysActive, 0);
        EXPECT_EQ(stats->database->userGuid, "kept");
    }
}

TEST_F(StatsHandlerTest, DaysInstalledNeverGoNegativeWhenTheClockMovesBack) {
    // Ten minutes ahead gives -600 / 86400, which truncates to 0 but would be -1 if rounded down;
    // five days ahead gives about -5 either way. Both must be reported as 0.
    for (int64_t offset : {int64_t{600}, int64_t{86400 * 5}}) {
        test::TempFolder folder;
        eng::Engine engine(ConfigFor(folder));
        StatsDatabase old;
        old.dateTimeFirstActive = DateTime{DateTime::UtcNow().secondsSinceEpoch + offset};
        engine.settings().SetString("StatsDatabase", tech::SerializeJson(old));
        auto* ds = engine.scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds->Init();
        auto* stats = engine.scene().CreateObject("~StatsHandler")->AddComponent<StatsHandler>();
        stats->Init();
        EXPECT_EQ(stats->database->numOfDaysInstalled, 0) << offset;
    }
}

TEST_F(StatsHandlerTest, CallbacksOncePerNewSecondAndMinuteAndAWriteEachMinute) {
    Make()->Init();
    for (int i = 0; i < 119; ++i) engine().Frame(0.5);  // 59.5 s
    engine().Frame(0.4);                                // 59.9 s
    EXPECT_EQ(minutes_, std::vector<int>{0});
    EXPECT_EQ(seconds_.size(), 60u);
    EXPECT_EQ(seconds_.back(), 59);
    EXPECT_EQ(ds_->writeToDiskCount(), 1);
    EXPECT_FLOAT_EQ(stats_->AppTimeInSeconds(), 59.9f);

    // This passes into minute 1, which makes the minute callback and asks for a save; the two
    // frames below let that delayed save finish.
    engine().Frame(0.5);  // 60.4 s
    EXPECT_EQ(minutes_, (std::vector<int>{0, 1}));
    EXPECT_EQ(stats_->AccumAppTimeInMinutes(), 1);
    Frames(2);
    EXPECT_EQ(ds_->writeToDiskCount(), 2);
    EXPECT_EQ(Stored()->lastCallbackMinute, 1);

    // A long frame gives one call with the current value, not one per missed unit.
    seconds_.clear();
    // The clock stands at about 60.43 s, so this frame brings it to 245.43 s: second 245 and
    // minute 245 / 60 = 4. Minutes 2 and 3 are skipped.
    engine().Frame(185.0);
    EXPECT_EQ(seconds_, std::vector<int>{245});
    EXPECT_EQ(minutes_, (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(stats_->AccumAppTimeInSeconds(), 245);
    EXPECT_EQ(stats_->CurrentSessionTimeInSeconds(), 245);
    EXPECT_EQ(stats_->CurrentSessionTimeInMinutes(), 4);
}

TEST_F(StatsHandlerTest, TimeKeepsGrowingAfterDaysOfPlay) {
    Make()->Init();
    // Past 2^19 s a float no longer grows by a sixtieth of a second at a time.
    db().appTimeInSeconds = 600000.f;
    stats_->sessionTimeInSeconds = 600000.f;
    Frames(60);
    EXPECT_NEAR(db().appTimeInSeconds, 600001.f, 0.07f);
    EXPECT_NEAR(stats_->sessionTimeInSeconds, 600001.f, 0.07f);
    // A record the timer holds can still be changed from outside; the timer goes on from there.
    db().appTimeInSeconds = 10.f;
    Frames(60);
    EXPECT_NEAR(db().appTimeInSeconds, 11.f, 1e-4f);
}

TEST_F(StatsHandlerTest, PauseAndResume) {
    Make();
    stats_->_OnApplicationPause(true);  // before Init: nothing
    EXPECT_FALSE(stats_->isAppPaused);
    stats_->Init();
    stats_->sessionTimeInSeconds = 42;
    const DateTime before = DateTime::UtcNow();
    stats_->_OnApplicationPause(true);
    EXPECT_TRUE(stats_->isAppPaused);
    EXPECT_GE(db().dateTimeLastActive, before);
    EXPECT_LE(db().dateTimeLastActive, DateTime::UtcNow());
    EXPECT_EQ(stats_->sessionTimeInSeconds, 42);

    // Active days are calendar days: the last pause is put at a point of a day relative to today.
    struct Case {
        int dayOffset;        // the last pause's day, from today
        int64_t secondOfDay;  // and its time on that day
        int activeDaysAdded;
    };
    // Integer division drops the seconds of the day: 200000 / 86400 = 2, and 2 * 86400 = 172800 is
    // that day's midnight in UTC.
    const int64_t today = DateTime::UtcNow().secondsSinceEpoch / 86400 * 86400;
    for (Case c : {Case{-1, 86399, 1},    // late yesterday: today is a new active day
                   Case{-3, 0, 1},        // days away still make one more active day, not three
                   Case{0, 0, 0},         // earlier today: the day was already counted
                   Case{1, 0, 0},         // the clock went back: nothing
                   Case{0, 86399, 0}}) {  // later today (a clock set back a little): nothing
        const int days = db().numOfDaysActive;
        db().dateTimeLastActive = DateTime{today + c.dayOffset * 86400 + c.secondOfDay};
        stats_->sessionTimeInSeconds = 42;
        // Just the first pass follows a real pause; the later ones resume a handler that is not
        // paused, and it still resets the session time and compares the days.
        stats_->_OnApplicationPause(false);
        EXPECT_FALSE(stats_->isAppPaused);
        EXPECT_EQ(stats_->sessionTimeInSeconds, 0);
        EXPECT_EQ(db().numOfDaysActive, days + c.activeDaysAdded) << c.dayOffset << " " << c.secondOfDay;
        EXPECT_EQ(db().numOfSessions, 1);
    }
    Frames(1);
    EXPECT_FLOAT_EQ(stats_->sessionTimeInSeconds, 1.f / 60.f);
}

TEST_F(StatsHandlerTest, GuidsAreRandomAndLeaveTheGameSequenceAlone) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string g = StatsHandler::NewUserGuid();
        EXPECT_TRUE(IsGuid(g)) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);

    // Seeding twice with 1234 gives the same sequence. If making the guid drew from eng::Random,
    // the number after Init would be a later one instead of the first.
    eng::Random::InitState(1234);
    const uint32_t expected = eng::Random::NextU32();
    eng::Random::InitState(1234);
    Make()->Init();  // a first start: makes a guid
    ASSERT_FALSE(db().userGuid.empty());
    EXPECT_EQ(eng::Random::NextU32(), expected);
}

TEST_F(StatsHandlerTest, WithoutARecordOrADatastore) {
    // No datastore exists in this scene yet, so Init fails with an exception and the handler stays
    // uninitialised; its time getter answers 0 instead of reaching for a record.
    auto* lone = scene().CreateObject("~StatsHandler")->AddComponent<StatsHandler>();
    EXPECT_THROW(lone->Init(), std::runtime_error);
    EXPECT_FALSE(lone->IsInit());
    EXPECT_EQ(lone->AccumAppTimeInSeconds(), 0);

    Make()->Init();
    // The record is taken away while the timer runs: the following frames must make no callbacks
    // and must get by without it.
    stats_->database.reset();
    seconds_.clear();
    Frames(3);
    EXPECT_TRUE(seconds_.empty());
    EXPECT_EQ(stats_->AppTimeInSeconds(), 0.f);
}

TEST_F(StatsHandlerTest, StatsReport) {
    Make()->Init();
    // No frame runs between these values and the report, so the timer cannot change them: 125.5 s
    // is cut to 125 seconds, and 125 / 60 to 2 minutes.
    db().appTimeInSeconds = 125.5f;
    db().numOfDaysInstalled = 4;
    db().numOfDaysActive = 3;
    stats_->PrintStats();
    const std::string xml = *TechLibrary::ConvertObjectToXmlString<StatsDatabase>(db(), {});
    ASSERT_EQ(xml.rfind("<StatsDatabase xmlns:xsi=", 0), 0u);
    EXPECT_NE(xml.find("<appTimeInSeconds>125.5</appTimeInSeconds>"), std::string::npos);
    EXPECT_TRUE(
        log_.Contains("Printing Stats...\n\n========== STATS - APP STATS ==========\n\n"
                      "accumAppTimeInSeconds=[ 125 seconds ]\naccumAppTimeInMinutes=[ 2 minutes ]\n"
                      "numOfDaysInstalled=[ 4 days ]\nnumOfDaysActive=[ 3 days ]\n\n"
                      "========== STATS - Game Stats ========== \n\n" +
                      xml + "\n\n\n"));
    EXPECT_FALSE(log_.Contains("NvUtil.DumpObjectAsXml"));
}

// The debug page, in the whole start-up scene.
class StatsPageTest : public StatsHandlerTest {
  protected:
    // These tests use the StatsHandler that the scene builds and do not call Make(), so ds_ stays
    // null and the callback vectors stay empty.
    void SetUp() override {
        GameHandler* game = scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        stats_ = TechHandler::StatsHandler();
        menu_ = game->GetGameSaver()->GetBackdoorHandler();
        page_ = menu_->FindPage("[ Stats ]");
    }
    // Opens the page, queues the press and runs one frame to deliver it. A button that is not
    // found shows up in missingButtons; the ASSERT then ends this helper, not the calling test.
    void Press(const std::string& item) {
        menu_->DoChoosePage(page_->PageIndex);
        engine().input().QueueButtonPress(item + " Button");
        Frames(1);
        ASSERT_TRUE(engine().missingButtons().empty()) << item;
    }
    BackdoorHandler* menu_ = nullptr;
    BackdoorPageController* page_ = nullptr;
};

TEST_F(StatsPageTest, ItemsActAndReport) {
    ASSERT_NE(page_, nullptr);
    std::vector<std::string> labels;
    for (auto& h : page_->ButtonObjsList) {
        auto* label = h->GetComponentInChildren<eng::Text>(true);
        labels.push_back(label ? label->text : "(spacing)");
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Enable/Disable Logs", "Print ZulKey", "Print Stats", "(spacing)",
                                        "Show/Hide FPS", "Show/Hide Memory", "Change Color"}));

    // The fixture's constructor switched the logs off, so the first press turns them on and the
    // second off again.
    Press("Enable/Disable Logs");
    EXPECT_TRUE(ZulKey::EnableTechLogs);
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Stats Log Enabled = True"));
    Press("Enable/Disable Logs");
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Stats Log Enabled = False"));

    Press("Print ZulKey");
    EXPECT_TRUE(log_.Contains(TechLibrary::PrintNvKey()));
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Nv Constants printed on log. See log."));

    Press("Print Stats");
    // Four presses have run four frames, well under a second, so the whole seconds still read 0.
    EXPECT_TRUE(log_.Contains("accumAppTimeInSeconds=[ 0 seconds ]"));
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Stats printed on log. See log."));
}

TEST_F(StatsPageTest, TheHostPausesStatisticsBeforeTheDatastoreSaves) {
    RunSeconds(1);
    // No frame runs after the pause, so the save must happen within this call. Were the datastore
    // told first, the stored time of last activity would be the old one.
    engine().ApplicationPause(true);
    ASSERT_TRUE(Stored());
    // The stored record already carries the time of going to the background.
    EXPECT_EQ(Stored()->dateTimeLastActive, stats_->database->dateTimeLastActive);
    EXPECT_TRUE(stats_->isAppPaused);
    EXPECT_NEAR(Stored()->appTimeInSeconds, 1.f, 0.02f);
}

}  // namespace
