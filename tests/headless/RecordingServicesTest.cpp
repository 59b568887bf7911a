// The headless recording services keep counters of everything and only the latest requests, so
// a run of thousands of levels does not grow with them.

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "shell/GameAnalytics.h"

namespace eng {
namespace {

// Pushes the numbers 0, 1, 2... through KeepRecent, so each kept value tells which push it came
// from. With keep 3 and 7 pushes, a list of 4 must read 3, 4, 5, 6.
TEST(RecordingServicesTest, RecentListHoldsTheLatestInOrderAndStaysBounded) {
    // The pairs cover no pushes, fewer than keep, exactly keep, a multiple of it, one past that,
    // and long runs.
    struct Case {
        size_t keep, pushes;
    } cases[] = {{3, 0}, {3, 2}, {3, 3}, {3, 6}, {3, 7}, {3, 100}, {1, 5}, {1024, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << ", pushes " << c.pushes);
        std::vector<size_t> recent;
        // The peak is taken after every push, because the final size alone would hide a list that
        // grew too far and was trimmed later.
        size_t largest = 0;
        for (size_t i = 0; i < c.pushes; ++i) {
            KeepRecent(recent, i, c.keep);
            largest = std::max(largest, recent.size());
        }
        // The list may grow to twice keep, so old entries need not be dropped on every push.
        EXPECT_LE(largest, 2 * c.keep);
        ASSERT_GE(recent.size(), std::min(c.pushes, c.keep));
        // What is there is the tail of what was pushed, in order.
        for (size_t j = 0; j < recent.size(); ++j) EXPECT_EQ(recent[j], c.pushes - recent.size() + j);
    }
}

TEST(RecordingServicesTest, AudioCountsEveryRequestAndKeepsTheLatest) {
    RecordingAudioBackend audio;
    auto hum = MakeAudioClip("hum", 1), tick = MakeAudioClip("tick", 1);
    // A multiple of 4, so the quotients expected below are exact.
    constexpr size_t kRequests = 100000;
    for (size_t i = 0; i < kRequests; ++i) {
        AudioRequest r;
        // Stops fall on every fourth request, which is always an even one and so carries "tick";
        // "hum" is played 50000 times and never stopped.
        r.action = i % 4 == 0 ? AudioAction::Stop : AudioAction::Play;
        // The last request, 99999, is odd and plays "hum", so a kept tail of even length is
        // exactly half "hum".
        r.clip = i % 2 ? hum : tick;
        r.source = i;
        audio.Submit(r);
    }
    EXPECT_LE(audio.requests.size(), 2 * kRecentRequests);
    // Fatal on failure, since back() and front() below need a list that is not empty.
    ASSERT_GE(audio.requests.size(), kRecentRequests);
    EXPECT_EQ(audio.requests.back().source, kRequests - 1);
    // The source is the request's index, so a tail of 1500 would have to start at 98500.
    EXPECT_EQ(audio.requests.front().source, kRequests - audio.requests.size());
    EXPECT_EQ(audio.Total(), kRequests);
    EXPECT_EQ(audio.Count(AudioAction::Stop), kRequests / 4);
    EXPECT_EQ(audio.Count(AudioAction::Play), kRequests * 3 / 4);
    EXPECT_EQ(audio.Count(AudioAction::Play, "hum"), kRequests / 2);
    EXPECT_EQ(audio.Count(AudioAction::Stop, "hum"), 0u);
    EXPECT_EQ(audio.Count(AudioAction::Play, "nothing"), 0u);
    // Of() lists what is kept.
    EXPECT_EQ(audio.Of(AudioAction::Play, "hum").size(), audio.requests.size() / 2);

    // Clear has to reset the counters along with the list, or a later count would include earlier
    // requests.
    audio.Clear();
    EXPECT_TRUE(audio.requests.empty());
    EXPECT_EQ(audio.Total(), 0u);
    EXPECT_EQ(audio.Count(AudioAction::Play, "hum"), 0u);
}

// A sound played over and over in a running engine, as the game does level after level.
class RecordingEngineTest : public test::EngineTest {};

TEST_F(RecordingEngineTest, SoundsPlayedAllRunLongLeaveABoundedRecording) {
    AudioSource* source = scene().CreateObject("Speaker")->AddComponent<AudioSource>();
    source->SetClip(MakeAudioClip("click", 0.05f));
    constexpr size_t kPlays = 20000;
    for (size_t i = 0; i < kPlays; ++i) {
        source->Play();
        // The volume alternates, so no call repeats the value set just before it; the last pass,
        // 19999, is odd and leaves 0.5.
        source->SetVolume(i % 2 ? 0.5f : 1.0f);
    }
    RecordingAudioBackend* audio = AudioRecording();
    ASSERT_NE(audio, nullptr);
    EXPECT_LE(audio->requests.size(), 2 * kRecentRequests);
    EXPECT_EQ(audio->Count(AudioAction::Play, "click"), kPlays);
    EXPECT_EQ(audio->Count(AudioAction::Change, "click"), kPlays);
    EXPECT_EQ(audio->requests.back().action, AudioAction::Change);
    EXPECT_FLOAT_EQ(audio->requests.back().volume, 0.5f);
}

TEST(RecordingServicesTest, HapticsAndAnalyticsCountEverythingAndKeepTheLatest) {
    RecordingHaptics haptics;
    RecordingAnalytics analytics;
    constexpr size_t kCalls = 50000;
    for (size_t i = 0; i < kCalls; ++i) {
        haptics.Play(i % 3 ? HapticType::LightImpact : HapticType::Success);
        // The start carries level i and the finish i + 1, so the two reports of one pass can be
        // told apart.
        analytics.Report(GameAnalytics::GameStarted(std::to_string(i)));
        analytics.Report(
            GameAnalytics::GameFinished(i % 2 == 0, static_cast<double>(i), std::to_string(i + 1)));
    }
    EXPECT_LE(haptics.played.size(), 2 * kRecentRequests);
    EXPECT_GE(haptics.played.size(), kRecentRequests);
    EXPECT_EQ(haptics.Total(), kCalls);
    // Multiples of 3 from 0 up, rounded up: (50000 + 2) / 3 = 16667, which leaves 33333 light
    // impacts.
    EXPECT_EQ(haptics.Count(HapticType::Success), (kCalls + 2) / 3);
    EXPECT_EQ(haptics.Count(HapticType::LightImpact), kCalls - (kCalls + 2) / 3);
    EXPECT_EQ(haptics.Count(HapticType::Failure), 0u);
    EXPECT_EQ(haptics.played.back(), HapticType::LightImpact);  // call 49999

    EXPECT_LE(analytics.reports.size(), 2 * kRecentRequests);
    // Fatal on failure, because the checks below read the last two reports.
    ASSERT_GE(analytics.reports.size(), kRecentRequests);
    EXPECT_EQ(analytics.Count("game_started"), kCalls);
    EXPECT_EQ(analytics.Count("game_finished"), kCalls);
    EXPECT_EQ(analytics.Count("game_paused"), 0u);
    const auto& last = analytics.reports.back();
    EXPECT_EQ(last.event, "game_finished");
    EXPECT_EQ(last.Text("level"), std::to_string(kCalls));
    EXPECT_EQ(last.Number("score"), static_cast<double>(kCalls - 1));
    // Reports stay in call order, so the one before the last finish is the start from the same
    // pass, level 49999.
    EXPECT_EQ(analytics.reports[analytics.reports.size() - 2].Text("level"), std::to_string(kCalls - 1));

    haptics.Clear();
    EXPECT_TRUE(haptics.played.empty());
    EXPECT_EQ(haptics.Total(), 0u);
}

TEST(RecordingServicesTest, EveryHapticKindHasItsOwnName) {
    // Rows must stand in the order of the enum's values, since the loop uses one index for both.
    const std::pair<HapticType, std::string_view> names[] = {
        {HapticType::Selection, "selection"},     {HapticType::Success, "success"},
        {HapticType::Warning, "warning"},         {HapticType::Failure, "failure"},
        {HapticType::LightImpact, "lightImpact"}, {HapticType::MediumImpact, "mediumImpact"},
        {HapticType::HeavyImpact, "heavyImpact"},
    };
    // Adding a kind stops the build until it has a row here, which also keeps names[i] within
    // bounds.
    static_assert(std::size(names) == kHapticTypeCount);
    std::set<std::string_view> seen;
    for (size_t i = 0; i < kHapticTypeCount; ++i) {
        const auto type = static_cast<HapticType>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(HapticTypeName(type), names[i].second);
        EXPECT_EQ(names[i].first, type);
        EXPECT_TRUE(seen.insert(HapticTypeName(type)).second) << "two kinds share a name";
    }
    // The value just past the last kind must give the fallback name.
    EXPECT_STREQ(HapticTypeName(static_cast<HapticType>(kHapticTypeCount)), "?");
}

}  // namespace
}  // namespace eng
