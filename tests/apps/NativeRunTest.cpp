// The native helpers through the headless runner: its script lines for text entry and the
// native side's answers, screenshots from game code and the dump's nativeHelper section.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ProcessSupport.h"
#include "TestSupport.h"

namespace {

using Result = test::ProcessResult;
using test::Quote;

using test::RunHeadless;

// Drives the debug menu's NativeHelper page in the runner and checks both what it prints and what
// it dumps at the end. RunScript puts the steps that open that page before each test's own lines,
// so a test starts with its buttons in reach. Native then reads the helper's section of the dump.
// Script, dump and data folder keep the same paths within a test, so a second RunScript is a
// second run on the same saves and replaces the first dump.
class NativeRunTest : public ::testing::Test {
  protected:
    Result RunScript(const std::string& script, const std::string& extra = "") {
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete on disk before the runner opens it.
        std::ofstream(dir_.path() / "s.txt")
            << "wait 0.5\nbutton Backdoor Menu Button\nbutton [ NativeHelper ] Button\n"
               "wait 0.3\n"
            << script;
        return RunHeadless("--test-mode --data-dir " + Quote(data().string()) + " --script " +
                           Quote((dir_.path() / "s.txt").string()) + " --dump " + Quote(dump().string()) +
                           " " + extra);
    }
    std::filesystem::path data() const { return dir_.path() / "data"; }
    std::filesystem::path dump() const { return dir_.path() / "dump.json"; }
    // Call this only after a run that exited with 0: with no dump to read, the parse throws.
    nlohmann::json Native() {
        std::ifstream in(dump());
        return nlohmann::json::parse(in)["nativeHelper"];
    }
    test::TempFolder dir_;
};

TEST_F(NativeRunTest, AlertsAndAnswersThroughTheScript) {
    Result r = RunScript(
        "button Show Alert Button\n"
        "button Alert 1 Positive Button\nframes 1\n"
        "bridge OnAlertDismissed 1,2\n"  // answers alert 2 as the native side would
        "bridge OnAlertDismissed {1,3}\n"
        "bridge OnAlertDismissed nonsense\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("OnAlertDismissed 1,2\n"), std::string::npos);
    // A malformed answer costs only a warning; the run still exits with 0.
    EXPECT_NE(r.out.find("[Warning] OnAlertDismissed: not a button index and an alert number: \"nonsense\""),
              std::string::npos);
    auto native = Native();
    // Show Alert is pressed once, so alerts 2 and 3 come from answers to earlier ones, and the
    // nonsense line adds none.
    EXPECT_EQ(native["alertIdx"], 3);
    // Alert 2 was answered by the native side, not by its button, so its dialog is still up.
    ASSERT_EQ(native["openDialogs"].size(), 2u);
    EXPECT_EQ(native["openDialogs"][1]["number"], 3);
    EXPECT_EQ(native["openDialogs"][1]["message"], "You tap the [ Yes ] button");
}

TEST_F(NativeRunTest, KeyboardLinesDeliverOnceAndEscapeEndsTheWatch) {
    Result r = RunScript(
        "button Enable/Disable Logs Button\n"
        "button Show Keyboard Button\ntype , more\nkey backspace\nkey enter\nkey enter\n"
        "button Show Keyboard Button\ntype lost\nkey escape\nframes 2\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The field starts as "Prefilled Text"; typing ", more" and one backspace leave ", mor" at its
    // end.
    const std::string delivered = "OnKeyboardDone callback received\nText=[Prefilled Text, mor]";
    const size_t first = r.out.find(delivered);
    ASSERT_NE(first, std::string::npos) << r.out;
    // Enter is pressed twice, so a second delivery would show up after the first match.
    EXPECT_EQ(r.out.find(delivered, first + 1), std::string::npos) << "delivered once";
    EXPECT_EQ(r.out.find("lost"), std::string::npos);
    EXPECT_EQ(Native()["keyboard"]["watching"], false);
}

TEST_F(NativeRunTest, TakeScreenshotWritesThePictureBeforeItReports) {
    Result r = RunScript("button Take Screenshot Button\nframes 3\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::filesystem::path file = data() / "Screenshot.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    // Filled with zeros, so a file shorter than 24 bytes fails the comparisons below instead of
    // being read out of bounds.
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG stores sizes with the high byte first, the width at byte 16 and the height at 20. The
    // casts matter for bytes above 127: 2436 is 9 * 256 + 132, and 132 in a signed char would turn
    // negative and spoil the sum.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) |
               (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(be32(16), 1125u);  // the screen's size
    EXPECT_EQ(be32(20), 2436u);
    EXPECT_NE(r.out.find("System info : Backdoor Handler : Screenshot Taken"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(data() / "Screenshot.png.tmp"));
}

TEST_F(NativeRunTest, StorePageAndDeviceIdAcrossRuns) {
    const std::string script =
        "button Open Device AppStore Button\npause\nresume\nbutton Print Unique Device ID Button\n";
    Result a = RunScript(script);
    ASSERT_EQ(a.status, 0) << a.out;
    // Read before the second run, which writes its dump to the same path.
    auto native = Native();
    EXPECT_EQ(native["isAppStoreOpened"], false) << "the resume closed it";
    ASSERT_EQ(native["urls"].size(), 1u);
    EXPECT_EQ(native["urls"][0].get<std::string>().rfind("market://details?id=", 0), 0u);
    Result b = RunScript(script);
    // Returns the text from the label to the end of its line, or an empty string when the label is
    // missing.
    auto id = [](const std::string& out) {
        size_t at = out.find("Unique Device ID = ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    // Without this check, two runs that printed no id would compare equal below.
    EXPECT_FALSE(id(a.out).empty());
    EXPECT_EQ(id(a.out), id(b.out));
}

// Each bad line comes after valid steps that take time to play, so status 2 with no dump shows
// that the whole script is checked first. A step that fails while running gives status 1 instead.
TEST_F(NativeRunTest, BadNewLinesAreRefusedBeforeAnythingRuns) {
    for (const char* line : {"key tab\n", "key\n", "type\n", "bridge\n"}) {
        Result r = RunScript(line);
        EXPECT_EQ(r.status, 2) << line << r.out;
        EXPECT_FALSE(std::filesystem::exists(dump())) << line;
    }
}

}  // namespace
