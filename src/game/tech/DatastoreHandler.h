#pragma once
// The datastore: loads a persisted record ("model") the first time it is asked for, keeps it in
// a cache for the rest of the run, and writes it back as text into the engine's key-value store
// under its type name, at once, after a delay, or when the app goes to the background.
//
// Records are handed out as references into the cache; they stay valid for the run because the
// cache owns them through shared pointers and a holder (the statistics plug-in, a pending save)
// keeps its record alive even after "delete everything" has emptied the cache.
//
// A stored text that cannot be read is never thrown away: a copy is kept in the data folder's
// "Recovered" folder before anything can write over it, the problem is logged, and a fresh record
// takes its place. A text that is a record but for some fields (a value of the wrong type or range)
// keeps the rest: each such field takes its default with a warning naming it, and the text is kept
// as an unreadable one is. That folder is outside "Datastores", so deleting all records keeps the copies.
// When no copy can be kept (a file where the folder belongs, a full disk), the record is not
// written over the damaged text; each later write tries the copy again first.
//
// The player's record is committed to disk with every write of it (a won level, a purchase): the
// system may end the app at any moment without a word, and progress must not go back. Other
// records ride along with the next commit, or with the flush at most once a minute of app time.
// A text that the reader would refuse (too long, too deeply nested) is never stored: the old
// stored text stays rather than be replaced by one that would reset the record on the next start.
//
// This header is all that the users of the player's record (GameDatabase()) and of the saves need;
// the typed access to the other records (GetModel<T> and the rest), which reads and writes their
// text forms, is defined in tech/DatastoreModels.h, so that the text forms' libraries are compiled
// only where records are read or written by type.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "tech/BasePlugin.h"
#include "tech/GameDatabase.h"

// A cached record of one of the persisted types.
class DataModel {
  public:
    virtual ~DataModel() = default;
    // The short type name: the record's key in the store.
    virtual const char* TypeName() const = 0;
    // The record's stored text, in the form the build stores records in (ZulKey::DatastoreSaveAsXml).
    virtual std::string ToStoredText() const = 0;
    virtual std::string ToXml() const = 0;
};

namespace tech {
struct FieldFallback;
}

// The cached record of type T (tech/DatastoreModels.h).
template <class T>
class TypedDataModel;

using DataModelPtr = std::shared_ptr<DataModel>;

// The datastore's operations that do not depend on a record type (those are templates on the
// class itself).
struct IDatastoreHandler {
    virtual ~IDatastoreHandler() = default;
    virtual ::GameDatabase& GameDatabase() = 0;
    virtual void SaveGameDbToDiskIfOk() = 0;
    virtual void SaveAllModelsToDisk() = 0;
    virtual void SaveAllModelsToDisk(float second) = 0;
    virtual void SaveModelToBuffer(const DataModelPtr& datamodel) = 0;
    virtual void SaveBufferToDisk() = 0;
    virtual std::optional<std::string> _ReadAllModelsFromDiskAsXmlString() = 0;
    virtual void __DeleteAllModelsFromDisk() = 0;
    virtual void _ToggleLogEnabled() = 0;
    virtual void _PrintAllData() = 0;
    virtual void _DeleteAllData() = 0;
    virtual void _DeleteAllDataAndInitGameMgr() = 0;
};

class DatastoreHandler : public BasePlugin, public IDatastoreHandler {
    ENGINE_COMPONENT(DatastoreHandler)
  public:
    static constexpr const char* kDelayedSaveRoutine = "_SaveModelToDiskDelay";

    // Called when a stored record cannot be read or parsed.
    std::function<void()> OnFailedToDeserializeDB;

    // Per-record counters of the count log (ZulKey::EnableDatastoreCountLog).
    int GameDbSaveCount = 0;
    int GameDbLoadCount = 0;
    int StatsDbSaveCount = 0;
    int StatsDbLoadCount = 0;
    // App time of the last flush of the store (-1 before the first) and the least app time
    // between two flushes.
    int saveDataLastTimeInSeconds = -1;
    int saveDataIntervalTimeInSeconds = 60;

    // The player's record, loaded by Init (or on first use, should anything ask before).
    ::GameDatabase& GameDatabase() override;
    void Init() override;
    void SaveGameDbToDiskIfOk() override;

    // The cached record of type T, loaded first when it is not cached.
    template <class T>
    T& GetModel();
    // The same, shared: for holders that keep the record beyond one call.
    template <class T>
    std::shared_ptr<T> GetModelShared();
    // Writes T's cached record at the end of the frame after next; nothing when T is not cached.
    template <class T>
    void SaveModelToDisk() {
        SaveModelToDisk<T>(-1.f);
    }
    // The same with a delay: 0 writes at once, a negative delay means "the end of the frame after
    // next" (each such request restarts the wait), a positive one waits that many seconds of game
    // time unless a delayed save is already waiting, which the record then joins.
    template <class T>
    void SaveModelToDisk(float second) {
        if (DataModelPtr model = FindModel(T::kTypeName)) SaveDataModelToDisk(model, second);
    }
    void SaveAllModelsToDisk() override;
    void SaveAllModelsToDisk(float second) override;
    void SaveModelToBuffer(const DataModelPtr& datamodel) override;
    void SaveBufferToDisk() override;
    // When T is cached, gives the cached record the new contents and writes it at once; nothing
    // when T is not cached. The cached record is changed in place, so everything holding it (the
    // GameDatabase accessor, the statistics plug-in) sees the new contents rather than keeping a
    // stale copy whose changes a later save would drop.
    template <class T>
    void OverwriteModelToDisk(T newDataModel);
    // The text of T's record file, or nothing when there is none (records are files only inside
    // the editor; on devices they live in the store).
    template <class T>
    std::optional<std::string> __ReadModelFromDiskAsXmlString() {
        return ReadFileText(ModelFilePath(T::kTypeName));
    }
    // The stored texts of all cached records, each followed by three line breaks; nothing when
    // the datastore folder does not exist.
    std::optional<std::string> _ReadAllModelsFromDiskAsXmlString() override;
    // Deletes the datastore folder, the cache, pending delayed saves and every entry of the
    // store (not only the datastore's), commits the empty store, and loads a fresh GameDatabase.
    void __DeleteAllModelsFromDisk() override;
    // Deletes T's record file when there is one, and drops T from the cache.
    template <class T>
    void __DeleteModelFromDisk() {
        DeleteModelFile(T::kTypeName);
        RemoveFromCache(T::kTypeName);
    }
    // Logs T's cached record as XML.
    template <class T>
    void _PrintModelFromCache();

    // Debug actions.
    void _ToggleLogEnabled() override;
    void _PrintAllData() override;
    void _DeleteAllData() override;
    void _DeleteAllDataAndInitGameMgr() override;

    void _RegisterBackdoor() override;
    void _OnApplicationPause(bool pauseStatus) override;

    // The slowest access measured while tech logs were on.
    double maxDiskAccessTimeInMs() const { return m_maxDiskAccessTimeInMs; }
    const std::string& maxDiskAccessModelName() const { return m_maxDiskAccessModelName; }
    bool maxDiskAccessIsWrite() const { return m_maxDiskAccessIsWrite; }
    bool isStartSave() const { return isStartSave_; }
    // Records not written because their damaged stored text could not be kept elsewhere first.
    const std::vector<std::string>& HeldBackRecords() const { return unkeptDamagedTexts_; }
    int writeToDiskCount() const { return m_writeToDiskCount; }

    // The cache and the buffer of records waiting for a delayed save, by type name.
    DataModelPtr FindModel(std::string_view typeName) const;
    std::vector<std::string> CachedModelNames() const;
    std::vector<std::string> BufferedModelNames() const;

    // <data folder>/Datastores, where record files would live; created before every write.
    static std::filesystem::path DatastoreFolder();
    // <data folder>/Recovered, where unreadable stored texts are kept.
    static std::filesystem::path RecoveredFolder();
    static std::filesystem::path ModelFilePath(std::string_view typeName);

    // The clock accesses are timed with; tests put a scripted one in its place.
    using AccessClockFn = std::chrono::steady_clock::time_point (*)();
    static inline AccessClockFn AccessClock = &std::chrono::steady_clock::now;

  private:
    struct Stopwatch {
        bool running = false;
        std::chrono::steady_clock::time_point start{};
    };
    struct StoredText {
        bool exists = false;
        bool readOk = false;
        std::string text;
    };

    template <class T>
    std::shared_ptr<TypedDataModel<T>> ModelOf();
    template <class T>
    std::shared_ptr<TypedDataModel<T>> LoadModel();

    // The one place every write goes through, and its delayed form.
    void SaveDataModelToDisk(const DataModelPtr& datamodel);
    void SaveDataModelToDisk(const DataModelPtr& datamodel, float waitSecond);
    void Write(const DataModel& datamodel, const std::string& name);
    eng::Routine SaveModelToDiskDelay(float waitSecond);
    bool FlushIfDue();
    bool CommitNow();
    bool CommitStore();
    bool DamagedTextIsKept(const std::string& name);
    double AppTimeInSeconds() const;

    StoredText ReadStoredText(const std::string& name);
    void ReportUnparsable(const std::string& name, const std::string& text, const std::string& error);
    // A record read but for some fields: one warning per field, and the text as stored is kept as
    // an unreadable one is, since the next write of the record replaces those values.
    void ReportFieldFallbacks(const std::string& name, const std::string& text,
                              const std::vector<tech::FieldFallback>& fallbacks);
    // Keeps `text` in the Recovered folder, or notes that the record must not be written over it
    // until it is kept; said as `what` ("unreadable" or "partly read").
    void KeepDamagedText(const std::string& name, const std::string& text, const char* what);
    // Nothing when the copy was kept, else why not.
    std::optional<std::string> KeepUnreadableText(const std::string& name, const std::string& text,
                                                  const char* what = "unreadable");
    void ProveStorable(const DataModel& model);
    void PutInCache(const DataModelPtr& model);
    void RemoveFromCache(std::string_view typeName);
    void DeleteModelFile(std::string_view typeName);
    static std::optional<std::string> ReadFileText(const std::filesystem::path& path);
    void CountAccess(const std::string& name, bool isWrite);
    Stopwatch StartStopwatch() const;
    void StopStopwatch(const Stopwatch& watch, const std::string& name, bool isWrite);

    std::vector<DataModelPtr> datamodels;            // the cache, in order of first loading
    std::vector<DataModelPtr> waitToSaveDataModels;  // waiting for the delayed save
    std::shared_ptr<TypedDataModel<::GameDatabase>> gameDatabase_;
    double m_maxDiskAccessTimeInMs = 0;
    std::string m_maxDiskAccessModelName;
    bool m_maxDiskAccessIsWrite = true;
    bool isStartSave_ = false;
    int m_writeToDiskCount = 0;
    bool storeHasUnflushedWrites_ = false;
    // The store writes its commits on its own thread, so whether a commit reached the disk is
    // known a little later (OnCommitWritten). Until then these say what rides on it.
    void OnCommitWritten(bool written);
    std::string writingModelName_;    // the record being written now
    std::string committedModelName_;  // the first record committed since the last outcome
    int writesAwaitingTheDisk_ = 0;   // counted in m_writeToDiskCount, not yet known on disk
    std::shared_ptr<DatastoreHandler*> self_ = std::make_shared<DatastoreHandler*>(this);
    // Records whose unreadable stored text has no copy yet: they are not written over it.
    std::vector<std::string> unkeptDamagedTexts_;
    // Write failures repeat with every save; each is said once, then at most once a minute.
    eng::LogThrottle writeErrors_;
};
