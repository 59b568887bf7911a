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
//
// Two tabs of the page share one storage. So that a tab that fell behind never puts back an older
// record over a newer one, every complete copy also bumps a generation kept beside the files
// (kGenerationKey): a tab remembers the generation it read or last wrote, and a copy goes ahead
// only while the stored one is not newer. A tab refused that way has been overtaken: it keeps its
// hands off storage from then on.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace web {

// The generation a stored text gives: a plain decimal count. Anything else (missing, a sign,
// other characters, too many digits) is 0, so a damaged count never locks every tab out.
std::uint64_t ParseGeneration(std::string_view stored);
// Whether a tab that holds `mine` may copy its files over storage whose generation is `stored`.
inline bool MayWrite(std::uint64_t stored, std::uint64_t mine) {
    return stored <= mine;
}

// What a copy into storage came to (the numbers are what the page's VoltaroStop answers).
enum class SaveResult {
    Saved = 0,    // every file is stored, under a new generation
    Stale = 1,    // another tab stored a newer record since this one read or wrote: nothing written
    Failed = 2,   // the browser refused a file (quota) or keeps no data for the page
    Stopped = 3,  // this tab has stopped writing (overtaken, or handed the game to another tab)
};

class BrowserStorage {
  public:
    static constexpr std::string_view kKeyPrefix = "voltaro:";
    // Outside the prefix, so it is never taken for a file.
    static constexpr std::string_view kGenerationKey = "voltaro-generation";

    explicit BrowserStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Writes every stored file into the folder (made when missing) and remembers the stored
    // generation. False when the browser offers no storage (disabled, or a private window that
    // refuses it): the game then runs with nothing kept, and says so once.
    bool Restore();
    // Copies the folder's files into storage and drops the keys of files that are gone, unless
    // the stored generation is newer than this tab's (Stale: nothing is written, and nothing is
    // from then on). The append-only analytics log stays in memory only: it grows without end,
    // and localStorage holds a few megabytes. Failed (logged once per kind of failure) when
    // storage refused a file; the files stay in memory and the next save tries again.
    SaveResult Save();
    // No more writes from this tab: the game went to another one.
    void Stop() { stopped_ = true; }
    std::uint64_t generation() const { return generation_; }

    // Whether `relative` (a path inside the folder) is kept in storage.
    static bool Kept(std::string_view relative);

    const std::string& LastError() const { return lastError_; }

  private:
    std::filesystem::path folder_;
    bool available_ = true;
    bool warned_ = false;
    bool stopped_ = false;
    std::uint64_t generation_ = 0;  // the generation this tab read or last wrote
    std::string lastError_;
};

}  // namespace web
