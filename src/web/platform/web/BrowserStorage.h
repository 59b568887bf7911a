#pragma once
// Keeps the game's data folder in the browser's localStorage, so saves survive reloads and
// browser restarts.
//
// The engine's store writes real files (temporary file, rename) into a folder of emscripten's
// in-memory file system; after every flush the folder's files are copied into localStorage, one
// key per file ("voltaro:" + the path inside the folder), and before the engine starts the keys
// are written back as files. So the store, a damaged file kept aside and the records' recovered
// copies all read back as on a native build. A file is stored as its bytes, one character per
// byte, so any content survives.

#include <filesystem>
#include <string>
#include <string_view>

namespace web {

class BrowserStorage {
  public:
    static constexpr std::string_view kKeyPrefix = "voltaro:";

    explicit BrowserStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Writes every stored file into the folder (made when missing). False when the browser
    // offers no storage (disabled, or a private window that refuses it): the game then runs
    // with nothing kept, and says so once.
    bool Restore();
    // Copies the folder's files into storage and drops the keys of files that are gone. The
    // append-only analytics log stays in memory only: it grows without end, and localStorage
    // holds a few megabytes. False (logged once per kind of failure) when storage refused a file;
    // the files stay in memory and the next save tries again.
    bool Save();

    // Whether `relative` (a path inside the folder) is kept in storage.
    static bool Kept(std::string_view relative);

    const std::string& LastError() const { return lastError_; }

  private:
    std::filesystem::path folder_;
    bool available_ = true;
    bool warned_ = false;
    std::string lastError_;
};

}  // namespace web
