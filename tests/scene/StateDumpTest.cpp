// The state dump's sections built from the engine's own services, without a game around them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Services.h"
#include "scene/StateDump.h"

namespace {

class StateDumpTest : public test::EngineTest {
  protected:
    eng::RecordingHaptics& Haptics() { return static_cast<eng::RecordingHaptics&>(engine().haptics()); }
    static std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        return keys;
    }
};

TEST_F(StateDumpTest, HapticsCountEveryPulseEvenOnceTheRecordingHasLetTheOldestGo) {
    using H = eng::HapticType;
    for (H t : {H::Selection, H::LightImpact, H::LightImpact, H::Selection, H::LightImpact})
        Haptics().Play(t);
    auto haptics = scene::BuildStateDump(nullptr)["haptics"];
    EXPECT_EQ(haptics["played"], 5);
    // In the order the kinds were first played.
    EXPECT_EQ(Keys(haptics["byType"]), (std::vector<std::string>{"selection", "lightImpact"}));
    EXPECT_EQ(haptics["byType"]["selection"], 2);
    EXPECT_EQ(haptics["byType"]["lightImpact"], 3);

    // A long run: far more pulses than the recording keeps, the first kinds long gone from it.
    Haptics().Play(H::HeavyImpact);
    constexpr int kMore = 3 * static_cast<int>(eng::kRecentRequests);
    for (int i = 0; i < kMore; ++i) Haptics().Play(i % 2 ? H::Success : H::LightImpact);
    ASSERT_LT(Haptics().played.size(), static_cast<size_t>(6 + kMore))
        << "the recording no longer holds them all";
    haptics = scene::BuildStateDump(nullptr)["haptics"];
    EXPECT_EQ(haptics["played"], 6 + kMore);
    EXPECT_EQ(haptics["byType"]["selection"], 2);
    EXPECT_EQ(haptics["byType"]["lightImpact"], 3 + kMore / 2);
    EXPECT_EQ(haptics["byType"]["success"], kMore / 2);
    EXPECT_EQ(haptics["byType"]["heavyImpact"], 1);
    // The kinds still among the latest pulses first, then the rest in their own order.
    EXPECT_EQ(Keys(haptics["byType"]),
              (std::vector<std::string>{"lightImpact", "success", "selection", "heavyImpact"}));
}

}  // namespace
