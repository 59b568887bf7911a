#pragma once
// Usage statistics, kept by the datastore under "StatsDatabase"; the statistics plug-in owns the
// meaning and the updating of every field.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "tech/Serialization.h"
#include "tech/TechLibrary.h"

struct StatsDatabase {
    static constexpr const char* kTypeName = "StatsDatabase";

    // The steps the rounded values are raised to, coarse enough to group players by.
    static constexpr int kDaySteps[] = {0, 1, 3, 5, 10, 15, 20, 25, 30, 60, 90, 180};
    static constexpr int kMinuteSteps[] = {0, 1, 3, 5, 10, 20, 30, 60, 120, 300, 600, 1800};

    std::string appVersionsOpened;  // every app version started with, comma separated
    std::string userGuid;           // per-install identifier, made on the first start
    float appTimeInSeconds = 0;     // real time the app has run, over all runs
    bool hasOpenedBackdoor = false;
    int32_t currSessionTimeInSeconds = 0;
    int32_t numOfSessions = 0;
    int32_t numOfDaysInstalled = 0;
    int32_t numOfDaysActive = 0;
    bool isUserAlreadyBeSampled = false;
    bool isUserInSampleRange = false;
    tech::DateTime dateTimeFirstActive = tech::DateTime::UtcNow();
    tech::DateTime dateTimeLastActive = tech::DateTime::UtcNow();
    int64_t lastCallbackMinute = -1;
    int64_t lastCallbackSecond = -1;
    int32_t RateUsShowCount = 0;
    int32_t RateUsLastShowTimeInSecond = 0;

    // Whole minutes of app time. A stored time may be anything a damaged text held, so the
    // conversion saturates instead of overflowing.
    int accumAppTimeInMinutes() const {
        return SaturatingFloor(static_cast<double>(appTimeInSeconds) / 60.0);
    }
    int numOfDaysInstalledRounded() const {
        return TechLibrary::RoundUpToNearestNumber(static_cast<float>(numOfDaysInstalled), kDaySteps);
    }
    int numOfDaysActiveRounded() const {
        return TechLibrary::RoundUpToNearestNumber(static_cast<float>(numOfDaysActive), kDaySteps);
    }
    int accumAppTimeInMinutesRounded() const {
        return TechLibrary::RoundUpToNearestNumber(static_cast<float>(accumAppTimeInMinutes()), kMinuteSteps);
    }

    // `value` rounded down, clamped to the int range; NaN gives 0.
    static int SaturatingFloor(double value) {
        if (!(value == value)) return 0;
        double f = std::floor(value);
        if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
        if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        return static_cast<int>(f);
    }

    template <class V>
    void VisitDerived(V& v) const {
        v.Derived("numOfDaysInstalledRounded", static_cast<int32_t>(numOfDaysInstalledRounded()));
        v.Derived("numOfDaysActiveRounded", static_cast<int32_t>(numOfDaysActiveRounded()));
        v.Derived("accumAppTimeInMinutes", static_cast<int32_t>(accumAppTimeInMinutes()));
        v.Derived("accumAppTimeInMinutesRounded", static_cast<int32_t>(accumAppTimeInMinutesRounded()));
    }

    template <class V>
    void Visit(V& v) {
        v.Field("appVersionsOpened", appVersionsOpened);
        v.Field("userGuid", userGuid);
        v.Field("appTimeInSeconds", appTimeInSeconds);
        v.Field("hasOpenedBackdoor", hasOpenedBackdoor);
        v.Field("currSessionTimeInSeconds", currSessionTimeInSeconds);
        v.Field("numOfSessions", numOfSessions);
        v.Field("numOfDaysInstalled", numOfDaysInstalled);
        v.Field("numOfDaysActive", numOfDaysActive);
        v.Field("isUserAlreadyBeSampled", isUserAlreadyBeSampled);
        v.Field("isUserInSampleRange", isUserInSampleRange);
        v.Field("dateTimeFirstActive", dateTimeFirstActive);
        v.Field("dateTimeLastActive", dateTimeLastActive);
        v.Field("lastCallbackMinute", lastCallbackMinute);
        v.Field("lastCallbackSecond", lastCallbackSecond);
        v.Field("RateUsShowCount", RateUsShowCount);
        v.Field("RateUsLastShowTimeInSecond", RateUsLastShowTimeInSecond);
    }
};
