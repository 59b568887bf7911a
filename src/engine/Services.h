#pragma once
// Outside services the game calls through the engine: haptics, the analytics reports and the
// device's facts. Each has a recording backend so headless runs and tests can see what was asked.
//
// A recording keeps counters of everything it was asked and the most recent requests themselves,
// never all of them: a bot or a soak plays thousands of levels in one process, and a log that only
// grows would be the largest thing in it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

// How many of the latest requests a recording keeps at least (once it has had that many); it
// holds at most twice as many.
constexpr size_t kRecentRequests = 1024;

// Appends `item` to a recording's recent list. When the list is full at 2 × `keep`, all but the
// latest keep − 1 go in one move first, so a request costs O(1) on average and the list stays a
// plain vector that tests can index, compare and clear.
template <class T>
void KeepRecent(std::vector<T>& recent, T item, size_t keep = kRecentRequests) {
    if (keep == 0) return;
    if (recent.size() >= 2 * keep)
        recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(keep - 1));
    recent.push_back(std::move(item));
}

enum class HapticType { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };
constexpr size_t kHapticTypeCount = 7;
// The kind's name as the state dump shows it ("lightImpact"); "?" for a value outside the kinds.
constexpr const char* HapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            return "selection";
        case HapticType::Success:
            return "success";
        case HapticType::Warning:
            return "warning";
        case HapticType::Failure:
            return "failure";
        case HapticType::LightImpact:
            return "lightImpact";
        case HapticType::MediumImpact:
            return "mediumImpact";
        case HapticType::HeavyImpact:
            return "heavyImpact";
    }
    return "?";
}

class Haptics {
  public:
    virtual ~Haptics() = default;
    virtual void Play(HapticType type) = 0;
};

class RecordingHaptics : public Haptics {
  public:
    void Play(HapticType type) override {
        ++total_;
        ++counts_[static_cast<size_t>(type)];
        KeepRecent(played, type);
    }
    // Everything played since the start (or Clear), however long ago.
    uint64_t Total() const { return total_; }
    uint64_t Count(HapticType type) const { return counts_[static_cast<size_t>(type)]; }
    void Clear() {
        played.clear();
        total_ = 0;
        counts_ = {};
    }

    std::vector<HapticType> played;  // the latest, oldest first

  private:
    uint64_t total_ = 0;
    std::array<uint64_t, kHapticTypeCount> counts_{};
};

// One analytics report: the event's name and its fields in order, each a text, a yes-or-no or a
// number. The engine names no events of its own; the game makes its reports.
struct AnalyticsReport {
    using Value = std::variant<std::string, bool, double>;
    struct Field {
        std::string name;
        Value value;
    };
    std::string event;
    std::vector<Field> fields;

    // The named field's value if it is there and of that kind; otherwise "", false or 0.
    std::string Text(std::string_view name) const { return Get<std::string>(name); }
    bool Flag(std::string_view name) const { return Get<bool>(name); }
    double Number(std::string_view name) const { return Get<double>(name); }

  private:
    template <class T>
    T Get(std::string_view name) const {
        for (const Field& f : fields)
            if (f.name == name) {
                if (const T* v = std::get_if<T>(&f.value)) return *v;
            }
        return T{};
    }
};

class Analytics {
  public:
    virtual ~Analytics() = default;
    virtual void Report(const AnalyticsReport& report) = 0;
};

class RecordingAnalytics : public Analytics {
  public:
    void Report(const AnalyticsReport& report) override {
        auto it = std::find_if(counts_.begin(), counts_.end(),
                               [&](const auto& c) { return c.first == report.event; });
        if (it == counts_.end())
            counts_.emplace_back(report.event, 1);
        else
            ++it->second;
        KeepRecent(reports, report);
    }
    // Reports of `event` made since the start, however long ago.
    uint64_t Count(std::string_view event) const {
        for (const auto& [name, n] : counts_)
            if (name == event) return n;
        return 0;
    }

    std::vector<AnalyticsReport> reports;  // the latest, oldest first

  private:
    std::vector<std::pair<std::string, uint64_t>> counts_;  // a game has a handful of events
};

// What the device tells about itself.
struct DeviceInfo {
    std::string model = "Voltaro Headless";
    std::string systemLanguage = "English";
    int screenWidth = 1125;
    int screenHeight = 2436;
    // An identifier of this device for this app, the same on every run. The desktop derives it
    // from the machine id; headless runs use this fixed one.
    std::string deviceId = "00000000-0000-4000-8000-000000000000";
};

}  // namespace eng
