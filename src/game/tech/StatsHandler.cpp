#include "tech/StatsHandler.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <random>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/DatastoreModels.h"
#include "tech/StatsGUIHandler.h"
#include "tech/TechLibrary.h"
#include "tech/TechPlugins.h"
#include "tech/ZulKey.h"

namespace {

int WholeDaysBetween(tech::DateTime from, tech::DateTime to) {
    // Whole days, truncated toward zero like a time span's day count.
    int64_t days = (to.secondsSinceEpoch - from.secondsSinceEpoch) / 86400;
    if (days > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (days < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(days);
}

// The UTC calendar day a moment falls on (days before 1970 count down, not toward zero).
int64_t UtcDay(tech::DateTime t) {
    const int64_t s = t.secondsSinceEpoch;
    return s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
}

void Increment(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

}  // namespace

DatastoreHandler* StatsHandler::Datastore() const {
    if (::DatastoreHandler* ds = TechPlugins::Datastore()) return ds;
    // Set up without the host (a tool, a test): the datastore is still somewhere in the scene.
    return eng::Engine::Current().scene().FindObjectOfType<::DatastoreHandler>(true);
}

void StatsHandler::Init() {
    ::DatastoreHandler* ds = Datastore();
    if (!ds) throw std::runtime_error("StatsHandler needs the datastore plug-in, and there is none");
    // 1. The record; a first start gets a fresh one.
    database = ds->GetModelShared<StatsDatabase>();
    // A stored time that is not a number would stop the clock for good.
    if (!std::isfinite(database->appTimeInSeconds)) database->appTimeInSeconds = 0;
    appTimeSum_ = appTimeStored_ = database->appTimeInSeconds;
    sessionTimeSum_ = sessionTimeStored_ = sessionTimeInSeconds;
    // 2. to 6.
    // A clock set back before the install day reads as the install day, never a negative count.
    database->numOfDaysInstalled =
        std::max(0, WholeDaysBetween(database->dateTimeFirstActive, tech::DateTime::UtcNow()));
    if (database->numOfDaysActive < 0) database->numOfDaysActive = 0;
    std::string& versions = database->appVersionsOpened;
    if (versions.empty())
        versions = ZulKey::AppVersion;
    else if (versions.find(ZulKey::AppVersion) == std::string::npos)
        versions += "," + ZulKey::AppVersion;
    Increment(database->numOfSessions);
    if (database->userGuid.empty()) database->userGuid = NewUserGuid();
    // 7. to 9. Nothing is written here; the timer's first step asks for the write.
    m_isInit = true;
    StopRoutine(kTimerRoutine);
    StartRoutine(kTimerRoutine, TimerEnumerator());
    eng::Engine::Current().time().targetFrameRate = ZulKey::GameFps;
    // 10. The overlay, off until a switch turns something on.
    StatsGUIHandler* overlay = Overlay();
    if (!overlay) overlay = gameObject()->AddComponent<StatsGUIHandler>();
    overlay->SetShown(false);
}

void StatsHandler::AddRealTime(double seconds) {
    if (database->appTimeInSeconds != appTimeStored_) appTimeSum_ = database->appTimeInSeconds;
    appTimeSum_ += seconds;
    database->appTimeInSeconds = appTimeStored_ = static_cast<float>(appTimeSum_);
    if (sessionTimeInSeconds != sessionTimeStored_) sessionTimeSum_ = sessionTimeInSeconds;
    sessionTimeSum_ += seconds;
    sessionTimeInSeconds = sessionTimeStored_ = static_cast<float>(sessionTimeSum_);
}

eng::Routine StatsHandler::TimerEnumerator() {
    for (;;) {
        if (database) {
            AddRealTime(eng::Engine::Current().time().unscaledDeltaTime);
            // A long frame that skips seconds or minutes gives one call with the current value.
            const int s = AccumAppTimeInSeconds();
            if (database->lastCallbackSecond < s) {
                database->lastCallbackSecond = s;
                if (onEverySecondDelegate) onEverySecondDelegate(s);
            }
            const int m = AccumAppTimeInMinutes();
            if (database && database->lastCallbackMinute < m) {
                database->lastCallbackMinute = m;
                if (onEveryMinuteDelegate) onEveryMinuteDelegate(m);
                if (::DatastoreHandler* ds = Datastore()) ds->SaveModelToDisk<StatsDatabase>();
            }
        }
        co_await eng::NextFrame();
    }
}

int StatsHandler::AccumAppTimeInSeconds() const {
    return database ? StatsDatabase::SaturatingFloor(database->appTimeInSeconds) : 0;
}
int StatsHandler::AccumAppTimeInMinutes() const {
    return database ? database->accumAppTimeInMinutes() : 0;
}
int StatsHandler::CurrentSessionTimeInSeconds() const {
    return StatsDatabase::SaturatingFloor(sessionTimeInSeconds);
}
int StatsHandler::CurrentSessionTimeInMinutes() const {
    return StatsDatabase::SaturatingFloor(static_cast<double>(sessionTimeInSeconds) / 60.0);
}

void StatsHandler::_OnApplicationPause(bool pauseStatus) {
    if (!m_isInit) return;
    isAppPaused = pauseStatus;
    if (!database) return;
    const tech::DateTime now = tech::DateTime::UtcNow();
    if (pauseStatus) {
        database->dateTimeLastActive = now;
    } else {
        // A new session's time starts; the session count counts starts only.
        sessionTimeInSeconds = 0;
        // Active days are calendar days (UTC) with some use: a resume on the day of the last
        // pause adds nothing, one on a later day adds one, and a clock set back adds nothing.
        if (UtcDay(now) > UtcDay(database->dateTimeLastActive)) Increment(database->numOfDaysActive);
    }
}

std::string StatsHandler::NewUserGuid() {
    std::array<uint8_t, 16> bytes{};
    try {
        std::random_device entropy;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t r = entropy();
            for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
        }
    } catch (const std::exception&) {
        // No entropy source on this system: a clock-seeded generator of our own is still
        // independent of the game's.
        std::mt19937_64 fallback(
            static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        for (size_t i = 0; i < bytes.size(); i += 8) {
            uint64_t r = fallback();
            for (size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
        }
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

void StatsHandler::PrintStats() {
    std::string xml;
    if (database)
        xml = TechLibrary::ConvertObjectToXmlString<StatsDatabase>(*database, {}, false).value_or("");
    const int daysInstalled = database ? database->numOfDaysInstalled : 0;
    const int daysActive = database ? database->numOfDaysActive : 0;
    eng::Log::Info(
        "Printing Stats...\n\n========== STATS - APP STATS ==========\n\naccumAppTimeInSeconds=[ " +
        std::to_string(AccumAppTimeInSeconds()) + " seconds ]\naccumAppTimeInMinutes=[ " +
        std::to_string(AccumAppTimeInMinutes()) + " minutes ]\nnumOfDaysInstalled=[ " +
        std::to_string(daysInstalled) + " days ]\nnumOfDaysActive=[ " + std::to_string(daysActive) +
        " days ]\n\n========== STATS - Game Stats ========== \n\n" + xml + "\n\n\n");
    ReportStatus("Stats printed on log. See log.");
}

void StatsHandler::_PrintZulkey() {
    eng::Log::Info(TechLibrary::PrintNvKey());
    ReportStatus("Nv Constants printed on log. See log.");
}

void StatsHandler::_ToggleLogEnabled() {
    ToggleLogEnabled("Stats");
}

void StatsHandler::_RegisterBackdoor() {
    BackdoorHandler* menu = Backdoor();
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ Stats ]");
    auto action = [this](void (StatsHandler::*fn)()) { return BackdoorHandler::Bind(this, fn); };
    menu->DoAddButton(page, "Enable/Disable Logs", action(&StatsHandler::_ToggleLogEnabled));
    menu->DoAddButton(page, "Print ZulKey", action(&StatsHandler::_PrintZulkey));
    menu->DoAddButton(page, "Print Stats", action(&StatsHandler::PrintStats));
    menu->DoAddSpacing(page);
    menu->DoAddButton(page, "Show/Hide FPS", action(&StatsHandler::ShowFPS));
    menu->DoAddButton(page, "Show/Hide Memory", action(&StatsHandler::ShowMemory));
    menu->DoAddButton(page, "Change Color", action(&StatsHandler::ChangeColor));
}

StatsGUIHandler* StatsHandler::Overlay() const {
    return GetComponent<StatsGUIHandler>();
}

void StatsHandler::ShowOverlayWhenUsed() {
    StatsGUIHandler* overlay = Overlay();
    if (!overlay) overlay = gameObject()->AddComponent<StatsGUIHandler>();
    overlay->SetShown(canShowFps || canShowMemory);
}

void StatsHandler::ShowFPS() {
    if (StatsGUIHandler* overlay = Overlay()) {
        overlay->m_LastUpdateShowTime = eng::Engine::Current().time().unscaledTime;
        overlay->m_FrameUpdate = 0;
    }
    canShowFps = !canShowFps;
    ShowOverlayWhenUsed();
}

eng::Routine StatsHandler::RefreshMemory() {
    for (;;) {
        if (StatsGUIHandler* overlay = Overlay()) overlay->Refresh();
        co_await eng::WaitForSecondsRealtime(1);
    }
}

void StatsHandler::ShowMemory() {
    if (canShowMemory)
        StopRoutine(kRefreshRoutine);
    else
        StartRoutine(kRefreshRoutine, RefreshMemory());
    canShowMemory = !canShowMemory;
    ShowOverlayWhenUsed();
}

void StatsHandler::ChangeColor() {
    StatsGUIHandler* overlay = Overlay();
    if (!overlay) return;
    eng::Rgba& c = overlay->guiStyle.textColor;
    const bool black = c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
    c = black ? eng::Rgba{1, 1, 1, 1} : eng::Rgba{0, 0, 0, 1};
}
