#include "tech/DatastoreHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/Engine.h"
#include "engine/Settings.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreModels.h"
#include "tech/StatsDatabase.h"
#include "tech/StatsHandler.h"
#include "tech/TechPlugins.h"

namespace fs = std::filesystem;

namespace {

eng::SettingsStore& Store() {
    return eng::Engine::Current().settings();
}

int TruncateToInt(double seconds) {
    if (!(seconds == seconds)) return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (seconds <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Places

fs::path DatastoreHandler::DatastoreFolder() {
    return eng::Engine::Current().dataFolder() / "Datastores";
}
fs::path DatastoreHandler::RecoveredFolder() {
    return eng::Engine::Current().dataFolder() / "Recovered";
}

fs::path DatastoreHandler::ModelFilePath(std::string_view typeName) {
    return DatastoreFolder() / (std::string(typeName) + (ZulKey::DatastoreSaveAsXml ? ".xml" : ".json"));
}

// ---------------------------------------------------------------------------------------------
// Start-up and the player's record

void DatastoreHandler::Init() {
    gameDatabase_ = ModelOf<::GameDatabase>();
    // A plug-in writes no start-up line of its own: the trace is the game scripts'.
}

::GameDatabase& DatastoreHandler::GameDatabase() {
    if (!gameDatabase_) gameDatabase_ = ModelOf<::GameDatabase>();
    return gameDatabase_->value;
}

void DatastoreHandler::SaveGameDbToDiskIfOk() {
    SaveDataModelToDisk(gameDatabase_);
}

// ---------------------------------------------------------------------------------------------
// The cache

DataModelPtr DatastoreHandler::FindModel(std::string_view typeName) const {
    for (const DataModelPtr& m : datamodels)
        if (m->TypeName() == typeName) return m;
    return nullptr;
}

std::vector<std::string> DatastoreHandler::CachedModelNames() const {
    std::vector<std::string> names;
    for (const DataModelPtr& m : datamodels) names.emplace_back(m->TypeName());
    return names;
}

std::vector<std::string> DatastoreHandler::BufferedModelNames() const {
    std::vector<std::string> names;
    for (const DataModelPtr& m : waitToSaveDataModels) names.emplace_back(m->TypeName());
    return names;
}

void DatastoreHandler::PutInCache(const DataModelPtr& model) {
    for (DataModelPtr& m : datamodels) {
        if (std::string_view(m->TypeName()) == model->TypeName()) {
            m = model;
            return;
        }
    }
    datamodels.push_back(model);
}

void DatastoreHandler::RemoveFromCache(std::string_view typeName) {
    std::erase_if(datamodels, [typeName](const DataModelPtr& m) { return m->TypeName() == typeName; });
    if (gameDatabase_ && typeName == ::GameDatabase::kTypeName) gameDatabase_.reset();
}

// ---------------------------------------------------------------------------------------------
// Loading

DatastoreHandler::StoredText DatastoreHandler::ReadStoredText(const std::string& name) {
    StoredText stored;
    eng::SettingsStore& store = Store();
    if (!store.HasKey(name)) return stored;
    stored.exists = true;
    try {
        stored.text = store.GetString(name);
        stored.readOk = true;
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("Failed to deserialize DB. Cannot decrypt. Error:\n") + e.what());
    }
    return stored;
}

void DatastoreHandler::ReportUnparsable(const std::string& name, const std::string& text,
                                        const std::string& error) {
    eng::Log::Error(std::string("Failed to deserialize DB [ ") + name + " ]. Probably db " +
                    (ZulKey::DatastoreSaveAsXml ? "XML" : "JSON") +
                    " contains type that cannot be cast to type in Model.\n"
                    "Check if you have changed your data type for your db schema. Error:\n" +
                    error);
    KeepDamagedText(name, text, "unreadable");
}

void DatastoreHandler::ReportFieldFallbacks(const std::string& name, const std::string& text,
                                            const std::vector<tech::FieldFallback>& fallbacks) {
    for (const tech::FieldFallback& f : fallbacks)
        eng::Log::Warning("[Datastore] " + name + "." + f.field + " could not be read (" + f.reason +
                          "); it is back at its default, the rest of " + name + " is kept");
    KeepDamagedText(name, text, "partly read");
}

void DatastoreHandler::KeepDamagedText(const std::string& name, const std::string& text, const char* what) {
    std::erase(unkeptDamagedTexts_, name);
    if (std::optional<std::string> failure = KeepUnreadableText(name, text, what)) {
        unkeptDamagedTexts_.push_back(name);
        eng::Log::Error(
            "[Datastore] Could not keep a copy of the " + std::string(what) + " " + name +
            " text: " + *failure +
            ". It stays in the store, and the record is not written over it until a copy is kept.");
    }
}

std::optional<std::string> DatastoreHandler::KeepUnreadableText(const std::string& name,
                                                                const std::string& text, const char* what) {
    // The fresh record that replaces it will be written under the same key sooner or later, so
    // this copy is the only way back to the player's data. Never overwrite an earlier copy.
    const fs::path folder = RecoveredFolder();
    for (int n = 1; n < 1000000; ++n) {
        fs::path path = folder / (name + ".damaged-" + std::to_string(n) + ".txt");
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(path, ec));
        if (ec && ec != std::errc::no_such_file_or_directory)
            return "cannot look at " + path.string() + ": " + ec.message();
        if (taken) continue;
        std::string failure = eng::WriteFileAtomically(path, text);
        if (!failure.empty()) return failure;
        eng::Log::Warning("[Datastore] The " + std::string(what) + " " + name + " text was kept in " +
                          path.string());
        return std::nullopt;
    }
    return "no free file name in " + folder.string();
}

bool DatastoreHandler::DamagedTextIsKept(const std::string& name) {
    auto it = std::find(unkeptDamagedTexts_.begin(), unkeptDamagedTexts_.end(), name);
    if (it == unkeptDamagedTexts_.end()) return true;
    std::optional<std::string> failure;
    if (Store().HasKey(name)) failure = KeepUnreadableText(name, Store().GetString(name));
    if (failure) {
        writeErrors_.Write(eng::LogType::Error, "damaged " + name,
                           "[Datastore] SaveModelToDisk() :: Not writing model [ " + name +
                               " ]: a copy of its unreadable stored text could still not be kept (" +
                               *failure + "); the stored text stays as it is");
        return false;
    }
    unkeptDamagedTexts_.erase(it);
    writeErrors_.Forget("damaged " + name);
    return true;
}

void DatastoreHandler::ProveStorable(const DataModel& model) {
    // A type that cannot be written should show up on the first start of a development build,
    // not on the first save of a player's progress.
    try {
        std::string discarded = model.ToXml();
        (void)discarded;
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("[Datastore] LoadModelFromDisk() :: Unable to serialize model [ ") +
                        model.TypeName() + " ], error=" + e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

void DatastoreHandler::SaveDataModelToDisk(const DataModelPtr& datamodel) {
    if (!datamodel) {
        if (LogEnabled()) eng::Log::Info("[Datastore] SaveDataModelToDisk() - datamodel is null");
        return;
    }
    Stopwatch watch = StartStopwatch();
    const std::string name = datamodel->TypeName();
    CountAccess(name, true);
    Write(*datamodel, name);
    StopStopwatch(watch, name, true);
}

void DatastoreHandler::Write(const DataModel& datamodel, const std::string& name) {
    if (!DamagedTextIsKept(name)) return;

    std::error_code ec;
    fs::create_directories(DatastoreFolder(), ec);
    if (ec)
        writeErrors_.Error("[Datastore] Unable to create " + DatastoreFolder().string() + ": " +
                           ec.message());

    std::string text;
    try {
        text = datamodel.ToStoredText();
    } catch (const std::exception& e) {
        writeErrors_.Write(
            eng::LogType::Error, "serialize " + name,
            "[Datastore] SaveModelToDisk() :: Unable to serialize model [ " + name + " ], error=" + e.what());
        return;
    }
    // Storing a text the reader refuses would reset the record on the next start; the text
    // stored before is the better one to keep.
    if (std::optional<std::string> problem = tech::CheckStoredText(text, ZulKey::DatastoreSaveAsXml)) {
        writeErrors_.Write(eng::LogType::Error, "unreadable " + name,
                           "[Datastore] SaveModelToDisk() :: Not writing model [ " + name +
                               " ]: its text would not read back (" + *problem +
                               "); the stored text stays as it is");
        return;
    }
    Store().SetString(name, text);
    storeHasUnflushedWrites_ = true;
    writingModelName_ = name;
    const bool committed = name == ::GameDatabase::kTypeName ? CommitNow() : FlushIfDue();
    if (!committed) {
        writeErrors_.Write(eng::LogType::Error, "commit",
                           "[Datastore] SaveModelToDisk() :: Unable to write model [ " + name +
                               " ] to disk, it is kept in memory: " + Store().LastFlushError());
        return;
    }
    if (LogEnabled())
        eng::Log::Info("--- SetString Succed ---  StringLength = " + std::to_string(tech::Utf16Length(text)));
    ++m_writeToDiskCount;
    ++writesAwaitingTheDisk_;
}

bool DatastoreHandler::FlushIfDue() {
    const double appTime = AppTimeInSeconds();
    if (saveDataLastTimeInSeconds >= 0 &&
        !(appTime - saveDataLastTimeInSeconds > saveDataIntervalTimeInSeconds))
        return true;
    return CommitNow();
}

bool DatastoreHandler::CommitNow() {
    // Not committed: the next write tries again instead of waiting out another interval.
    if (!CommitStore()) return false;
    saveDataLastTimeInSeconds = TruncateToInt(AppTimeInSeconds());
    return true;
}

bool DatastoreHandler::CommitStore() {
    // Written by the store's writer thread: the frame does not wait for the disk, and the
    // outcome comes back through OnCommitWritten. The store outlives no handler it calls.
    std::weak_ptr<DatastoreHandler*> self = self_;
    Store().onWriteFinished = [self](bool written) {
        if (auto handler = self.lock()) (*handler)->OnCommitWritten(written);
    };
    if (!Store().Commit()) return false;
    // A failure is said of the first record committed since the last outcome was heard.
    if (committedModelName_.empty()) committedModelName_ = writingModelName_;
    // The failure, if one was being said, is over once a write is heard to have worked.
    storeHasUnflushedWrites_ = false;
    return true;
}

void DatastoreHandler::OnCommitWritten(bool written) {
    const int awaiting = std::exchange(writesAwaitingTheDisk_, 0);
    const std::string name = std::exchange(committedModelName_, {});
    if (written) {
        writeErrors_.Forget("commit");
        return;
    }
    // As if the commit had failed on the spot: the writes it carried are not counted, the store
    // is committed again on the next write whatever the interval says, and the failure is said.
    m_writeToDiskCount = std::max(0, m_writeToDiskCount - awaiting);
    storeHasUnflushedWrites_ = true;
    saveDataLastTimeInSeconds = -1;
    // Every write the commit carried failed: each counts as a repeat of the failure.
    const std::string message = "[Datastore] SaveModelToDisk() :: Unable to write model [ " + name +
                                " ] to disk, it is kept in memory: " + Store().LastFlushError();
    for (int i = 0; i < std::max(1, awaiting); ++i)
        writeErrors_.Write(eng::LogType::Error, "commit", message);
}

double DatastoreHandler::AppTimeInSeconds() const {
    if (::StatsHandler* stats = TechPlugins::Stats(); stats && stats->IsInit())
        return stats->AppTimeInSeconds();
    // Plug-ins set up without the host still have the statistics record in this cache.
    if (auto stats =
            std::dynamic_pointer_cast<TypedDataModel<StatsDatabase>>(FindModel(StatsDatabase::kTypeName)))
        return stats->value.appTimeInSeconds;
    // No statistics at all: the run's own real time still spaces the flushes out.
    return eng::Engine::Current().time().unscaledTime;
}

void DatastoreHandler::SaveDataModelToDisk(const DataModelPtr& datamodel, float waitSecond) {
    if (!datamodel) {
        if (LogEnabled()) eng::Log::Info("[Datastore] SaveDataModelToDisk() - datamodel is null");
        return;
    }
    // A wait of NaN seconds would never end and would hold every later save back with it.
    if (waitSecond == 0 || std::isnan(waitSecond)) {
        SaveDataModelToDisk(datamodel);
        return;
    }
    SaveModelToBuffer(datamodel);
    if (waitSecond < 0) {
        StopRoutine(kDelayedSaveRoutine);
        StartRoutine(kDelayedSaveRoutine, SaveModelToDiskDelay(waitSecond));
    } else if (!isStartSave_) {
        StartRoutine(kDelayedSaveRoutine, SaveModelToDiskDelay(waitSecond));
    }
}

eng::Routine DatastoreHandler::SaveModelToDiskDelay(float waitSecond) {
    isStartSave_ = true;
    if (LogEnabled() && ZulKey::EnableDatastoreCountLog)
        eng::Log::Info("Start waiting to save: " + tech::FormatRoundTripFloat(waitSecond) + " second");
    if (waitSecond < 0) {
        co_await eng::EndOfFrame();
        co_await eng::EndOfFrame();
    } else {
        co_await eng::WaitForSeconds(waitSecond);
    }
    SaveBufferToDisk();
    isStartSave_ = false;
}

void DatastoreHandler::SaveModelToBuffer(const DataModelPtr& datamodel) {
    if (!datamodel) return;
    const bool countLog = LogEnabled() && ZulKey::EnableDatastoreCountLog;
    for (const DataModelPtr& m : waitToSaveDataModels) {
        if (std::string_view(m->TypeName()) == datamodel->TypeName()) {
            if (countLog)
                eng::Log::Info(std::string("Already exist model: ") + datamodel->TypeName() +
                               " in WaitingSaveArea");
            return;
        }
    }
    waitToSaveDataModels.push_back(datamodel);
    if (countLog) eng::Log::Info(std::string("WaitingSaveArea add: ") + datamodel->TypeName());
}

void DatastoreHandler::SaveBufferToDisk() {
    std::vector<DataModelPtr> pending;
    pending.swap(waitToSaveDataModels);
    for (const DataModelPtr& m : pending) SaveDataModelToDisk(m);
}

void DatastoreHandler::SaveAllModelsToDisk() {
    std::vector<DataModelPtr> all = datamodels;  // a write never changes the cache, but stay safe
    for (const DataModelPtr& m : all) SaveDataModelToDisk(m);
}

void DatastoreHandler::SaveAllModelsToDisk(float second) {
    std::vector<DataModelPtr> all = datamodels;
    for (const DataModelPtr& m : all) SaveDataModelToDisk(m, second);
}

// ---------------------------------------------------------------------------------------------
// Files, dump and deletion

std::optional<std::string> DatastoreHandler::ReadFileText(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

void DatastoreHandler::DeleteModelFile(std::string_view typeName) {
    std::error_code ec;
    fs::path path = ModelFilePath(typeName);
    if (fs::is_directory(DatastoreFolder(), ec) && fs::is_regular_file(path, ec)) {
        fs::remove(path, ec);
        if (ec) eng::Log::Error("[Datastore] Unable to delete " + path.string() + ": " + ec.message());
    }
}

std::optional<std::string> DatastoreHandler::_ReadAllModelsFromDiskAsXmlString() {
    std::error_code ec;
    if (!fs::is_directory(DatastoreFolder(), ec)) return std::nullopt;
    std::string all;
    for (const DataModelPtr& m : datamodels) all += Store().GetString(m->TypeName()) + "\n\n\n";
    return all;
}

void DatastoreHandler::__DeleteAllModelsFromDisk() {
    std::error_code ec;
    const fs::path folder = DatastoreFolder();
    if (fs::exists(folder, ec)) {
        fs::remove_all(folder, ec);
        if (ec) eng::Log::Error("[Datastore] Unable to delete " + folder.string() + ": " + ec.message());
    }
    // A save still waiting would write a deleted record back into the emptied store.
    StopRoutine(kDelayedSaveRoutine);
    isStartSave_ = false;
    waitToSaveDataModels.clear();
    datamodels.clear();
    // Deleting everything is the player's own choice: nothing damaged is held back any more.
    unkeptDamagedTexts_.clear();
    gameDatabase_.reset();
    Store().DeleteAll();
    // Committed at once: otherwise the deleted data would come back if the app ended before the
    // next flush was due.
    storeHasUnflushedWrites_ = true;
    CommitStore();
    Init();
}

// ---------------------------------------------------------------------------------------------
// Going to the background

void DatastoreHandler::_OnApplicationPause(bool pauseStatus) {
    if (!pauseStatus) return;
    SaveAllModelsToDisk();
    // The system may end a paused app without another word, so what was just written is
    // committed now, whatever the flush interval says.
    if (storeHasUnflushedWrites_) CommitNow();
    if (!LogEnabled()) return;
    if (m_writeToDiskCount > 50) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.0f", std::round(m_maxDiskAccessTimeInMs));
        eng::Log::Info(
            "[Datastore] Session WriteToDiskCount = [ " + std::to_string(m_writeToDiskCount) +
            " ] times\n(If this number is too large, write to disk might be called too many times.)\n\n"
            "Longest disk Access: Time=[ " +
            ms + "ms ], Model=[ " + m_maxDiskAccessModelName + " ], Access=[ " +
            (m_maxDiskAccessIsWrite ? "write" : "read") + " ]\n");
    }
    m_writeToDiskCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Counters and timing

void DatastoreHandler::CountAccess(const std::string& name, bool isWrite) {
    if (!ZulKey::EnableDatastoreCountLog) return;
    int count = 0;
    if (name == ::GameDatabase::kTypeName)
        count = isWrite ? ++GameDbSaveCount : ++GameDbLoadCount;
    else if (name == StatsDatabase::kTypeName)
        count = isWrite ? ++StatsDbSaveCount : ++StatsDbLoadCount;
    eng::Log::Info((isWrite ? "Save Log: " : "Load Log: ") + name + ", Count: " + std::to_string(count));
}

DatastoreHandler::Stopwatch DatastoreHandler::StartStopwatch() const {
    if (!LogEnabled()) return {};
    return {true, AccessClock()};
}

void DatastoreHandler::StopStopwatch(const Stopwatch& watch, const std::string& name, bool isWrite) {
    if (!watch.running || !LogEnabled()) return;
    double ms = std::chrono::duration<double, std::milli>(AccessClock() - watch.start).count();
    if (ms > m_maxDiskAccessTimeInMs) {
        m_maxDiskAccessTimeInMs = ms;
        m_maxDiskAccessModelName = name;
        m_maxDiskAccessIsWrite = isWrite;
    }
}

// ---------------------------------------------------------------------------------------------
// Debug menu

void DatastoreHandler::_ToggleLogEnabled() {
    ToggleLogEnabled("Datastore");
}

void DatastoreHandler::_PrintAllData() {
    eng::Log::Info("[Datastore] All Data on disk:\n\n" + _ReadAllModelsFromDiskAsXmlString().value_or("") +
                   "\n\n");
    ReportStatus("Data printed on log. See log.");
}

void DatastoreHandler::_DeleteAllData() {
    __DeleteAllModelsFromDisk();
    ReportStatus("[Datastore] All data reset. Please restart app.");
}

void DatastoreHandler::_DeleteAllDataAndInitGameMgr() {
    __DeleteAllModelsFromDisk();
    // Re-initialise the game the way the game entry's own reset does, so the game runs on the
    // fresh record instead of the state it built from the deleted one. Button actions run in
    // the input step of a frame, where that reset runs too.
    Registry::RestartGame();
    ReportStatus("[Datastore] All data reset. Init GameMgr.");
}

void DatastoreHandler::_RegisterBackdoor() {
    BackdoorHandler* menu = Backdoor();
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ Datastore ]");
    auto action = [this](void (DatastoreHandler::*fn)()) { return BackdoorHandler::Bind(this, fn); };
    menu->DoAddButton(page, "Enable/Disable Logs", action(&DatastoreHandler::_ToggleLogEnabled));
    menu->DoAddButton(
        page, "Save all models to disk",
        action(static_cast<void (DatastoreHandler::*)()>(&DatastoreHandler::SaveAllModelsToDisk)));
    menu->DoAddButton(page, "Print all Db", action(&DatastoreHandler::_PrintAllData));
    menu->DoAddSpacing(page);
    menu->DoAddButton(page, "Reset all Data", action(&DatastoreHandler::_DeleteAllDataAndInitGameMgr));
}
