// The settings store file as the game reads it at start, through a real file in a private folder
// (on tmpfs when there is one, so the fsyncs of a flush cost nothing). The folder is made under
// $VOLTARO_FUZZ_TMPDIR when that is set (scripts/fuzz points it at a folder it removes afterwards,
// since a crashed run cannot clean up), else under /dev/shm or the system's temporary folder.
//
// Each input is used twice:
//  - as the text of settings.json: a text the store reads must be written back so that it reads
//    to the same entries, and writing those again gives the same text; a text it refuses must be
//    kept byte for byte as the damaged copy, with the store starting empty;
//  - as a list of keys and values of any bytes (split by FuzzedDataProvider): whatever the game
//    stores must read back the same after a flush, which is what the hex-tagged form is for.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

#include "FuzzCheck.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;

namespace {

using fuzz::Shown;

fs::path g_folder;

void RemoveFolder() {
    std::error_code ec;
    if (!g_folder.empty()) fs::remove_all(g_folder, ec);
}

void ClearFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_folder, ec)) fs::remove_all(entry.path(), ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    FUZZ_CHECK(out.good(), "cannot write the input to " + path.string());
}

void CheckStoreFile(const std::string& text) {
    ClearFolder();
    const fs::path file = g_folder / eng::SettingsStore::kFileName;
    WriteFile(file, text);

    eng::SettingsStore first(g_folder);
    if (first.DamagedCopy()) {
        FUZZ_CHECK(first.Entries().empty(), "a refused store file left entries behind");
        FUZZ_CHECK(!fs::exists(file), "a refused store file stayed in place");
        FUZZ_CHECK(ReadFile(*first.DamagedCopy()) == text,
                   "the damaged copy differs from the refused text " + Shown(text));
        return;
    }
    FUZZ_CHECK(first.Flush(), "the flush of a read store failed");
    const std::string written = ReadFile(file);

    eng::SettingsStore second(g_folder);
    FUZZ_CHECK(!second.DamagedCopy(),
               "the store refused its own file " + Shown(written) + ", written from " + Shown(text));
    FUZZ_CHECK(second.Entries() == first.Entries(),
               "the store's own file " + Shown(written) + " reads to other entries than " + Shown(text));
    FUZZ_CHECK(second.Flush(), "the second flush failed");
    FUZZ_CHECK(ReadFile(file) == written,
               "writing the same entries twice gave two texts, from " + Shown(text));
}

void CheckStoredEntries(const uint8_t* data, size_t size) {
    ClearFolder();
    FuzzedDataProvider input(data, size);
    std::map<std::string, std::string, std::less<>> expected;
    eng::SettingsStore store(g_folder);
    while (input.remaining_bytes() > 0) {
        std::string key = input.ConsumeRandomLengthString();
        std::string value = input.ConsumeRandomLengthString();
        // Now and then a key goes again, as a game deletes what it no longer keeps.
        if (!value.empty() && value[0] == '\x7f') {
            store.DeleteKey(key);
            expected.erase(key);
            continue;
        }
        store.SetString(key, value);
        expected[key] = value;
    }
    FUZZ_CHECK(store.Entries() == expected, "the store in memory holds other entries than were set");
    FUZZ_CHECK(store.Flush(), "the flush failed");

    eng::SettingsStore reread(g_folder);
    const std::string written = ReadFile(g_folder / eng::SettingsStore::kFileName);
    FUZZ_CHECK(!reread.DamagedCopy(), "the store refused the file it wrote: " + Shown(written));
    for (const auto& [key, value] : expected) {
        FUZZ_CHECK(reread.HasKey(key), "the key " + Shown(key) + " was lost by a flush: " + Shown(written));
        FUZZ_CHECK(reread.GetString(key) == value, "the value of " + Shown(key) + " changed from " +
                                                       Shown(value) + " to " + Shown(reread.GetString(key)));
    }
    FUZZ_CHECK(reread.Entries().size() == expected.size(), "a flush added entries: " + Shown(written));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    fs::path base;
    if (const char* given = std::getenv("VOLTARO_FUZZ_TMPDIR"); given && *given) {
        base = given;
    } else {
        base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
    }
    std::string pattern = (base / "voltaro-fuzz-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror(("fuzz_store: cannot make a folder like " + pattern).c_str());
        std::exit(1);
    }
    g_folder = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckStoreFile(std::string(reinterpret_cast<const char*>(data), size));
    CheckStoredEntries(data, size);
    return 0;
}
