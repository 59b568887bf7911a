#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"

namespace {

std::vector<std::string> Said(const eng::LogRecorder& log) {
    return log.Messages();
}

TEST(LogThrottleTest, SaysEachFailureOnceThenAtMostOnceAMinuteWithTheCountHeldBack) {
    double now = 10;
    eng::LogThrottle throttle([&] { return now; });
    eng::LogRecorder log;
    struct Step {
        double at;
        const char* message;
        bool said;
    };
    const Step steps[] = {
        {10, "disk full", true},            // first time
        {10, "disk full", false},           // same frame
        {10.5, "disk full", false},         // half a second on
        {10.5, "folder in the way", true},  // another failure is news of its own
        {69.9, "disk full", false},         // not yet a minute
        {70, "disk full", true},            // a minute on
        {70, "disk full", false},           // and held back again
        {200, "disk full", true},           // long after
    };
    for (const Step& s : steps) {
        now = s.at;
        EXPECT_EQ(throttle.Error(s.message), s.said) << s.at << " " << s.message;
    }
    EXPECT_EQ(Said(log), (std::vector<std::string>{"disk full", "folder in the way",
                                                   "disk full (3 more times since it was last said)",
                                                   "disk full (1 more time since it was last said)"}));
    for (const auto& e : log.Entries()) EXPECT_EQ(e.type, eng::LogType::Error);
}

TEST(LogThrottleTest, KeysGroupFailuresAndForgettingMakesTheNextOneNews) {
    double now = 0;
    eng::LogThrottle throttle([&] { return now; });
    eng::LogRecorder log;
    // The key, not the text, tells failures apart: one failure seen through different records.
    EXPECT_TRUE(throttle.Write(eng::LogType::Warning, "commit", "cannot write A"));
    EXPECT_FALSE(throttle.Write(eng::LogType::Warning, "commit", "cannot write B"));
    throttle.Forget("commit");  // it worked again
    EXPECT_TRUE(throttle.Write(eng::LogType::Warning, "commit", "cannot write B"));
    // A clock that went back (a new run of the app) counts as time gone by.
    now = -5;
    EXPECT_TRUE(throttle.Write(eng::LogType::Warning, "commit", "cannot write C"));
    EXPECT_EQ(Said(log), (std::vector<std::string>{"cannot write A", "cannot write B", "cannot write C"}));
    EXPECT_EQ(log.Entries()[0].type, eng::LogType::Warning);
}

TEST(LogThrottleTest, ManyDifferentFailuresAreAllSaidAndKeepTheMemoryBounded) {
    double now = 0;
    eng::LogThrottle throttle([&] { return now; });
    eng::LogRecorder log;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(throttle.Error("failure " + std::to_string(i)));
    EXPECT_EQ(log.Entries().size(), 1000u);
    // The latest ones are still remembered and held back.
    EXPECT_FALSE(throttle.Error("failure 999"));
}

class AppClockTest : public test::EngineTest {};

TEST_F(AppClockTest, TheDefaultClockIsTheEnginesRealTime) {
    eng::LogThrottle throttle;
    eng::LogRecorder log;
    EXPECT_TRUE(throttle.Error("x"));
    engine().Frame(30);
    EXPECT_EQ(eng::AppClockSeconds(), 30);
    EXPECT_FALSE(throttle.Error("x"));
    engine().time().timeScale = 0;  // a paused game clock does not stop the app's clock
    engine().Frame(31);
    EXPECT_TRUE(throttle.Error("x"));
}

}  // namespace
