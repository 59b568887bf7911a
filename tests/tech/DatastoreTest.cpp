#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/DatastoreModels.h"
#include "tech/GeoipDatabase.h"
#include "tech/StatsDatabase.h"
#include "tech/TechHandler.h"
#include "tech/ZulKey.h"

namespace {

using test::ConfigFor;

namespace fs = std::filesystem;

const std::string kDefaultGameJson =
    R"({"GamingFinalLevel":1,"GamingBestScore":0,"GamingEnableVibrate":true,"FixedViralSurveyScore":-1,)"
    R"("GamingMoney":10,"UpgradesNowLevelList":[],"ShopItemsUnlockedList":[],"ShopNowChooseItemIndex":0,)"
    R"("GamingPredebutsList":[],"gameDBDataVersionNum":0,"isVirginDb":true,"GamingLevelAttempt":0,"GamingLevelDealCandidate":-1,"GamingLevelDealSeed":0,"GamingLevelStarsList":[]})";
// Only the fixed start of the message. The parser's reason follows it, so tests compare this as a
// prefix and then check that something comes after.
const std::string kParseErrorHead =
    "Failed to deserialize DB [ GameDatabase ]. Probably db JSON contains type that cannot be cast to type "
    "in Model.\n"
    "Check if you have changed your data type for your db schema. Error:\n";

// A scripted clock for the access timing: every reading moves it on by `g_step`, so an access
// (one reading at its start, one at its end) lasts exactly `g_step`.
std::chrono::steady_clock::duration g_step{};
// Not reset between tests. That does no harm, because an access is measured as the difference of
// two readings.
std::chrono::steady_clock::time_point g_now{};
// Has the signature of steady_clock::now, so it can be put in AccessClock. With a step of 1 ms the
// first reading gives 1 ms and the second 2 ms, an access of 1 ms.
std::chrono::steady_clock::time_point ScriptedClock() {
    return g_now += g_step;
}

// Global switches the tests change, put back after each test.
class SwitchGuard {
  public:
    // The old values are saved before logging is switched off, so every test starts without tech
    // logs and turns them on itself when it needs the reports or the timing.
    SwitchGuard() : logs_(ZulKey::EnableTechLogs), version_(ZulKey::AppVersion) {
        ZulKey::EnableTechLogs = false;
    }
    // The clock goes back to the real one rather than to a saved value, so a test may install
    // ScriptedClock without cleaning up, even when an assertion ends it early.
    ~SwitchGuard() {
        ZulKey::EnableTechLogs = logs_;
        ZulKey::AppVersion = version_;
        DatastoreHandler::AccessClock = &std::chrono::steady_clock::now;
    }

  private:
    bool logs_;
    std::string version_;
};

class DatastoreTest : public test::EngineTest {
  protected:
    DatastoreHandler* MakeDatastore(std::function<void()> onFailed = nullptr) {
        ds_ = scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds_->OnFailedToDeserializeDB = std::move(onFailed);
        ds_->Init();
        return ds_;
    }
    eng::SettingsStore& store() { return engine().settings(); }
    // What is on disk once the store's writer has finished what it was handed (and the handler
    // has heard how it went).
    nlohmann::json FileOnDisk() {
        WaitForTheWriter();
        fs::path p = store().FilePath();
        return fs::exists(p) ? nlohmann::json::parse(test::ReadFile(p)) : nlohmann::json::object();
    }
    void WaitForTheWriter() { store().WaitForWriter(std::chrono::seconds(10)); }
    std::vector<std::string> Messages(eng::LogType type) const {
        std::vector<std::string> out;
        for (auto& e : log_.Entries())
            if (e.type == type) out.push_back(e.message);
        return out;
    }

    // Declared first, so it is destroyed after the recorder, and the switches are put back last.
    SwitchGuard switches_;
    eng::LogRecorder log_;
    DatastoreHandler* ds_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(DatastoreTest, FirstStartGivesDefaultsAndWritesNothingUntilAsked) {
    MakeDatastore();
    EXPECT_EQ(ds_->GameDatabase(), GameDatabase{});
    EXPECT_EQ(ds_->CachedModelNames(), std::vector<std::string>{"GameDatabase"});
    // Loading a default record leaves no trace: the key appears only with the save below.
    EXPECT_FALSE(store().HasKey("GameDatabase"));
    EXPECT_FALSE(fs::exists(DatastoreHandler::DatastoreFolder()));
    EXPECT_TRUE(Messages(eng::LogType::Error).empty());

    ds_->SaveGameDbToDiskIfOk();
    EXPECT_EQ(store().GetString("GameDatabase"), kDefaultGameJson);
    EXPECT_TRUE(fs::is_directory(DatastoreHandler::DatastoreFolder()));
    // The first write of a run is committed to disk.
    EXPECT_EQ(FileOnDisk()["GameDatabase"], kDefaultGameJson);
}

TEST_F(DatastoreTest, StoredTextsLoadAndMissingFieldsKeepDefaults) {
    // Three things at once: a key the record does not know is skipped, fields that are absent keep
    // their defaults, and the list entry names only its second field, so it loads as {0, 4}.
    store().SetString("GameDatabase",
                      R"({"GamingMoney":99,"GamingPredebutsList":[{"slotIndex":4}],"Retired":1})");
    store().SetString("GeoipDatabase", R"({"isDetectSuccess":true,"country":{"iso_code":"JP"}})");
    MakeDatastore();
    GameDatabase expected;
    expected.GamingMoney = 99;
    expected.GamingPredebutsList = {{0, 4}};
    EXPECT_EQ(ds_->GameDatabase(), expected);

    GeoipDatabase& geo = ds_->GetModel<GeoipDatabase>();
    EXPECT_TRUE(geo.isDetectSuccess);
    EXPECT_EQ(geo.country.iso_code, "JP");
    EXPECT_EQ(geo.country.names, GeoipDatabase::Names{});
    // One record per type: later requests get the same one.
    EXPECT_EQ(&ds_->GetModel<GeoipDatabase>(), &geo);
    // Compares addresses, not contents: the shortcut and the general request must hand out the
    // same cached record, or changes made through one would be lost to the other.
    EXPECT_EQ(&ds_->GetModel<GameDatabase>(), &ds_->GameDatabase());
    EXPECT_TRUE(Messages(eng::LogType::Error).empty());
}

TEST_F(DatastoreTest, UnreadableTextsAreKeptReportedAndReplaced) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", R"({"GamingFinalLevel":12,"GamingMoney":)"},
        {"a list", "[1,0,0,0]"},
        {"null", "null"},
        {"XML text", "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<GameDatabase />"},
        {"not UTF-8", "{\"GamingMoney\":1,\"x\":\"\xC3\x28\"}"},
        {"deep nesting", "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"huge", "{\"x\":\"" + std::string(tech::kMaxRecordTextBytes + 1, 'z') + "\"}"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        eng::Engine engine(ConfigFor(folder));
        engine.settings().SetString("GameDatabase", c.text);
        eng::LogRecorder log;
        int failures = 0;
        auto* ds = engine.scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds->OnFailedToDeserializeDB = [&] { ++failures; };
        ds->Init();

        EXPECT_EQ(ds->GameDatabase(), GameDatabase{}) << c.name;
        EXPECT_EQ(failures, 1) << c.name;
        // The error line first, then where the text went.
        const auto& entries = log.Entries();
        size_t at = 0;
        while (at < entries.size() && entries[at].message.rfind(kParseErrorHead, 0) != 0) ++at;
        ASSERT_LT(at + 1, entries.size()) << c.name;
        EXPECT_EQ(entries[at].type, eng::LogType::Error);
        EXPECT_GT(entries[at].message.size(), kParseErrorHead.size()) << "the reason is given";
        const fs::path kept = folder.path() / "Recovered" / "GameDatabase.damaged-1.txt";
        EXPECT_EQ(entries[at + 1].message,
                  "[Datastore] The unreadable GameDatabase text was kept in " + kept.string());
        ASSERT_TRUE(fs::exists(kept)) << c.name;
        EXPECT_TRUE(test::ReadFile(kept) == c.text) << c.name;

        // The damaged text stays in the store until the fresh record is written over it.
        EXPECT_TRUE(engine.settings().GetString("GameDatabase") == c.text) << c.name;
        ds->SaveGameDbToDiskIfOk();
        EXPECT_EQ(engine.settings().GetString("GameDatabase"), kDefaultGameJson) << c.name;
        EXPECT_TRUE(test::ReadFile(kept) == c.text) << c.name;
    }
}

// One value of the wrong type or range costs that field alone: a player twenty levels in stays
// there, with money (or whatever was damaged) back at its default and one warning naming it.
TEST_F(DatastoreTest, AFieldOfTheWrongTypeTakesItsDefaultAndTheRestIsKept) {
    const nlohmann::json player = nlohmann::json::parse(
        R"({"GamingFinalLevel":20,"GamingBestScore":3400,"GamingEnableVibrate":false,)"
        R"("FixedViralSurveyScore":4,"GamingMoney":250,"UpgradesNowLevelList":[2,1,3],)"
        R"("ShopItemsUnlockedList":[true,true,false,false],"ShopNowChooseItemIndex":1,)"
        R"("GamingPredebutsList":[{"startStarAmount":3,"slotIndex":1}],"gameDBDataVersionNum":2,)"
        R"("isVirginDb":false})");
    // Fields the stored text does not name keep their defaults too, whatever fields the record has.
    const nlohmann::json defaults = nlohmann::json::parse(tech::SerializeJson(GameDatabase{}));
    struct Case {
        const char* field;
        const char* value;  // JSON
    };
    const Case cases[] = {
        {"GamingMoney", "12.5"},
        {"GamingMoney", R"("100")"},
        {"GamingMoney", "null"},
        {"GamingMoney", "2147483648"},
        {"GamingMoney", "4294967296"},
        {"GamingFinalLevel", R"("12")"},
        {"GamingEnableVibrate", R"("yes")"},
        {"ShopItemsUnlockedList", "[1,0,0,0]"},
        {"UpgradesNowLevelList", R"(["a"])"},
        {"GamingPredebutsList", R"([{"slotIndex":"x"}])"},
        {"isVirginDb", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        test::TempFolder folder;
        eng::Engine engine(ConfigFor(folder));
        nlohmann::json stored = player;
        stored[c.field] = nlohmann::json::parse(c.value);
        const std::string text = stored.dump();
        engine.settings().SetString("GameDatabase", text);
        eng::LogRecorder log;
        int failures = 0;
        auto* ds = engine.scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        ds->OnFailedToDeserializeDB = [&] { ++failures; };
        ds->Init();

        nlohmann::json expected = defaults;
        expected.update(player);
        expected[c.field] = defaults[c.field];
        EXPECT_EQ(nlohmann::json::parse(tech::SerializeJson(ds->GameDatabase())), expected);
        EXPECT_EQ(failures, 0) << "the record was read";
        std::vector<std::string> naming, errors;
        for (const auto& e : log.Entries()) {
            if (e.type == eng::LogType::Error) errors.push_back(e.message);
            if (e.message.find(std::string("GameDatabase.") + c.field) != std::string::npos) {
                EXPECT_EQ(e.type, eng::LogType::Warning) << e.message;
                naming.push_back(e.message);
            }
        }
        ASSERT_EQ(naming.size(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_NE(naming[0].find("back at its default"), std::string::npos) << naming[0];
        EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
        // The text as it was is kept, since the next write replaces the damaged value.
        const fs::path kept = folder.path() / "Recovered" / "GameDatabase.damaged-1.txt";
        EXPECT_TRUE(test::ReadFile(kept) == text);

        ds->SaveGameDbToDiskIfOk();
        EXPECT_EQ(nlohmann::json::parse(engine.settings().GetString("GameDatabase")), expected);
    }
}

// Two bad fields: a warning for each, in the record's order; every other field is read.
TEST_F(DatastoreTest, EachBadFieldIsNamedOnce) {
    store().SetString(
        "GameDatabase",
        R"({"GamingFinalLevel":20,"GamingMoney":12.5,"GamingEnableVibrate":"yes","Retired":[]})");
    MakeDatastore();
    GameDatabase expected;
    expected.GamingFinalLevel = 20;
    EXPECT_EQ(ds_->GameDatabase(), expected);
    std::vector<std::string> warnings;
    for (const std::string& m : Messages(eng::LogType::Warning))
        if (m.find(" could not be read (") != std::string::npos) warnings.push_back(m);
    ASSERT_EQ(warnings.size(), 2u) << testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0].rfind("[Datastore] GameDatabase.GamingEnableVibrate could not be read (", 0), 0u)
        << warnings[0];
    EXPECT_EQ(warnings[1].rfind("[Datastore] GameDatabase.GamingMoney could not be read (", 0), 0u)
        << warnings[1];
}

TEST_F(DatastoreTest, KeptCopiesAreNeverOverwrittenAndOutliveDeletingEverything) {
    store().SetString("GameDatabase", "first damage");
    MakeDatastore();
    ds_->__DeleteAllModelsFromDisk();
    store().SetString("GameDatabase", "second damage");
    store().SetString("StatsDatabase", R"({"numOfSessions":true})");
    ds_->__DeleteModelFromDisk<GameDatabase>();
    ds_->GameDatabase();  // loads again from the store
    ds_->GetModel<StatsDatabase>();
    const fs::path dir = DatastoreHandler::RecoveredFolder();
    EXPECT_EQ(test::ReadFile(dir / "GameDatabase.damaged-1.txt"), "first damage");
    EXPECT_EQ(test::ReadFile(dir / "GameDatabase.damaged-2.txt"), "second damage");
    EXPECT_EQ(test::ReadFile(dir / "StatsDatabase.damaged-1.txt"), R"({"numOfSessions":true})");
    ds_->__DeleteAllModelsFromDisk();
    EXPECT_TRUE(fs::exists(dir / "GameDatabase.damaged-2.txt"));
}

// ---------------------------------------------------------------------------------------------
// Writing at once

TEST_F(DatastoreTest, SavesWriteTheCacheInOrderAndIgnoreUncachedTypes) {
    MakeDatastore();
    // Not cached: nothing happens.
    ds_->SaveModelToDisk<StatsDatabase>(0.f);
    // A save or an overwrite does not put a type into the cache; only a request for the record
    // does that.
    ds_->OverwriteModelToDisk(GeoipDatabase{});
    Frames(3);
    EXPECT_TRUE(store().Entries().empty());
    EXPECT_EQ(ds_->CachedModelNames(), std::vector<std::string>{"GameDatabase"});

    ZulKey::EnableTechLogs = true;
    GeoipDatabase& geo = ds_->GetModel<GeoipDatabase>();
    // Two characters, six bytes in UTF-8 but two UTF-16 units.
    geo.country.names.zh_CN = "台湾";
    // One character outside the basic plane: four bytes in UTF-8, and two UTF-16 units as a
    // surrogate pair. With the name above that makes 4 units more than the default text, where a
    // byte count would give 10 more.
    geo.country.names.en = "🔋";
    StatsDatabase& stats = ds_->GetModel<StatsDatabase>();
    EXPECT_EQ(ds_->CachedModelNames(),
              (std::vector<std::string>{"GameDatabase", "GeoipDatabase", "StatsDatabase"}));
    // Drops what was logged up to here, so the list below holds the reports of the three writes
    // alone.
    log_.Clear();
    ds_->SaveAllModelsToDisk();
    EXPECT_EQ(store().GetString("GameDatabase"), kDefaultGameJson);
    EXPECT_EQ(store().GetString("GeoipDatabase"), tech::SerializeJson(geo));
    EXPECT_EQ(store().GetString("StatsDatabase"), tech::SerializeJson(stats));
    // One report per write, in cache order, counting UTF-16 units (the two names are two each).
    const size_t geoUnits = tech::SerializeJson(GeoipDatabase{}).size() + 4;
    EXPECT_EQ(Messages(eng::LogType::Log),
              (std::vector<std::string>{
                  "--- SetString Succed ---  StringLength = " + std::to_string(kDefaultGameJson.size()),
                  "--- SetString Succed ---  StringLength = " + std::to_string(geoUnits),
                  "--- SetString Succed ---  StringLength = " +
                      std::to_string(tech::SerializeJson(stats).size())}));
    EXPECT_EQ(ds_->writeToDiskCount(), 3);

    // Overwriting changes the cached record in place and writes it at once.
    GeoipDatabase replacement;
    replacement.country.iso_code = "DE";
    ds_->OverwriteModelToDisk(replacement);
    // The reference was taken before the overwrite. That it sees the new value shows the record
    // was assigned to, not replaced by another object, so references held elsewhere stay good.
    EXPECT_EQ(geo.country.iso_code, "DE");
    EXPECT_EQ(store().GetString("GeoipDatabase"), tech::SerializeJson(replacement));
}

TEST_F(DatastoreTest, NullRecordsAreIgnoredAndOnlyReportedWithLogsOn) {
    MakeDatastore();
    // Init has cached the player's record, so it must be dropped to reach the case with nothing to
    // write.
    ds_->__DeleteModelFromDisk<GameDatabase>();  // no player record to write
    ds_->SaveGameDbToDiskIfOk();
    ds_->SaveModelToBuffer(nullptr);
    EXPECT_TRUE(log_.Entries().empty());
    ZulKey::EnableTechLogs = true;
    // The same call as above, now with logs on, gives one line. The null handed to the buffer
    // stays silent and queues nothing.
    ds_->SaveGameDbToDiskIfOk();
    EXPECT_EQ(Messages(eng::LogType::Log),
              std::vector<std::string>{"[Datastore] SaveDataModelToDisk() - datamodel is null"});
    EXPECT_TRUE(store().Entries().empty());
    EXPECT_EQ(ds_->writeToDiskCount(), 0);
}

TEST_F(DatastoreTest, FlushesOnTheFirstWriteAndThenOncePerMinuteOfAppTime) {
    MakeDatastore();
    StatsDatabase& stats = ds_->GetModel<StatsDatabase>();
    struct Step {
        float appTime;
        bool flushed;
        int lastFlush;
    };
    // The fraction of the current time counts, while the stored flush time is cut to whole
    // seconds. After the flush at 100.5 the handler keeps 100: at 160.0 the difference is 60 and
    // nothing is flushed, at 160.5 it is 60.5 and the store is flushed, keeping 160. At 200 only
    // 40 seconds have passed.
    const Step steps[] = {
        {100.5f, true, 100},   // first write of the run
        {130.5f, false, 100},  // 30 s later
        {160.0f, false, 100},  // exactly 60 s: not more than the interval
        {160.5f, true, 160},   // more than 60 s after the last flush
        {200.f, false, 160},
    };
    int flushes = store().FlushCount();
    for (const Step& s : steps) {
        stats.appTimeInSeconds = s.appTime;
        // Gives each step another text, so the file cannot match by still holding the text of an
        // earlier step.
        stats.numOfSessions = static_cast<int>(s.appTime * 10);
        // The delay of 0 writes within the call, so the counts can be checked without running a
        // frame.
        ds_->SaveModelToDisk<StatsDatabase>(0);
        if (s.flushed) ++flushes;
        EXPECT_EQ(store().FlushCount(), flushes) << s.appTime;
        EXPECT_EQ(ds_->saveDataLastTimeInSeconds, s.lastFlush) << s.appTime;
        // The store always has the new text; the disk only after a flush.
        EXPECT_EQ(store().GetString("StatsDatabase"), tech::SerializeJson(stats));
        // Checks both directions: the text must be on disk after a flush, and must not be there
        // without one.
        EXPECT_EQ(FileOnDisk()["StatsDatabase"] == tech::SerializeJson(stats), s.flushed) << s.appTime;
    }
}

TEST_F(DatastoreTest, EveryWriteOfThePlayersRecordIsCommittedAtOnceAndTakesTheOthersAlong) {
    MakeDatastore();
    StatsDatabase& stats = ds_->GetModel<StatsDatabase>();
    GameDatabase& game = ds_->GameDatabase();
    stats.appTimeInSeconds = 100.5f;
    ds_->SaveModelToDisk<StatsDatabase>(0);  // the run's first write: flushed, the minute starts
    // Each time lies less than a minute after the commit before it: 100 to 110, 110 to 130.5, 130
    // to 140. So the statistics alone would not be flushed in any round.
    for (float appTime : {110.f, 130.5f, 140.f}) {
        stats.appTimeInSeconds = appTime;
        stats.numOfSessions = static_cast<int>(appTime);
        ds_->SaveModelToDisk<StatsDatabase>(0);  // within the minute: in memory only
        EXPECT_NE(FileOnDisk()["StatsDatabase"], tech::SerializeJson(stats)) << appTime;
        game.GamingFinalLevel = static_cast<int>(appTime);
        // Taken after the statistics' save, so the one flush more is the doing of the player's
        // record.
        const int flushes = store().FlushCount();
        ds_->SaveGameDbToDiskIfOk();
        EXPECT_EQ(store().FlushCount(), flushes + 1) << appTime;
        EXPECT_EQ(FileOnDisk()["GameDatabase"], tech::SerializeJson(game)) << appTime;
        // The whole store is committed, so the statistics written before are on disk too, and the
        // minute counts from this commit.
        EXPECT_EQ(FileOnDisk()["StatsDatabase"], tech::SerializeJson(stats)) << appTime;
        EXPECT_EQ(ds_->saveDataLastTimeInSeconds, static_cast<int>(appTime));
    }
    // One first write, then two in each of the three rounds: 1 + 3 * 2 = 7. Writes that stay in
    // memory count as well.
    EXPECT_EQ(ds_->writeToDiskCount(), 7);
}

TEST_F(DatastoreTest, AWriteThatCannotBeCommittedIsReportedAndRetried) {
    MakeDatastore();
    // A folder where the store's file belongs makes committing it fail.
    fs::create_directories(store().FilePath() / "in the way");
    // The store writes a .tmp file and renames it over the real one. The folder in that place
    // makes the rename fail, so the message below ends with the system's reason for it.
    ds_->SaveGameDbToDiskIfOk();
    WaitForTheWriter();  // the failure is known once the writer has tried
    // Said as what it is, a failed disk write, with the path and the system's reason.
    const std::string expected =
        "[Datastore] SaveModelToDisk() :: Unable to write model [ GameDatabase ] to disk, "
        "it is kept in memory: cannot write the store file " +
        store().FilePath().string() + ": cannot rename " + store().FilePath().string() +
        ".tmp: Is a directory";
    // Two lines for one failure: the store's own, then the handler's, which adds the record
    // concerned and that it is still in memory.
    EXPECT_EQ(Messages(eng::LogType::Error),
              (std::vector<std::string>{"Settings: " + store().LastFlushError(), expected}));
    EXPECT_EQ(ds_->writeToDiskCount(), 0);
    // Still the value from before any write, so the next save counts as the run's first and is
    // committed.
    EXPECT_EQ(ds_->saveDataLastTimeInSeconds, -1);

    // The folder has something in it, so a plain remove would fail.
    fs::remove_all(store().FilePath());
    ds_->SaveGameDbToDiskIfOk();
    // Read without waiting for the writer: a write that was handed over already counts here, while
    // the failed one above was at 0 once its result was known.
    EXPECT_EQ(ds_->writeToDiskCount(), 1);
    EXPECT_EQ(FileOnDisk()["GameDatabase"], kDefaultGameJson);
}

TEST_F(DatastoreTest, AFailingDiskIsSaidOnceThenAtMostOnceAMinute) {
    MakeDatastore();
    ds_->GetModel<StatsDatabase>();
    fs::create_directories(store().FilePath() / "in the way");
    // A burst of saves, as going to the background and the statistics make.
    for (int i = 0; i < 4; ++i) ds_->SaveAllModelsToDisk();
    // Going to the background asks for a commit as well, and must not break the limit on messages
    // either.
    ds_->_OnApplicationPause(true);
    WaitForTheWriter();
    std::vector<std::string> errors = Messages(eng::LogType::Error);
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "Settings: " + store().LastFlushError());
    EXPECT_NE(errors[1].find("Unable to write model [ GameDatabase ] to disk"), std::string::npos)
        << errors[1];
    EXPECT_EQ(ds_->writeToDiskCount(), 0);

    // One frame of 61 seconds moves the app's clock past the minute without waiting in real time.
    engine().Frame(61);  // a minute of the app's clock
    ds_->SaveGameDbToDiskIfOk();
    WaitForTheWriter();
    errors = Messages(eng::LogType::Error);
    // The list has not been cleared, so it holds the two old errors and two new ones. The
    // handler's new line also tells how many failures went unsaid in between.
    ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[3].find("more times since it was last said"), std::string::npos) << errors[3];

    // Fixed: the next write goes through, and a new failure is news again.
    fs::remove_all(store().FilePath());
    ds_->SaveGameDbToDiskIfOk();
    EXPECT_EQ(FileOnDisk()["GameDatabase"], kDefaultGameJson);
    // After the good write there is a plain file here, which has to go before a folder can take
    // its place.
    fs::remove(store().FilePath());
    fs::create_directories(store().FilePath() / "in the way");
    log_.Clear();
    ds_->SaveGameDbToDiskIfOk();
    WaitForTheWriter();
    // No time has passed on the app's clock since the good write, so it is the success, not the
    // minute, that lets the failure be said again.
    EXPECT_EQ(Messages(eng::LogType::Error).size(), 2u);
}

TEST_F(DatastoreTest, ADamagedRecordWhoseCopyCannotBeKeptIsNeverWrittenOver) {
    const std::string damaged = R"({"GamingFinalLevel":31,"GamingMoney":)";
    store().SetString("GameDatabase", damaged);
    ASSERT_TRUE(store().Flush());
    // A file where the folder for copies belongs.
    std::ofstream(DatastoreHandler::RecoveredFolder()) << "in the way";
    MakeDatastore();
    EXPECT_EQ(ds_->GameDatabase(), GameDatabase{});
    const std::vector<std::string> atLoad = Messages(eng::LogType::Error);
    ASSERT_EQ(atLoad.size(), 2u) << ::testing::PrintToString(atLoad);
    // What failed, where and why.
    const std::string reason = "cannot look at " +
                               (DatastoreHandler::RecoveredFolder() / "GameDatabase.damaged-1.txt").string() +
                               ": Not a directory";
    EXPECT_EQ(atLoad[1],
              "[Datastore] Could not keep a copy of the unreadable GameDatabase text: " + reason +
                  ". It stays in the store, and the record is not written over it until a copy is kept.");

    // Every way of writing leaves the damaged text where it is, on disk too, and says why once.
    log_.Clear();
    ds_->GameDatabase().GamingFinalLevel = 2;
    ds_->SaveGameDbToDiskIfOk();
    ds_->SaveAllModelsToDisk();
    ds_->SaveModelToDisk<GameDatabase>();
    Frames(3);
    ds_->_OnApplicationPause(true);
    EXPECT_TRUE(store().GetString("GameDatabase") == damaged);
    EXPECT_TRUE(FileOnDisk()["GameDatabase"] == damaged);
    const std::vector<std::string> errors = Messages(eng::LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0],
              "[Datastore] SaveModelToDisk() :: Not writing model [ GameDatabase ]: a copy of its "
              "unreadable stored text could still not be kept (" +
                  reason + "); the stored text stays as it is");
    EXPECT_EQ(ds_->writeToDiskCount(), 0);
    EXPECT_EQ(ds_->HeldBackRecords(), std::vector<std::string>{"GameDatabase"});

    // Once the copy can be made, it is made first and then the record is written.
    fs::remove(DatastoreHandler::RecoveredFolder());
    ds_->SaveGameDbToDiskIfOk();
    EXPECT_TRUE(ds_->HeldBackRecords().empty());
    EXPECT_EQ(test::ReadFile(DatastoreHandler::RecoveredFolder() / "GameDatabase.damaged-1.txt"), damaged);
    EXPECT_EQ(nlohmann::json::parse(FileOnDisk()["GameDatabase"].get<std::string>())["GamingFinalLevel"], 2);
}

TEST_F(DatastoreTest, ARecordThatWouldNotReadBackIsNotWritten) {
    GameDatabase stored;
    stored.GamingFinalLevel = 7;
    store().SetString("GameDatabase", tech::SerializeJson(stored));
    ASSERT_TRUE(store().Flush());
    MakeDatastore();
    ASSERT_EQ(ds_->GameDatabase(), stored);

    // The record grows past what the reader takes: a win and an absurd list of upgrades.
    GameDatabase& game = ds_->GameDatabase();
    game.GamingFinalLevel = 8;
    // Each entry takes 8 bytes, seven digits and a comma. With a limit of 8388608 that is 1048577
    // entries and 8388615 bytes without the last comma, over the limit before the other fields are
    // added.
    game.UpgradesNowLevelList.assign(tech::kMaxRecordTextBytes / 8 + 1, 1000000);
    ASSERT_GT(tech::SerializeJson(game).size(), tech::kMaxRecordTextBytes);
    log_.Clear();
    ds_->SaveGameDbToDiskIfOk();
    ds_->_OnApplicationPause(true);
    // The old text stays, in memory and on disk, and the failure is said once.
    // (Compared as booleans: a failure must not print megabytes of text.)
    EXPECT_TRUE(store().GetString("GameDatabase") == tech::SerializeJson(stored));
    EXPECT_TRUE(FileOnDisk()["GameDatabase"] == tech::SerializeJson(stored));
    const std::vector<std::string> errors = Messages(eng::LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // The actual size stands between the two parts compared here, so the message is checked around
    // it and the test does not depend on the exact length.
    EXPECT_EQ(
        errors[0].rfind("[Datastore] SaveModelToDisk() :: Not writing model [ GameDatabase ]: its text would "
                        "not read back (the text is ",
                        0),
        0u)
        << errors[0];
    EXPECT_NE(errors[0].find("more than the 8388608 a record may take); the stored text stays as it is"),
              std::string::npos);
    EXPECT_EQ(ds_->writeToDiskCount(), 0);

    // The next start reads the last good text, not a fresh record.
    eng::SettingsStore next(store().folder());
    std::string error;
    auto back = tech::DeserializeJson<GameDatabase>(next.GetString("GameDatabase"), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->GamingFinalLevel, 7);

    // Back within bounds, it is written again.
    game.UpgradesNowLevelList.clear();
    // Nothing holds the record back for good: its text is checked anew at each save, and level 8
    // now reaches the disk.
    ds_->SaveGameDbToDiskIfOk();
    EXPECT_EQ(FileOnDisk()["GameDatabase"], tech::SerializeJson(game));
}

// ---------------------------------------------------------------------------------------------
// Delayed writes

TEST_F(DatastoreTest, RequestsInOneFrameBecomeOneWriteAtTheEndOfTheFrameAfterNext) {
    MakeDatastore();
    ds_->GetModel<StatsDatabase>();
    // Without an argument the delay is the short one, counted in frames. The record is only put in
    // the buffer here and turned into text when the wait ends.
    ds_->SaveModelToDisk<StatsDatabase>();
    ds_->SaveModelToDisk<StatsDatabase>();
    ds_->SaveModelToDisk<GameDatabase>();
    EXPECT_TRUE(ds_->isStartSave());
    // Two requests for the same record leave one entry, and the order is that of the first
    // requests.
    EXPECT_EQ(ds_->BufferedModelNames(), (std::vector<std::string>{"StatsDatabase", "GameDatabase"}));
    Frames(1);
    EXPECT_TRUE(store().Entries().empty());
    Frames(1);
    EXPECT_TRUE(store().HasKey("StatsDatabase"));
    EXPECT_TRUE(store().HasKey("GameDatabase"));
    EXPECT_EQ(ds_->writeToDiskCount(), 2);
    EXPECT_FALSE(ds_->isStartSave());
    EXPECT_TRUE(ds_->BufferedModelNames().empty());
    Frames(3);
    EXPECT_EQ(ds_->writeToDiskCount(), 2);

    // A later request restarts the wait from its own frame.
    ds_->SaveModelToDisk<StatsDatabase>();
    // One frame into the first wait, the second request starts the count again. The frame after it
    // would have ended the first wait, so the count must still be 2 there and reach 3 one frame
    // later.
    Frames(1);
    ds_->SaveModelToDisk<StatsDatabase>();
    Frames(1);
    EXPECT_EQ(ds_->writeToDiskCount(), 2);
    Frames(1);
    EXPECT_EQ(ds_->writeToDiskCount(), 3);
}

TEST_F(DatastoreTest, APositiveDelayJoinsASaveThatIsAlreadyWaiting) {
    MakeDatastore();
    ds_->GetModel<StatsDatabase>();
    ds_->SaveModelToDisk<StatsDatabase>(1.f);
    ds_->SaveModelToDisk<GameDatabase>(5.f);  // joins the 1 s wait, starts nothing
    // One waiting routine for both records: the second request adds its record to the buffer, and
    // its own 5 seconds are dropped.
    EXPECT_EQ(engine().routines().Count(), 1u);
    RunSeconds(0.5);
    EXPECT_TRUE(store().Entries().empty());
    RunSeconds(0.5);
    EXPECT_TRUE(store().HasKey("StatsDatabase"));
    EXPECT_TRUE(store().HasKey("GameDatabase"));
    EXPECT_EQ(ds_->writeToDiskCount(), 2);
    // Runs past the 5 seconds of the second request, to show that no late write comes from it.
    RunSeconds(5);
    EXPECT_EQ(ds_->writeToDiskCount(), 2);

    // Zero writes at once; a negative request replaces a waiting positive one.
    ds_->SaveModelToDisk<GameDatabase>(0.f);
    EXPECT_EQ(ds_->writeToDiskCount(), 3);
    // Puts both cached records in the buffer with a long wait. The negative request below swaps
    // that wait for the short one but keeps the buffer, so two frames later both are written: 3 +
    // 2 = 5.
    ds_->SaveAllModelsToDisk(10.f);
    ds_->SaveModelToDisk<GameDatabase>(-1.f);
    EXPECT_EQ(engine().routines().Count(), 1u);
    Frames(2);
    EXPECT_EQ(ds_->writeToDiskCount(), 5);
    // Passes the moment the replaced wait would have ended; had it been left running, the count
    // would rise again.
    RunSeconds(10);
    EXPECT_EQ(ds_->writeToDiskCount(), 5);
}

// ---------------------------------------------------------------------------------------------
// Background, report and slowest access

TEST_F(DatastoreTest, PauseWritesAllCommitsAndReportsOnlyAboveFiftyWrites) {
    struct Case {
        int writesBefore;  // the pause adds one more (the one cached record)
        bool logs;
        bool report;
        int countAfter;
    };
    // With the pause's own write the totals are 51, 50 and 61. Only the first is above fifty and
    // reported. With logs on the count restarts even when nothing is reported; with logs off it
    // simply goes on.
    const Case cases[] = {{50, true, true, 0}, {49, true, false, 0}, {60, false, false, 61}};
    for (const Case& c : cases) {
        test::TempFolder folder;
        eng::Engine engine(ConfigFor(folder));
        eng::LogRecorder log;
        DatastoreHandler::AccessClock = &ScriptedClock;
        ZulKey::EnableTechLogs = c.logs;
        auto* ds = engine.scene().CreateObject("~DatastoreHandler")->AddComponent<DatastoreHandler>();
        // The slowest access has to be this read: the writes take 1 ms each and do not replace it.
        // The report rounds 2.6 to 3, where cutting off the fraction would give 2.
        g_step = std::chrono::microseconds(2600);  // the load: 2.6 ms
        ds->Init();
        g_step = std::chrono::microseconds(1000);  // every write: 1 ms
        for (int i = 0; i < c.writesBefore; ++i) ds->SaveGameDbToDiskIfOk();
        // Makes the cached record differ from the stored text, so the pause must write it rather
        // than just commit what is there.
        ds->GameDatabase().GamingMoney = 77;
        const int flushes = engine.settings().FlushCount();
        log.Clear();
        ds->_OnApplicationPause(true);
        EXPECT_EQ(engine.settings().GetString("GameDatabase"), tech::SerializeJson(ds->GameDatabase()));
        // Going to the background commits at once, a minute or not.
        EXPECT_EQ(engine.settings().FlushCount(), flushes + 1);
        const std::string report =
            "[Datastore] Session WriteToDiskCount = [ " + std::to_string(c.writesBefore + 1) +
            " ] times\n(If this number is too large, write to disk might be called too many times.)\n\n"
            "Longest disk Access: Time=[ 3ms ], Model=[ GameDatabase ], Access=[ read ]\n";
        EXPECT_EQ(log.Contains(report), c.report) << c.writesBefore;
        EXPECT_EQ(ds->writeToDiskCount(), c.countAfter) << c.writesBefore;
        // Resuming does nothing.
        ds->_OnApplicationPause(false);
        EXPECT_EQ(ds->writeToDiskCount(), c.countAfter);
    }
}

TEST_F(DatastoreTest, SlowestAccessIsNamedWithItsKind) {
    // Both the clock and the log switch must be set before the handler is made, because the load
    // in Init is the first access timed.
    DatastoreHandler::AccessClock = &ScriptedClock;
    ZulKey::EnableTechLogs = true;
    g_step = std::chrono::microseconds(500);
    MakeDatastore();
    EXPECT_DOUBLE_EQ(ds_->maxDiskAccessTimeInMs(), 0.5);
    EXPECT_EQ(ds_->maxDiskAccessModelName(), "GameDatabase");
    EXPECT_FALSE(ds_->maxDiskAccessIsWrite());

    g_step = std::chrono::microseconds(7400);
    ds_->GetModel<StatsDatabase>();  // a slower read
    EXPECT_EQ(ds_->maxDiskAccessModelName(), "StatsDatabase");
    EXPECT_FALSE(ds_->maxDiskAccessIsWrite());
    // Reads and writes share one maximum, so this write takes over from the read of 7.4 ms and the
    // kind changes with it.
    g_step = std::chrono::microseconds(9000);
    ds_->SaveModelToDisk<StatsDatabase>(0.f);
    EXPECT_DOUBLE_EQ(ds_->maxDiskAccessTimeInMs(), 9.0);
    EXPECT_TRUE(ds_->maxDiskAccessIsWrite());
    g_step = std::chrono::microseconds(100);
    ds_->SaveGameDbToDiskIfOk();  // faster: changes nothing
    EXPECT_EQ(ds_->maxDiskAccessModelName(), "StatsDatabase");

    // With logs off nothing is timed.
    ZulKey::EnableTechLogs = false;
    // A second would be far above the 9 ms on record, so a timing taken by mistake could not go
    // unnoticed.
    g_step = std::chrono::seconds(1);
    ds_->SaveGameDbToDiskIfOk();
    EXPECT_DOUBLE_EQ(ds_->maxDiskAccessTimeInMs(), 9.0);
}

// ---------------------------------------------------------------------------------------------
// Files, dump and deleting

TEST_F(DatastoreTest, FilesAndTheDump) {
    MakeDatastore();
    // The record is cached at this point; this call looks for a file, and there is none.
    EXPECT_FALSE(ds_->__ReadModelFromDiskAsXmlString<GameDatabase>());
    EXPECT_FALSE(ds_->_ReadAllModelsFromDiskAsXmlString());  // no datastore folder yet

    ds_->GetModel<StatsDatabase>();
    ds_->SaveAllModelsToDisk();
    // Despite the method's name the dump is the stored JSON, each text followed by three newlines.
    // It comes from the store, as the folder is still empty below.
    EXPECT_EQ(ds_->_ReadAllModelsFromDiskAsXmlString(),
              kDefaultGameJson + "\n\n\n" + store().GetString("StatsDatabase") + "\n\n\n");

    // Records are never written as files here; a file someone put there is read and deleted.
    EXPECT_TRUE(fs::is_empty(DatastoreHandler::DatastoreFolder()));
    // The folder was made by the save above; without it the stream could not create the file.
    std::ofstream(DatastoreHandler::ModelFilePath("GameDatabase")) << "file text";
    EXPECT_EQ(ds_->__ReadModelFromDiskAsXmlString<GameDatabase>(), "file text");
    ds_->GameDatabase().GamingMoney = 5;
    // Removes the file and the cached record but leaves the store's text, which is why the money
    // of 5, never saved, falls back to the stored 10.
    ds_->__DeleteModelFromDisk<GameDatabase>();
    EXPECT_FALSE(fs::exists(DatastoreHandler::ModelFilePath("GameDatabase")));
    EXPECT_EQ(ds_->CachedModelNames(), std::vector<std::string>{"StatsDatabase"});
    // The next request loads the stored text again, so the unsaved change is gone.
    EXPECT_EQ(ds_->GameDatabase().GamingMoney, 10);
    // A reloaded record goes to the end of the cache, so the order in which all records are saved
    // changes too.
    EXPECT_EQ(ds_->CachedModelNames(), (std::vector<std::string>{"StatsDatabase", "GameDatabase"}));

    // A cached record printed as XML under its type name; an uncached one prints nothing.
    log_.Clear();
    ds_->_PrintModelFromCache<GeoipDatabase>();
    EXPECT_TRUE(log_.Entries().empty());
    ds_->_PrintModelFromCache<GameDatabase>();
    EXPECT_TRUE(log_.Contains(
        "NvUtil.DumpObjectAsXml :: Printing Content for [ (GameDatabase) GameDatabase ] = \n\n"
        "<GameDatabase xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n  <GamingFinalLevel>1</GamingFinalLevel>"));
}

TEST_F(DatastoreTest, DeletingEverythingEmptiesTheWholeStoreForGood) {
    MakeDatastore();
    ds_->GameDatabase().GamingFinalLevel = 9;
    ds_->GetModel<StatsDatabase>();
    ds_->SaveAllModelsToDisk();
    // A key the handler knows nothing about: the store is emptied as a whole, not record by
    // record.
    store().SetString("SomebodyElsesKey", "x");
    ds_->SaveModelToDisk<StatsDatabase>();  // still waiting when everything goes
    ds_->__DeleteAllModelsFromDisk();

    EXPECT_TRUE(store().Entries().empty());
    EXPECT_TRUE(FileOnDisk().empty());
    EXPECT_FALSE(fs::exists(DatastoreHandler::DatastoreFolder()));
    // The player's record is there again at once, as a fresh one, and is not yet written to the
    // store.
    EXPECT_EQ(ds_->CachedModelNames(), std::vector<std::string>{"GameDatabase"});
    EXPECT_EQ(ds_->GameDatabase(), GameDatabase{});
    EXPECT_FALSE(ds_->isStartSave());
    // Longer than the two frames the waiting save would have needed.
    Frames(3);
    EXPECT_TRUE(store().Entries().empty()) << "a waiting save brought a deleted record back";
}

// ---------------------------------------------------------------------------------------------
// The debug page, in the whole start-up scene

class DatastorePageTest : public DatastoreTest {
  protected:
    // Uses the handler that the scene makes for itself, so these tests must not call
    // MakeDatastore. The handler and the page are looked up after RunStarts, when the scene's
    // objects have started.
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        ds_ = TechHandler::DatastoreHandler();
        menu_ = game_->GetGameSaver()->GetBackdoorHandler();
        page_ = menu_->FindPage("[ Datastore ]");
    }
    // The page is chosen before each press because buttons of a hidden page cannot be pressed. The
    // assertion ends only this helper, not the test that called it.
    void Press(const std::string& item) {
        menu_->DoChoosePage(page_->PageIndex);
        engine().input().QueueButtonPress(item + " Button");
        Frames(1);
        ASSERT_TRUE(engine().missingButtons().empty()) << item;
    }

    GameHandler* game_ = nullptr;
    BackdoorHandler* menu_ = nullptr;
    BackdoorPageController* page_ = nullptr;
};

TEST_F(DatastorePageTest, ItemsInOrder) {
    ASSERT_NE(page_, nullptr);
    std::vector<std::string> labels;
    for (auto& h : page_->ButtonObjsList) {
        auto* label = h->GetComponentInChildren<eng::Text>(true);
        // A spacing is an item without a text, so it gets a name here to show its place in the
        // list.
        labels.push_back(label ? label->text : "(spacing)");
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Enable/Disable Logs", "Save all models to disk",
                                                "Print all Db", "(spacing)", "Reset all Data"}));
}

TEST_F(DatastorePageTest, ButtonsActAndReport) {
    // The guard switched logging off before the test, so the first press turns it on and the
    // second off.
    Press("Enable/Disable Logs");
    EXPECT_TRUE(ZulKey::EnableTechLogs);
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Datastore Log Enabled = True"));
    Press("Enable/Disable Logs");
    EXPECT_FALSE(ZulKey::EnableTechLogs);
    EXPECT_TRUE(log_.Contains("Datastore Log Enabled = False"));

    ds_->GameDatabase().GamingMoney = 321;
    Press("Save all models to disk");
    EXPECT_EQ(nlohmann::json::parse(store().GetString("GameDatabase"))["GamingMoney"], 321);

    log_.Clear();
    Press("Print all Db");
    // Three newlines end the last record's text in the dump, and the print adds two more, hence
    // the five.
    EXPECT_TRUE(log_.Contains("[Datastore] All Data on disk:\n\n" + store().GetString("GameDatabase") +
                              "\n\n\n" + store().GetString("StatsDatabase") + "\n\n\n\n\n"));
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Data printed on log. See log."));
}

TEST_F(DatastorePageTest, ResetAllDataWipesTheStoreAndRestartsTheGame) {
    ds_->GameDatabase().GamingFinalLevel = 8;
    ds_->SaveAllModelsToDisk();
    store().SetString("SomebodyElsesKey", "x");
    log_.Clear();
    Press("Reset all Data");
    EXPECT_TRUE(store().Entries().empty());
    EXPECT_EQ(ds_->GameDatabase().GamingFinalLevel, 1);
    // The game ran its start-up again on the fresh record: patched, and its managers re-initialised.
    EXPECT_EQ(ds_->GameDatabase().gameDBDataVersionNum, ZulKey::GameDBClassVersionNum);
    // The log was cleared just before the press, so this line comes from the restart and not from
    // the scene's own start-up.
    EXPECT_TRUE(log_.Contains("System info : Init GameManager done"));
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : [Datastore] All data reset. Init GameMgr."));
    // The page was refilled, not duplicated.
    EXPECT_EQ(menu_->FindPage("[ Datastore ]"), page_);
    Frames(1);
    // The same five items as in the test of their order; a restart that filled the page again
    // without emptying it would give ten.
    EXPECT_EQ(page_->ButtonObjsList.size(), 5u);
}

TEST_F(DatastorePageTest, GoingToTheBackgroundStoresProgressOnDisk) {
    ds_->GameDatabase().GamingFinalLevel = 4;
    RunSeconds(1);  // the statistics' first write has flushed the store already
    // Goes through the engine rather than calling the handler, so it also shows that the handler
    // is told about the pause.
    engine().ApplicationPause(true);
    auto disk = FileOnDisk();
    ASSERT_TRUE(disk.contains("GameDatabase"));
    EXPECT_EQ(nlohmann::json::parse(disk["GameDatabase"].get<std::string>())["GamingFinalLevel"], 4);
    EXPECT_TRUE(disk.contains("StatsDatabase"));
}

}  // namespace
