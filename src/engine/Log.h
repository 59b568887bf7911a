#pragma once
// The engine log. Every message goes to the listeners registered at the time (the debug menu's
// capture, the runner's trace printer, tests); there is no other output.

#include <functional>
#include <map>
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

// The app's running time in seconds (the current engine's real-time clock), 0 when no engine runs.
double AppClockSeconds();

// `text` as a message may quote it: at most `max` characters (cut with "..." where longer, never
// inside a UTF-8 character) and control characters shown as \xNN, so one bad line of input makes
// one readable line of output (and no terminal control sequence reaches a console).
std::string Excerpt(std::string_view text, size_t max = 60);

// For failures that can repeat every frame (a full disk, a folder in the way): each one is said
// once, then at most once per interval of the app's clock, so the log stays readable and the
// first report is not buried. Failures are told apart by their key, usually the message itself,
// which names what failed and why. When a failure is said again after some were held back, the
// line says how many. Forget a key once the failure is over, so that its return is said at once.
class LogThrottle {
  public:
    using Clock = std::function<double()>;
    static constexpr double kDefaultIntervalSeconds = 60;

    explicit LogThrottle(Clock clock = &AppClockSeconds, double intervalSeconds = kDefaultIntervalSeconds);

    // Logs `message` unless `key` was logged less than the interval ago; true when it was logged.
    bool Write(LogType type, std::string_view key, std::string_view message);
    bool Error(std::string_view message) { return Write(LogType::Error, message, message); }
    bool Warning(std::string_view message) { return Write(LogType::Warning, message, message); }
    void Forget(std::string_view key);
    void ForgetAll() { said_.clear(); }

  private:
    struct Said {
        double at = 0;
        int heldBack = 0;
    };
    // Keys are few in practice; the bound keeps a failure whose text varies from growing this.
    static constexpr size_t kMaxKeys = 64;

    Clock clock_;
    double interval_;
    std::map<std::string, Said, std::less<>> said_;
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
