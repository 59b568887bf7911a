#include "engine/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// The store file is a JSON object of strings, and JSON text must be UTF-8. Keys and values may
// hold any bytes, though (a record's text, a name typed on a device), so a string that is not
// valid UTF-8 is written in a tagged hexadecimal form instead. A valid string that happens to start
// with the tag is tagged too, so reading is never ambiguous. Everything else is stored as it is,
// which keeps the file readable by a person and by any JSON tool.
constexpr std::string_view kHexTag = "\x01hex:";

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c == 0xE0) {
            len = 3, lo = 0xA0;  // no overlong forms
        } else if (c >= 0xE1 && c <= 0xEC) {
            len = 3;
        } else if (c == 0xED) {
            len = 3, hi = 0x9F;  // no surrogates
        } else if (c >= 0xEE && c <= 0xEF) {
            len = 3;
        } else if (c == 0xF0) {
            len = 4, lo = 0x90;  // no overlong forms
        } else if (c >= 0xF1 && c <= 0xF3) {
            len = 4;
        } else if (c == 0xF4) {
            len = 4, hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (n - i < len) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (size_t k = 2; k < len; ++k) {
            const auto ck = static_cast<unsigned char>(s[i + k]);
            if (ck < 0x80 || ck > 0xBF) return false;
        }
        i += len;
    }
    return true;
}

std::string EncodeForFile(std::string_view raw) {
    if (IsValidUtf8(raw) && raw.substr(0, kHexTag.size()) != kHexTag) return std::string(raw);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(kHexTag);
    out.reserve(kHexTag.size() + raw.size() * 2);
    for (char ch : raw) {
        const auto b = static_cast<unsigned char>(ch);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes EncodeForFile; nothing when a tagged string is malformed (the file was not written by us).
std::optional<std::string> DecodeFromFile(const std::string& stored) {
    if (stored.compare(0, kHexTag.size(), kHexTag) != 0) return stored;
    const std::string_view hex = std::string_view(stored).substr(kHexTag.size());
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int h = HexDigit(hex[i]), l = HexDigit(hex[i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>((h << 4) | l);
    }
    return out;
}

// Reads the whole file; nothing (with the reason) when it cannot be read.
std::optional<std::string> ReadWholeFile(const fs::path& path, std::string* reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = std::string("cannot open it: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        *reason = "cannot read it";
        return std::nullopt;
    }
    return std::move(buffer).str();
}

// Parses the store file's text; nothing (with the reason) when it is not ours to trust.
std::optional<std::map<std::string, std::string, std::less<>>> ParseStore(const std::string& text,
                                                                          std::string* reason) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        *reason = text.empty() ? "it is empty" : "it is not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        *reason = "it is not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) {
            *reason = "the value of \"" + it.key() + "\" is not a string";
            return std::nullopt;
        }
        auto key = DecodeFromFile(it.key());
        auto value = DecodeFromFile(it.value().get_ref<const std::string&>());
        if (!key || !value) {
            *reason = "the entry \"" + it.key() + "\" has a malformed encoded text";
            return std::nullopt;
        }
        values[std::move(*key)] = std::move(*value);
    }
    return values;
}

// What identifies the file's contents cheaply: the same file, not written since.
template <class Id>
std::optional<Id> IdentifyFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Id id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

}  // namespace

fs::path DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        // The XDG rules say a relative value is invalid and must be ignored.
        fs::path base(xdg);
        if (base.is_absolute()) return base / "voltaro";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "voltaro";
    return fs::path("voltaro-data");
}

std::optional<fs::path> KeepAside(const fs::path& path) {
    constexpr int kMaxCopies = 10000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        fs::path candidate = path;
        candidate += ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        // A hard link fails instead of replacing a copy that appeared meanwhile.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            return candidate;
        }
        if (errno == EEXIST) continue;
        // No hard links here (some file systems, or a folder in the file's place): a plain rename
        // onto the name just checked to be free.
        if (::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

SettingsStore::SettingsStore(fs::path folder) : folder_(std::move(folder)) {
    Load();
}

void SettingsStore::Load() {
    values_.clear();
    damagedCopy_.reset();
    unreadFileInTheWay_ = false;

    // A temporary file is the remains of a flush that never reached its rename; the store file
    // still holds the contents before that flush, so the leftover carries nothing to keep.
    std::error_code ec;
    fs::remove(TemporaryPathFor(FilePath()), ec);

    const fs::path file = FilePath();
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return;  // first run

    std::string reason;
    std::optional<std::string> text;
    if (fs::is_directory(status)) {
        reason = "it is a folder";
    } else {
        text = ReadWholeFile(file, &reason);
    }
    if (text) {
        if (auto parsed = ParseStore(*text, &reason)) {
            values_ = std::move(*parsed);
            return;
        }
    }

    damagedCopy_ = KeepAside(file);
    if (damagedCopy_) {
        Log::Error("Settings: the store file " + file.string() + " could not be read (" + reason +
                   "); it was kept as " + damagedCopy_->string() + " and the settings start empty");
    } else {
        // The unread file stays where it is; Flush will try again to move it before writing.
        unreadFileInTheWay_ = true;
        Log::Error("Settings: the store file " + file.string() + " could not be read (" + reason +
                   ") and could not be moved aside; the settings start empty and will not overwrite it");
    }
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it != values_.end() ? it->second : std::string(fallback);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        it->second.assign(value);
    } else {
        values_.emplace(std::string(key), std::string(value));
    }
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void SettingsStore::DeleteAll() {
    values_.clear();
}

std::string SettingsStore::Serialize() const {
    // Written entry by entry rather than through a JSON document: the entries are already in
    // order and unique, and building an ordered document would search its keys on every insert.
    // The layout is the one a JSON library's indented dump gives (one entry per line, a tab
    // before each), which keeps the file easy to read and to compare by hand.
    if (values_.empty()) return "{}\n";
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : values_) {
        out += first ? "\n\t" : ",\n\t";
        first = false;
        out += nlohmann::json(EncodeForFile(key)).dump();
        out += ": ";
        out += nlohmann::json(EncodeForFile(value)).dump();
    }
    out += "\n}\n";
    return out;
}

SettingsStore::~SettingsStore() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(writerMutex_);
        stopWriter_ = true;
    }
    writerWake_.notify_all();
    // The writer writes what is still queued before it stops: nothing handed over is lost.
    writer_.join();
}

void SettingsStore::RunWriter() {
    std::unique_lock lock(writerMutex_);
    for (;;) {
        writerWake_.wait(lock, [this] { return queuedText_.has_value() || stopWriter_; });
        if (!queuedText_) return;  // stopping, and nothing left to write
        WriteQueued(lock);
    }
}

void SettingsStore::WriteQueued() {
    std::unique_lock lock(writerMutex_);
    if (queuedText_) WriteQueued(lock);
}

void SettingsStore::WriteQueued(std::unique_lock<std::mutex>& lock) {
    std::string text = std::move(*queuedText_);
    queuedText_.reset();
    const uint64_t ticket = queuedTicket_;
    lock.unlock();
    if (beforeEachWrite) beforeEachWrite();
    std::string error = WriteFileAtomically(FilePath(), text);
    std::optional<FileId> written;
    if (error.empty()) written = IdentifyFile<FileId>(FilePath());
    lock.lock();
    finishedTicket_ = ticket;
    finishedError_ = std::move(error);
    writtenFile_ = written;
    if (finishedError_.empty()) ++writeCount_;
    writerDone_.notify_all();
}

bool SettingsStore::WritePending() const {
    std::lock_guard lock(writerMutex_);
    return finishedTicket_ != queuedTicket_;
}

int SettingsStore::WriteCount() const {
    std::lock_guard lock(writerMutex_);
    return writeCount_;
}

void SettingsStore::CollectWrites() {
    std::string error;
    {
        std::lock_guard lock(writerMutex_);
        if (finishedTicket_ == collectedTicket_) return;
        collectedTicket_ = finishedTicket_;
        error = finishedError_;
    }
    if (error.empty()) {
        lastFlushError_.clear();
        // The trouble is over; should it come back, it is news again.
        flushErrors_.ForgetAll();
    } else {
        lastFlushError_ = "cannot write the store file " + FilePath().string() + ": " + error;
        flushErrors_.Error("Settings: " + lastFlushError_);
        // Not on disk: the same text is written again on the next commit.
        handedText_.reset();
    }
    if (onWriteFinished) onWriteFinished(error.empty());
}

bool SettingsStore::HandOver() {
    const fs::path file = FilePath();
    auto fail = [this](std::string reason) {
        lastFlushError_ = std::move(reason);
        flushErrors_.Error("Settings: " + lastFlushError_);
        return false;
    };
    if (unreadFileInTheWay_) {
        if (auto aside = KeepAside(file)) {
            damagedCopy_ = aside;
            unreadFileInTheWay_ = false;
        } else {
            return fail("not writing " + file.string() +
                        ": the unread file there could still not be moved aside");
        }
    }
    std::string text;
    try {
        text = Serialize();
    } catch (const std::exception& e) {
        // Cannot happen with the encoding above; kept so a surprise is a logged failure, not a crash.
        return fail(std::string("cannot write the store: ") + e.what());
    }
    if (handedText_ && *handedText_ == text && HandedTextIsOnDiskOrQueued()) return true;
    handedText_ = text;
    {
        std::lock_guard lock(writerMutex_);
        // A commit still queued is replaced: it was never started, and this one holds all it held.
        queuedText_ = std::move(text);
        ++queuedTicket_;
    }
#ifdef VOLTARO_SINGLE_THREADED
    // A build without threads (the browser's) writes at once; the file is in memory there anyway.
    WriteQueued();
#else
    if (!writer_.joinable()) writer_ = std::thread([this] { RunWriter(); });
    writerWake_.notify_one();
#endif
    return true;
}

bool SettingsStore::HandedTextIsOnDiskOrQueued() {
    std::optional<FileId> written;
    {
        std::lock_guard lock(writerMutex_);
        // Still queued or being written: it gets there.
        if (finishedTicket_ != queuedTicket_) return true;
        if (!finishedError_.empty() || !writtenFile_) return false;
        written = writtenFile_;
    }
    return IdentifyFile<FileId>(FilePath()) == written;
}

bool SettingsStore::Commit() {
    ++flushCount_;
    CollectWrites();
    return HandOver();
}

bool SettingsStore::WaitForWriter(std::chrono::milliseconds limit) {
    bool finished;
    {
        std::unique_lock lock(writerMutex_);
        finished = writerDone_.wait_for(lock, limit, [this] { return finishedTicket_ == queuedTicket_; });
    }
    CollectWrites();
    if (!finished) {
        Log::Error("Settings: the store file " + FilePath().string() + " was still being written after " +
                   std::to_string(limit.count()) + " ms; the write goes on in the background");
        return false;
    }
    return lastFlushError_.empty();
}

bool SettingsStore::Flush() {
    ++flushCount_;
    CollectWrites();
    if (!HandOver()) return false;
    return WaitForWriter(kFlushWait);
}

}  // namespace eng
