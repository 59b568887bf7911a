#include "web/BrowserStorage.h"

#include <emscripten.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

#include "engine/Log.h"

namespace {

// clang-format off
// 1: stored; 0: the browser refused it (the quota is full); -1: no storage at all.
EM_JS(int, JsStoreItem, (const char* key, const unsigned char* data, int length), {
    var ls;
    try { ls = window.localStorage; } catch (e) { return -1; }
    if (!ls) return -1;
    var parts = [];
    for (var i = 0; i < length; i += 8192)
        parts.push(String.fromCharCode.apply(null, HEAPU8.subarray(data + i, data + Math.min(length, i + 8192))));
    try { ls.setItem(UTF8ToString(key), parts.join("")); } catch (e) { return 0; }
    return 1;
});

// Copies the text stored under `key` into `out` (at most `size` bytes with its end): its length in
// UTF-8 bytes, -1 when there is none, -2 when there is no storage at all.
EM_JS(int, JsReadText, (const char* key, char* out, int size), {
    var ls;
    try { ls = window.localStorage; } catch (e) { return -2; }
    if (!ls) return -2;
    var text;
    try { text = ls.getItem(UTF8ToString(key)); } catch (e) { return -2; }
    if (text === null) return -1;
    stringToUTF8(text, out, size);
    return lengthBytesUTF8(text);
});

// Removes the keys under `prefix` whose file is not in `present` (names joined by "\n").
EM_JS(void, JsDropOtherItems, (const char* prefix, const char* present), {
    var ls;
    try { ls = window.localStorage; } catch (e) { return; }
    if (!ls) return;
    var pre = UTF8ToString(prefix);
    var keep = {};
    UTF8ToString(present).split('\n').forEach(function(name) { if (name) keep[pre + name] = true; });
    var stale = [];
    for (var i = 0; i < ls.length; ++i) {
        var k = ls.key(i);
        if (k && k.indexOf(pre) === 0 && !keep[k]) stale.push(k);
    }
    stale.forEach(function(k) { ls.removeItem(k); });
});

// Writes every stored file into `folder`; the number written, or -1 when there is no storage.
EM_JS(int, JsRestoreItems, (const char* prefix, const char* folder), {
    var ls;
    try { ls = window.localStorage; } catch (e) { return -1; }
    if (!ls) return -1;
    var pre = UTF8ToString(prefix), dir = UTF8ToString(folder);
    var count = 0;
    for (var i = 0; i < ls.length; ++i) {
        var k = ls.key(i);
        if (!k || k.indexOf(pre) !== 0) continue;
        var rel = k.substring(pre.length);
        // Only plain paths inside the folder: a key is outside input like any stored text.
        if (!rel || rel[0] === '/' || rel.split('/').some(function(p) { return p === "" || p === "." || p === ".."; }))
            continue;
        var text = ls.getItem(k);
        var bytes = new Uint8Array(text.length);
        for (var j = 0; j < text.length; ++j) bytes[j] = text.charCodeAt(j) & 255;
        var path = dir + '/' + rel;
        FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
        ++count;
    }
    return count;
});
// clang-format on

}  // namespace

namespace web {

std::uint64_t ParseGeneration(std::string_view stored) {
    if (stored.empty() || stored.size() > 18) return 0;
    std::uint64_t value = 0;
    for (char c : stored) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

namespace {

// The stored generation; -1 when the browser keeps no data for the page.
std::int64_t StoredGeneration() {
    const std::string key(BrowserStorage::kGenerationKey);
    char text[24] = {};
    const int length = JsReadText(key.c_str(), text, static_cast<int>(sizeof text));
    if (length == -2) return -1;
    if (length < 0 || length >= static_cast<int>(sizeof text)) return 0;
    return static_cast<std::int64_t>(ParseGeneration(std::string_view(text, static_cast<size_t>(length))));
}

}  // namespace

bool BrowserStorage::Kept(std::string_view relative) {
    return relative != "analytics.jsonl";
}

bool BrowserStorage::Restore() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::string prefix(kKeyPrefix), folder = folder_.string();
    if (JsRestoreItems(prefix.c_str(), folder.c_str()) < 0) {
        available_ = false;
        eng::Log::Warning(
            "Storage: the browser keeps no data for this page; progress lasts until it is closed");
        return false;
    }
    generation_ = static_cast<std::uint64_t>(std::max<std::int64_t>(0, StoredGeneration()));
    return true;
}

SaveResult BrowserStorage::Save() {
    if (stopped_) return SaveResult::Stopped;
    if (!available_) return SaveResult::Failed;
    const std::int64_t stored = StoredGeneration();
    if (stored >= 0 && !MayWrite(static_cast<std::uint64_t>(stored), generation_)) {
        stopped_ = true;
        eng::Log::Warning("Storage: another tab stored newer progress (generation " + std::to_string(stored) +
                          ", this tab's is " + std::to_string(generation_) + "); this tab writes no more");
        return SaveResult::Stale;
    }
    // The generation goes up before the files: should a file then be refused, a tab that fell
    // behind is still kept from writing over what did get stored.
    const std::string next = std::to_string(std::max<std::int64_t>(stored, 0) + 1);
    const std::string generationKey(kGenerationKey);
    const int bumped =
        stored < 0 ? -1
                   : JsStoreItem(generationKey.c_str(), reinterpret_cast<const unsigned char*>(next.data()),
                                 static_cast<int>(next.size()));
    if (bumped != 1) {
        lastError_ = std::string("the browser refused to store the record's generation (") +
                     (bumped == 0 ? "its storage for this page is full" : "it keeps no data for this page") +
                     ")";
        if (!warned_) {
            warned_ = true;
            eng::Log::Error("Storage: " + lastError_ +
                            "; the game keeps its data in memory and tries again at the next save");
        }
        return SaveResult::Failed;
    }
    generation_ = ParseGeneration(next);
    const std::string prefix(kKeyPrefix);
    std::string present;
    bool ok = true;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = std::filesystem::relative(it->path(), folder_, ec).generic_string();
        if (ec || !Kept(relative)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        const std::string key = prefix + relative;
        const int stored = JsStoreItem(key.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        present += relative + "\n";
        if (stored == 1) continue;
        ok = false;
        lastError_ = "the browser refused to store '" + relative + "' (" +
                     (stored == 0 ? "its storage for this page is full" : "it keeps no data for this page") +
                     ")";
    }
    // Keys of files that are gone go too, but only after a complete copy: a failed one keeps
    // whatever older copy storage still has.
    if (ok) {
        JsDropOtherItems(prefix.c_str(), present.c_str());
        lastError_.clear();
        warned_ = false;
    } else if (!warned_) {
        warned_ = true;
        eng::Log::Error("Storage: " + lastError_ +
                        "; the game keeps its data in memory and tries again at the next save");
    }
    return ok ? SaveResult::Saved : SaveResult::Failed;
}

}  // namespace web
