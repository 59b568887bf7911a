#pragma once
// The key-value settings store and the app's persistent data folder.
//
// The store keeps string values by key in memory; Flush() commits them to one file in the data
// folder (a JSON object of strings; keys and values may hold any bytes) by writing a temporary
// file, syncing it and renaming it over the old one, so a crash at any moment leaves the old or
// the new contents on disk, never a mix. A store file that cannot be read at start is moved aside
// (never deleted), the problem is logged, and the store starts empty.
//
// Commit() does the same without making the frame wait for the disk: the text is handed to one
// writer thread that writes, syncs and renames it. Commits are written in order, and a commit
// handed over while an earlier one is still queued replaces it (the newest text wins), so the file
// always holds one whole commit. A commit whose text is the one last written is skipped. Going to
// the background waits for the writer (WaitForWriter), and the store's end writes what is queued.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The store writes through WriteFileAtomically, which other writers of whole files share.
#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace eng {

// The user's data folder for the game: $XDG_DATA_HOME/voltaro when that is an absolute path, else
// $HOME/.local/share/voltaro, else ./voltaro-data when HOME is not set either.
std::filesystem::path DefaultDataFolder();

class SettingsStore {
  public:
    static constexpr const char* kFileName = "settings.json";

    // Loads <folder>/settings.json when it exists. The folder is created on the first flush.
    explicit SettingsStore(std::filesystem::path folder);
    // Writes what is still queued, then stops the writer.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Commits the in-memory contents to disk. Returns false (and logs) when that failed; the
    // in-memory contents are kept either way. A failure that repeats is logged once, then at most
    // once a minute of the app's clock.
    // Waits for the write (at most kFlushWait) and returns false when it failed or did not finish.
    bool Flush();
    // Hands the contents to the writer thread and returns at once. Returns false (and logs) when
    // the store cannot be committed now; whether the write itself worked is told later, through
    // onWriteFinished and LastFlushError. A failed write's text is handed over again on the next
    // commit, so a failure that clears up heals then.
    bool Commit();
    // Waits until every handed-over commit is on disk (or failed), at most `limit`. Returns false
    // when a write failed or the limit ran out; the latter is logged as an error.
    bool WaitForWriter(std::chrono::milliseconds limit);
    static constexpr std::chrono::milliseconds kFlushWait{10000};
    // Whether a handed-over commit is still queued or being written.
    bool WritePending() const;
    // Takes in what the writer finished since the last look: a failure is logged (and kept in
    // LastFlushError), a success clears it, and onWriteFinished hears of either. Commit, Flush and
    // WaitForWriter look themselves; the engine looks once a frame.
    void CollectWrites();
    // Told on the main thread, from CollectWrites, whether the newest finished commit reached the
    // disk. Commits replaced by a newer one before they were written are not told of.
    std::function<void(bool written)> onWriteFinished;
    // Runs on the writer thread before each write (tests hold the writer with it). Set it before
    // the first commit.
    std::function<void()> beforeEachWrite;
    // Why the last flush failed (what could not be done, with the path and the system's reason);
    // empty after a flush that succeeded.
    const std::string& LastFlushError() const { return lastFlushError_; }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path FilePath() const { return folder_ / kFileName; }
    const std::map<std::string, std::string, std::less<>>& Entries() const { return values_; }
    // Where an unreadable store file was moved at start (or, when that failed, at the first
    // flush), if that happened.
    const std::optional<std::filesystem::path>& DamagedCopy() const { return damagedCopy_; }
    // How many times Flush was called, whether or not the write succeeded.
    int FlushCount() const { return flushCount_; }
    // How many commits reached the disk (skipped and replaced ones do not count).
    int WriteCount() const;

  private:
    void Load();
    std::string Serialize() const;
    // Serialises and hands the text over; false when that could not be done.
    bool HandOver();
    void RunWriter();
    // Writes the queued text, if any, on the calling thread: the writer's loop, or the commit
    // itself in a build without threads.
    void WriteQueued();
    void WriteQueued(std::unique_lock<std::mutex>& lock);

    std::filesystem::path folder_;
    std::map<std::string, std::string, std::less<>> values_;
    std::optional<std::filesystem::path> damagedCopy_;
    int flushCount_ = 0;
    // An unreadable store file could not be moved aside at start: never write over it.
    bool unreadFileInTheWay_ = false;
    std::string lastFlushError_;
    LogThrottle flushErrors_;

    // The writer thread, started by the first commit. Only the main thread touches the members
    // above; these below are shared with the writer under writerMutex_.
    std::thread writer_;
    mutable std::mutex writerMutex_;
    std::condition_variable writerWake_;  // a commit was handed over, or the store ends
    std::condition_variable writerDone_;  // a write finished
    std::optional<std::string> queuedText_;
    uint64_t queuedTicket_ = 0;    // the newest commit handed over
    uint64_t finishedTicket_ = 0;  // the newest commit the writer finished (or replaced)
    uint64_t collectedTicket_ = 0;
    std::string finishedError_;  // of the newest finished write; empty when it succeeded
    int writeCount_ = 0;
    bool stopWriter_ = false;
    // What the file looked like right after the newest write: a file changed or removed since is
    // written again even when the text is the same.
    struct FileId {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileId&) const = default;
    };
    std::optional<FileId> writtenFile_;
    bool HandedTextIsOnDiskOrQueued();
    // The text of the newest commit handed over and not known to have failed: the same text again
    // is not written again.
    std::optional<std::string> handedText_;
};

// Moves `path` aside to a free name "<name>.damaged-N" beside it and returns the new path.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path);

}  // namespace eng
