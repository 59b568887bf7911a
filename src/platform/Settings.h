#pragma once
// The key-value settings store and the app's persistent data folder.
//
// The store keeps string values by key in memory; Flush() commits them to one file in the data
// folder (a JSON object of strings; keys and values may hold any bytes) by writing a temporary
// file, syncing it and renaming it over the old one, so a crash at any moment leaves the old or
// the new contents on disk, never a mix. A store file that cannot be read at start is moved aside
// (never deleted), the problem is logged, and the store starts empty.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"

namespace eng {

// The user's data folder for the game: $XDG_DATA_HOME/voltaro when that is an absolute path, else
// $HOME/.local/share/voltaro, else ./voltaro-data when HOME is not set either.
std::filesystem::path DefaultDataFolder();

class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.json";

    // Loads <folder>/settings.json when it exists. The folder is created on the first flush.
    explicit SettingsStore(std::filesystem::path folder);

    bool HasKey(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Commits the in-memory contents to disk. Returns false (and logs) when that failed; the
    // in-memory contents are kept either way. A failure that repeats is logged once, then at most
    // once a minute of the app's clock.
    bool Flush();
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

private:
    void Load();
    std::string Serialize() const;

    std::filesystem::path folder_;
    std::map<std::string, std::string, std::less<>> values_;
    std::optional<std::filesystem::path> damagedCopy_;
    int flushCount_ = 0;
    // An unreadable store file could not be moved aside at start: never write over it.
    bool unreadFileInTheWay_ = false;
    std::string lastFlushError_;
    LogThrottle flushErrors_;
};

// Writes `text` to `path` atomically (temporary file, fsync, rename, fsync of the folder).
// Creates the folder when needed. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// Moves `path` aside to a free name "<name>.damaged-N" beside it and returns the new path.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path);

}  // namespace eng
