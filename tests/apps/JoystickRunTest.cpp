// The joystick through the headless runner: press, move and release at canvas points, read back
// from the dump, in test mode (pad drawn) and out of it (the same values, no pad).

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"

namespace {

std::string RunScript(const test::TempFolder& dir, const std::string& script, const std::string& mode) {
    const auto path = dir.path() / "stick.txt";
    std::ofstream(path, std::ios::binary) << script;
    const test::ProcessResult r = test::RunCommand(
        std::string(VOLTARO_HEADLESS_BIN) + " " + mode + " --script " + test::Quote(path.string()) +
        " --data-dir " + test::Quote((dir.path() / "data").string()) + " 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    return r.out;
}

TEST(JoystickRunTest, PressMoveAndReleaseGiveTheStickValuesWithThePadOnlyInTestMode) {
    struct Step {
        const char* line;
        float valueX, centreX;
        bool running;
    };
    const Step steps[] = {
        {"press 500 1000", 0, 500, true},
        {"move 650 1000", 0.5f, 500, true},  // 150 of 300: half way, the pad stays
        {"move 900 1000", 1, 550, true},     // 100 past the rim: the pad catches up half of it
        {"move 555 1000", 0, 550, true},     // 5 from the centre: inside the dead zone
        {"move 550 1150", 0, 550, true},     // straight up, half way
        {"release", 0, 550, false},
    };
    std::string script = "wait 0.6\n";
    for (const Step& s : steps) script += std::string(s.line) + "\ndump -\n";
    for (const char* mode : {"--test-mode", ""}) {
        SCOPED_TRACE(*mode ? mode : "player");
        test::TempFolder dir;
        const auto dumps = test::DumpsIn(RunScript(dir, script, mode));
        ASSERT_EQ(dumps.size(), std::size(steps));
        for (size_t i = 0; i < dumps.size(); ++i) {
            SCOPED_TRACE(steps[i].line);
            const auto& j = dumps[i]["joystick"];
            EXPECT_FLOAT_EQ(j["valueX"].get<float>(), steps[i].valueX);
            EXPECT_FLOAT_EQ(j["centre"][0].get<float>(), steps[i].centreX);
            EXPECT_EQ(j["running"].get<bool>(), steps[i].running);
            EXPECT_EQ(j["padShown"].get<bool>(), steps[i].running && *mode != 0);
        }
        EXPECT_FLOAT_EQ(dumps[4]["joystick"]["valueY"].get<float>(), 0.5f);
    }
}
}  // namespace
