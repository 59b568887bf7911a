// The script language on its own: what a line becomes, what is refused and how it is said, and
// reading a file in blocks giving exactly what parsing the whole text gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "frontend/Runner.h"
#include "headless/Script.h"

namespace {

using headless::Command;
using K = headless::Command::Kind;

// Parses text that must be refused and hands back the message for the caller to compare. A script
// that parses after all is recorded as a failure, but the caller still goes on. The failure note
// quotes at most 80 characters because one caller passes a line of two million.
std::string ParseFailure(const std::string& text) {
    headless::ParseError err{};
    auto parsed = headless::ParseScript(text, &err, {.screenshots = true});
    EXPECT_FALSE(parsed) << text.substr(0, 80);
    return err.message;
}

TEST(ScriptTest, PointsMustBeFiniteAndNearTheScreen) {
    // The margin is one whole screen on either side: 1125 wide gives -1125 to 2 x 1125 = 2250, and
    // 2436 high gives -2436 to 4872. The bad points include values half a unit outside, 1e39,
    // which is finite as a double but too large for a float, and words such as inf and nan that a
    // number parser may accept.
    const std::string range = "X from -1125 to 2250 and Y from -2436 to 4872 (the screen is 1125 x 2436)";
    struct Case {
        const char* line;
        std::string message;
    } bad[] = {
        {"tap 1e39 0", "line 1: tap takes two numbers: X Y, " + range},
        {"press 0 1e39", "line 1: press takes two numbers: X Y, " + range},
        {"move -1e39 5", "line 1: move takes two numbers: X Y, " + range},
        {"tap inf 0", "line 1: tap takes two numbers: X Y, " + range},
        {"tap 0 nan", "line 1: tap takes two numbers: X Y, " + range},
        {"tap 2250.5 0", "line 1: tap takes two numbers: X Y, " + range},
        {"tap -1125.5 0", "line 1: tap takes two numbers: X Y, " + range},
        {"tap 0 4872.5", "line 1: tap takes two numbers: X Y, " + range},
        {"tap 0 -2437", "line 1: tap takes two numbers: X Y, " + range},
        {"tap 1", "line 1: tap takes two numbers: X Y, " + range},
    };
    for (const Case& c : bad) EXPECT_EQ(ParseFailure(c.line), c.message) << c.line;

    // The edges of the margin are points still.
    headless::ParseError err{};
    // Both ends of each range are inclusive. The values have exact float forms, 562.5 included, so
    // plain equality is enough below.
    auto ok = headless::ParseScript("tap -1125 4872\npress 2250 -2436\nmove 562.5 1218\n", &err);
    ASSERT_TRUE(ok) << err.message;
    ASSERT_EQ(ok->size(), 3u);
    EXPECT_EQ((*ok)[0].point.x, -1125.0f);
    EXPECT_EQ((*ok)[0].point.y, 4872.0f);
    EXPECT_EQ((*ok)[1].kind, K::Press);
    EXPECT_EQ((*ok)[1].point.x, 2250.0f);
    EXPECT_EQ((*ok)[2].kind, K::Move);
    EXPECT_EQ((*ok)[2].point.y, 1218.0f);
}

TEST(ScriptTest, MessagesQuoteOnlyAReadablePieceOfTheLine) {
    // 2 << 20 is 2,097,152 characters, yet the message may hold only the first 60 and three dots.
    // The good line before it shows that the number in the message belongs to the bad line.
    const std::string huge(2 << 20, 'x');
    std::string message = ParseFailure("wait 1\n" + huge + " 1 2\n");
    EXPECT_EQ(message, "line 2: unknown command '" + std::string(60, 'x') + "...'");

    // A control character in a command is shown, not sent to the terminal.
    EXPECT_EQ(ParseFailure("\x1b[2Jboom\n"), "line 1: unknown command '\\x1B[2Jboom'");

    // The limit counts bytes of the source text, and the dots come on top of it: "abcdef" fits a
    // limit of 6 unchanged, while "abcdefg" becomes six letters plus "...". A control byte grows
    // to four visible characters, as the tab does here.
    struct Case {
        std::string text;
        size_t max;
        std::string shown;
    } cases[] = {
        {"short", 60, "short"},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef..."},
        {"tab\there", 60, "tab\\x09here"},
        // "é" is two bytes; a cut in between keeps the whole character out.
        {"ab\xC3\xA9z", 3, "ab..."},
        {"ab\xC3\xA9z", 4, "ab\xC3\xA9..."},
        {"", 10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(headless::Excerpt(c.text, c.max), c.shown) << c.text;
}

TEST(ScriptTest, CommandsKeepTheirTextsArgumentsAndLines) {
    headless::ParseError err{};
    // Eleven lines give nine commands, since the comment line and the blank line yield none. The
    // button lines carry extra spaces and carriage returns around the name, which must be trimmed
    // away, while the spaces and brackets inside the name stay.
    auto s = headless::ParseScript(
        "# a comment line\n"
        "button  Backdoor Menu Button  \n"
        "wait 0.25\n"
        "\n"
        "frames 7 # trailing comment\n"
        "dump out/a.json\n"
        "button \r[ Game Handler ] Button\r\n"
        "screenshot b.png\n"
        "pause\n"
        "resume\n"
        "release\n",
        &err, {.screenshots = true});
    ASSERT_TRUE(s) << err.message;
    // Line numbers skip 1 and 4, the comment and the blank line, because lines without a command
    // are still counted.
    struct Want {
        K kind;
        int line;
        std::string text;
    } want[] = {
        {K::Button, 2, "Backdoor Menu Button"},
        {K::Wait, 3, ""},
        {K::Frames, 5, ""},
        {K::Dump, 6, "out/a.json"},
        {K::Button, 7, "[ Game Handler ] Button"},
        {K::Screenshot, 8, "b.png"},
        {K::Pause, 9, ""},
        {K::Resume, 10, ""},
        {K::Release, 11, ""},
    };
    ASSERT_EQ(s->size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*s)[i].kind, want[i].kind);
        EXPECT_EQ((*s)[i].line, want[i].line);
        // An empty text in the table means the text is not compared. It does not claim that the
        // command has none.
        if (!want[i].text.empty()) {
            EXPECT_EQ(s->Text((*s)[i]), want[i].text);
        }
    }
    EXPECT_DOUBLE_EQ((*s)[1].seconds, 0.25);
    EXPECT_EQ((*s)[2].frames, 7);
}

// ---- Reading a file ----------------------------------------------------------------------------

class ScriptFileTest : public ::testing::Test {
  protected:
    // Binary mode keeps the line ends exactly as given, so CRLF and LF reach the loader unchanged.
    // The temporary stream closes at the end of its statement, so the content is written out
    // before the path is returned.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        auto p = dir_.path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Loads with the same options the tests pass to ParseScript, so the two results can be
    // compared. The error text is replaced on each call, so err_ describes the latest load only.
    std::optional<headless::Script> Load(const std::filesystem::path& p) {
        std::ostringstream err;
        auto s = headless::LoadScript(program_, p.string(), {.screenshots = true}, err);
        err_ = err.str();
        return s;
    }
    headless::Program program_{"prog", "", false, false};
    test::TempFolder dir_;
    std::string err_;
};

// Lines of every length, so many of them straddle a block boundary; long button names too, CRLF
// line ends and no newline at the very end.
std::string LongScript() {
    std::string text;
    for (int i = 0; i < 6000; ++i) {
        switch (i % 5) {
            case 0:
                text += "tap " + std::to_string(i % 1000) + " " + std::to_string(i % 2000) + "\n";
                break;
            case 1:
                // Names run from 1 to 97 letters before the suffix. For i = 1 that is 1 % 97 + 1 =
                // 2 letters of 'a' + 1, which gives "bb Button".
                text += "button " +
                        std::string(static_cast<size_t>(i % 97 + 1), static_cast<char>('a' + i % 26)) +
                        " Button\r\n";
                break;
            case 2:
                text += "# " + std::string(static_cast<size_t>(i % 300), '#') + "\n";
                break;
            case 3:
                text += "wait 0." + std::to_string(i % 10) + "\n";
                break;
            case 4:
                text += "dump d" + std::to_string(i) + ".json\n";
                break;
        }
    }
    return text + "frames 3";
}

TEST_F(ScriptFileTest, StreamedFileGivesWhatTheWholeTextGives) {
    const std::string text = LongScript();
    // Guards the test's own input: with fewer than 196,608 bytes the text would cross too few
    // block boundaries to prove much.
    ASSERT_GT(text.size(), 3u * 64 * 1024);
    auto loaded = Load(Write("long.txt", text));
    ASSERT_TRUE(loaded) << err_;
    headless::ParseError perr{};
    auto parsed = headless::ParseScript(text, &perr, {.screenshots = true});
    ASSERT_TRUE(parsed) << perr.message;
    ASSERT_EQ(loaded->size(), parsed->size());
    for (size_t i = 0; i < parsed->size(); ++i) {
        const Command& a = (*loaded)[i];
        const Command& b = (*parsed)[i];
        ASSERT_EQ(a.kind, b.kind) << i;
        ASSERT_EQ(a.line, b.line) << i;
        // Compares just the values that the kind of command uses. Numbers must match exactly,
        // since both scripts read the same characters. Texts are looked up through the script that
        // each command came from.
        switch (a.kind) {
            case K::Tap:
                ASSERT_EQ(a.point.x, b.point.x) << i;
                ASSERT_EQ(a.point.y, b.point.y) << i;
                break;
            case K::Wait:
                ASSERT_EQ(a.seconds, b.seconds) << i;
                break;
            case K::Frames:
                ASSERT_EQ(a.frames, b.frames) << i;
                break;
            default:
                ASSERT_EQ(loaded->Text(a), parsed->Text(b)) << i;
                break;
        }
    }
    // Index 1 is the second line, as the first two lines each give one command.
    EXPECT_EQ(loaded->Text((*loaded)[1]), "bb Button");
    EXPECT_EQ((*loaded)[loaded->size() - 1].frames, 3);

    // A bad line far into the file is named by its own number.
    auto bad = Load(Write("bad.txt", text + "\njump 1\n"));
    EXPECT_FALSE(bad);
    EXPECT_EQ(err_, "prog: " + (dir_.path() / "bad.txt").string() + ": line 6002: unknown command 'jump'\n");
}

TEST_F(ScriptFileTest, FilesThatAreNoScriptAreRefused) {
    // A folder reads as nothing at all; it must not pass for an empty script.
    EXPECT_FALSE(Load(dir_.path()));
    EXPECT_EQ(err_, "prog: cannot read script '" + dir_.path().string() +
                        "': it is a folder, not a file\n(try --help)\n");

    EXPECT_FALSE(Load(dir_.path() / "missing.txt"));
    EXPECT_NE(err_.find("cannot read script"), std::string::npos) << err_;
    // This is the system's own wording for a missing file on POSIX platforms, so the reason is
    // expected to come through in the message.
    EXPECT_NE(err_.find("No such file or directory"), std::string::npos) << err_;

    // Beyond the size limit, refused before a byte is parsed (a sparse file: no disk is used).
    auto big = Write("big.txt", "");
    // One byte above the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(big, headless::kMaxScriptBytes + 1);
    EXPECT_FALSE(Load(big));
    EXPECT_NE(err_.find("it is larger than 128 MiB, the most a script may be"), std::string::npos) << err_;

    // Blank lines count towards the line numbers but hold no command.
    auto edge = Write("edge.txt", std::string(1000, ' ') + "\nwait 1\n");
    auto loaded = Load(edge);
    ASSERT_TRUE(loaded) << err_;
    EXPECT_EQ(loaded->size(), 1u);
    EXPECT_EQ((*loaded)[0].line, 2);
}

}  // namespace
