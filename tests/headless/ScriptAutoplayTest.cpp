// The script line that hands the pointer to the built-in player for a number of levels.

#include <gtest/gtest.h>

#include "headless/Script.h"

namespace {

using headless::Command;

// The parsed count sits in the command's frames field, and line numbers start at 1, so the second
// line reports 2.
TEST(ScriptAutoplayTest, AutoplayTakesACountOfLevels) {
    headless::ParseError err{};
    auto parsed =
        headless::ParseScript("wait 0.5\nautoplay 2  # two levels\nbutton Rewarded Ad Button\n", &err);
    ASSERT_TRUE(parsed) << err.message;
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[1].kind, Command::Kind::Autoplay);
    EXPECT_EQ((*parsed)[1].frames, 2);
    EXPECT_EQ((*parsed)[1].line, 2);

    // One message covers a missing, zero, negative, non-numeric, fractional or doubled argument,
    // and 100001, the first count above the limit.
    for (const char* bad : {"autoplay\n", "autoplay 0\n", "autoplay -1\n", "autoplay x\n", "autoplay 1.5\n",
                            "autoplay 1 2\n", "autoplay 100001\n"}) {
        EXPECT_FALSE(headless::ParseScript(bad, &err)) << bad;
        EXPECT_EQ(err.message, "line 1: autoplay takes one whole number of levels (1 to 100000)") << bad;
    }
}

}  // namespace
