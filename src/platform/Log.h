#pragma once
// The engine log. Every message goes to the listeners registered at the time (the debug menu's
// capture, the runner's trace printer, tests); there is no other output.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogType { Error, Assert, Warning, Log, Exception };

// "Error", "Assert", "Warning", "Log", "Exception".
const char* LogTypeName(LogType type);

class Log {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType)>;

    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message, std::string_view stackTrace = {});
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // Returns a token for RemoveListener. Listeners may be added or removed while a message is
    // being delivered; the change applies from the next message.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);
    static void RemoveAllListeners();
};

// Keeps every message while alive; handy in tests.
class LogRecorder {
public:
    struct Entry {
        LogType type;
        std::string message;
        std::string stackTrace;
    };
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<std::string> Messages() const;
    bool Contains(std::string_view fragment) const;
    void Clear() { entries_.clear(); }

private:
    int token_;
    std::vector<Entry> entries_;
};

}  // namespace eng
