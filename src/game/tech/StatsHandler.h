#pragma once
// Usage statistics: how long and how often the app is used, kept in StatsDatabase and written
// through the datastore once per minute of app time. Also fixes the engine's target frame rate
// and offers per-second and per-minute callbacks.

#include <functional>
#include <memory>
#include <string>

#include "tech/BasePlugin.h"
#include "tech/StatsDatabase.h"

class DatastoreHandler;
class StatsGUIHandler;

struct IStatsHandler {
    virtual ~IStatsHandler() = default;
    virtual void PrintStats() = 0;
    virtual float AppTimeInSeconds() const = 0;
    virtual int AccumAppTimeInSeconds() const = 0;
    virtual int AccumAppTimeInMinutes() const = 0;
    virtual int CurrentSessionTimeInSeconds() const = 0;
    virtual int CurrentSessionTimeInMinutes() const = 0;
};

class StatsHandler : public BasePlugin, public IStatsHandler {
    ENGINE_COMPONENT(StatsHandler)
  public:
    static constexpr const char* kTimerRoutine = "TimerEnumerator";

    // The loaded record, shared with the datastore's cache.
    std::shared_ptr<StatsDatabase> database;
    // Time of the current session; not persisted.
    float sessionTimeInSeconds = 0;
    // Called once for every new whole second / minute of accumulated app time.
    std::function<void(int appTimeInSecond)> onEverySecondDelegate;
    std::function<void(int appTimeInMinute)> onEveryMinuteDelegate;
    // The last pause state received.
    bool isAppPaused = false;
    // What the overlay shows.
    bool canShowMemory = false, canShowFps = false;
    static constexpr const char* kRefreshRoutine = "RefreshMemory";

    void Init() override;
    bool IsInit() const { return m_isInit; }

    // Logs the statistics report.
    void PrintStats() override;
    float AppTimeInSeconds() const override { return database ? database->appTimeInSeconds : 0.f; }
    int AccumAppTimeInSeconds() const override;
    int AccumAppTimeInMinutes() const override;
    int CurrentSessionTimeInSeconds() const override;
    int CurrentSessionTimeInMinutes() const override;

    // Overlay switches: frames per second, memory figures (refreshed every second while shown),
    // and the labels' colour between black and white.
    void ShowFPS();
    void ShowMemory();
    void ChangeColor();
    StatsGUIHandler* Overlay() const;

    void _PrintZulkey();
    void _ToggleLogEnabled();
    void _RegisterBackdoor() override;
    void _OnApplicationPause(bool pauseStatus) override;

    // A new random identifier: 32 lower-case hex digits in groups of 8-4-4-4-12 (a version 4
    // UUID). Drawn from the system's entropy, never from the game's seeded generator, so that
    // making one does not shift the game's random sequence.
    static std::string NewUserGuid();

  private:
    eng::Routine TimerEnumerator();
    eng::Routine RefreshMemory();
    void ShowOverlayWhenUsed();
    void AddRealTime(double seconds);
    DatastoreHandler* Datastore() const;

    bool m_isInit = false;
    // A float stops growing by a frame's 1/60 s somewhere past 2^19 s (six days of play), and a
    // session's or the install's time would freeze there; the sums are kept in double and only
    // stored as float. The stored values are compared each frame so that a change from
    // elsewhere (a reloaded record) is taken over.
    double appTimeSum_ = 0;
    float appTimeStored_ = 0;
    double sessionTimeSum_ = 0;
    float sessionTimeStored_ = 0;
};
