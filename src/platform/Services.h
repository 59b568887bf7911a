#pragma once
// Outside services the game calls through the engine: haptics, the analytics reports and the
// device's facts. Each has a recording backend so headless runs and tests can see what was asked.

#include <string>
#include <vector>

namespace eng {

enum class HapticType { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };
const char* HapticTypeName(HapticType type);

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Play(HapticType type) = 0;
};

class RecordingHaptics : public Haptics {
public:
    void Play(HapticType type) override { played.push_back(type); }
    std::vector<HapticType> played;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void GameStarted(const std::string& level) = 0;
    virtual void GameFinished(bool won, double score, const std::string& level) = 0;
};

class RecordingAnalytics : public Analytics {
public:
    struct Report {
        std::string event;  // "game_started" or "game_finished"
        std::string level;
        bool won = false;
        double score = 0;
    };
    void GameStarted(const std::string& level) override { reports.push_back({"game_started", level}); }
    void GameFinished(bool won, double score, const std::string& level) override {
        reports.push_back({"game_finished", level, won, score});
    }
    std::vector<Report> reports;
};

// What the device tells about itself.
struct DeviceInfo {
    std::string model = "Voltaro Headless";
    std::string systemLanguage = "English";
    int screenWidth = 1125;
    int screenHeight = 2436;
};

}  // namespace eng
