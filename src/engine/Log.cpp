/*
 * Delivers each log message to the registered listeners in the order they were added, and builds
 * two helpers on that: a throttle for repeating failures and a recorder that is itself a listener.
 * The listener list and the token counter are shared by the whole process. LogThrottle passes what
 * it lets through to Log::Write, so listeners never learn of a held-back message until a later
 * line counts it.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/Engine.h"

namespace eng {

namespace {
struct Registered {
    int token;
    Log::Listener fn;
};
// A function-local static is built on first use, so a listener can be added even while other
// files' globals are still being initialised.
std::vector<Registered>& Listeners() {
    static std::vector<Registered> listeners;
    return listeners;
}
// Tokens are not handed out again after a removal, so a stale token matches no later listener.
int g_nextToken = 1;
}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Log::Exception(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Exception, message, stackTrace);
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    // Deliver to a snapshot so a listener that logs or (un)registers cannot invalidate the walk.
    std::vector<Registered> snapshot = Listeners();
    std::string msg(message), trace(stackTrace);
    for (auto& l : snapshot) l.fn(msg, trace, type);
}

int Log::AddListener(Listener listener) {
    int token = g_nextToken++;
    Listeners().push_back({token, std::move(listener)});
    return token;
}

void Log::RemoveListener(int token) {
    auto& v = Listeners();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Registered& r) { return r.token == token; }),
            v.end());
}

void Log::RemoveAllListeners() {
    Listeners().clear();
}

double AppClockSeconds() {
    return Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0;
}

std::string Excerpt(std::string_view text, size_t max) {
    bool cut = text.size() > max;
    if (cut) {
        // text[end] is the first byte to be dropped. If it continues a character, that character
        // is dropped whole: with max 60 and a two-byte character at 59 and 60, end becomes 59.
        size_t end = max;
        // Back up to the first byte of a UTF-8 character rather than split one.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
    }
    std::string out;
    out.reserve(text.size() + 3);
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            // Four characters and the terminator: a newline becomes \x0A.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    if (cut) out += "...";
    return out;
}

LogThrottle::LogThrottle(Clock clock, double intervalSeconds)
    : clock_(std::move(clock)), interval_(intervalSeconds) {}

bool LogThrottle::Write(LogType type, std::string_view key, std::string_view message) {
    // With an empty clock the time stays 0, so under a positive interval a key is logged once and
    // then held back until it is forgotten or evicted.
    const double now = clock_ ? clock_() : 0.0;
    auto it = said_.find(key);
    if (it != said_.end()) {
        Said& said = it->second;
        // A clock that went back belongs to a new run of the app: that counts as time gone by.
        if (now >= said.at && now - said.at < interval_) {
            // With a 60 second interval, a failure logged at 10 and repeated at 20 and 50 is held
            // back twice; at 70 it is logged with "(2 more times since it was last said)".
            ++said.heldBack;
            return false;
        }
        const int heldBack = said.heldBack;
        // Stored before Log::Write, so a listener that reports the same key during delivery is
        // held back instead of recursing. For the same reason the entry is not touched after the
        // write.
        said = {now, 0};
        if (heldBack == 0) {
            Log::Write(type, message);
        } else {
            Log::Write(type, std::string(message) + " (" + std::to_string(heldBack) +
                                 (heldBack == 1 ? " more time" : " more times") + " since it was last said)");
        }
        return true;
    }
    // Evicts the key logged longest ago. Its held-back count goes with it, and its next report
    // counts as new.
    if (said_.size() >= kMaxKeys) {
        auto oldest = std::min_element(said_.begin(), said_.end(), [](const auto& a, const auto& b) {
            return a.second.at < b.second.at;
        });
        said_.erase(oldest);
    }
    said_.emplace(std::string(key), Said{now, 0});
    Log::Write(type, message);
    return true;
}

void LogThrottle::Forget(std::string_view key) {
    if (auto it = said_.find(key); it != said_.end()) said_.erase(it);
}

LogRecorder::LogRecorder() {
    // The listener captures this, which is why the class cannot be copied and the destructor has
    // to remove the token.
    token_ = Log::AddListener([this](const std::string& m, const std::string& s, LogType t) {
        entries_.push_back({t, m, s});
    });
}

LogRecorder::~LogRecorder() {
    Log::RemoveListener(token_);
}

std::vector<std::string> LogRecorder::Messages() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.message);
    return out;
}

bool LogRecorder::Contains(std::string_view fragment) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.message.find(fragment) != std::string::npos; });
}

}  // namespace eng
