// The runner's script language. Every input is parsed as a script twice, by a front end that
// draws (screenshots allowed) and by one that does not. A script that parses holds only commands
// within their documented ranges, on increasing lines of the text, and written out again in the
// language it parses to the same commands; a script that is refused names a line of the text.
// Without screenshots a script parses exactly when it parses with them and holds none; when it
// holds one, the refusal names the first.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "headless/Script.h"

namespace {

using fuzz::Shown;

using headless::Command;

// The words must be those ParseScript knows, since Write starts each line with one. The switch has
// no default, so a compiler that warns about unhandled enumerators points here when a kind is
// added.
const char* Verb(Command::Kind kind) {
    switch (kind) {
        case Command::Kind::Wait:
            return "wait";
        case Command::Kind::Frames:
            return "frames";
        case Command::Kind::Press:
            return "press";
        case Command::Kind::Move:
            return "move";
        case Command::Kind::Release:
            return "release";
        case Command::Kind::Tap:
            return "tap";
        case Command::Kind::Button:
            return "button";
        case Command::Kind::Pause:
            return "pause";
        case Command::Kind::Resume:
            return "resume";
        case Command::Kind::Dump:
            return "dump";
        case Command::Kind::Screenshot:
            return "screenshot";
        case Command::Kind::Autoplay:
            return "autoplay";
        case Command::Kind::Type:
            return "type";
        case Command::Kind::Key:
            return "key";
        case Command::Kind::Bridge:
            return "bridge";
    }
    // Reached only by a value that none of the cases lists.
    return "?";
}

std::string Number(double value, int digits) {
    // The longest text at 17 digits has a sign, a point and a three-digit exponent, 24 characters
    // in all, so it fits with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// The kinds whose argument is in `point`. Write and SameCommand list the same three in their
// switches, so a new point kind has to be added in all three places.
bool IsPoint(Command::Kind kind) {
    return kind == Command::Kind::Press || kind == Command::Kind::Move || kind == Command::Kind::Tap;
}

// The kinds whose argument is read through Script::Text. CheckCommands looks at the text of these
// alone, so a kind left out here would have its text written back without being checked first.
bool HasText(Command::Kind kind) {
    return kind == Command::Kind::Button || kind == Command::Kind::Dump ||
           kind == Command::Kind::Screenshot || kind == Command::Kind::Type || kind == Command::Kind::Bridge;
}

// The texts that are the rest of their line, blanks inside and all; the others are one word.
bool TakesTheRestOfTheLine(Command::Kind kind) {
    // Dump and Screenshot have a text but are not listed, so CheckCommands allows no blank inside
    // theirs.
    return kind == Command::Kind::Button || kind == Command::Kind::Type || kind == Command::Kind::Bridge;
}

// A Key command keeps its key as a number in `frames`. CheckCommands has checked that it is 0 to 2
// before Write asks for the name, so "?" is not expected there.
const char* KeyName(long key) {
    return key == 0 ? "enter" : key == 1 ? "escape" : key == 2 ? "backspace" : "?";
}

// The commands as a script of one command per line, numbers with every digit they need.
std::string Write(const headless::Script& script) {
    // Each command ends its own line and nothing else is written, so the command at index i lands
    // on line i + 1. CheckCommands counts on that when it compares line numbers.
    std::string out;
    for (const Command& c : script) {
        out += Verb(c.kind);
        switch (c.kind) {
            case Command::Kind::Wait:
                // Fewer digits could read back as a neighbouring double, and SameCommand compares
                // seconds exactly.
                out += " " + Number(c.seconds, 17);
                break;
            case Command::Kind::Frames:
            case Command::Kind::Autoplay:
                out += " " + std::to_string(c.frames);
                break;
            case Command::Kind::Press:
            case Command::Kind::Move:
            case Command::Kind::Tap:
                out += " " + Number(c.point.x, 9) + " " + Number(c.point.y, 9);
                break;
            case Command::Kind::Button:
            case Command::Kind::Dump:
            case Command::Kind::Screenshot:
            case Command::Kind::Type:
            case Command::Kind::Bridge:
                // The text goes out as it is, without quoting or escaping. That works only because
                // CheckCommands has already ruled out line breaks, '#' and outer blanks.
                out += " " + std::string(script.Text(c));
                break;
            case Command::Kind::Key:
                out += std::string(" ") + KeyName(c.frames);
                break;
            // Release, Pause and Resume have no argument, so the verb alone is their line.
            default:
                break;
        }
        out += '\n';
    }
    return out;
}

// Two commands alike, each read through its own script (a command holds only its own argument).
bool SameCommand(const headless::Script& sa, const Command& a, const headless::Script& sb, const Command& b) {
    // Kinds come first: the same field means different things in different kinds, as `frames` is a
    // count in Frames and a key in Key.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Command::Kind::Wait:
            return a.seconds == b.seconds;
        case Command::Kind::Frames:
        case Command::Kind::Autoplay:
        case Command::Kind::Key:
            return a.frames == b.frames;
        case Command::Kind::Press:
        case Command::Kind::Move:
        case Command::Kind::Tap:
            return a.point.x == b.point.x && a.point.y == b.point.y;
        case Command::Kind::Button:
        case Command::Kind::Dump:
        case Command::Kind::Screenshot:
        case Command::Kind::Type:
        case Command::Kind::Bridge:
            // Compares the characters, not where they lie, since each script may hold its texts at
            // other places.
            return sa.Text(a) == sb.Text(b);
        default:
            return true;
    }
}

// Lines are compared too, which is right only for two parses of the same input. The round trip in
// CheckCommands uses SameCommand instead, because Write renumbers the lines.
bool SameCommands(const headless::Script& a, const headless::Script& b) {
    // Equal sizes keep b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameCommand(a, a[i], b, b[i]) || a[i].line != b[i].line) return false;
    return true;
}

// Checks each command by itself, then the whole script by writing and parsing it again. The order
// matters: Write relies on the ranges and texts checked in the first loop. `lines` is the number
// of lines in `input`, and `screenshots` says how the script was parsed.
void CheckCommands(const headless::Script& commands, int lines, bool screenshots, std::string_view input) {
    int previous = 0;
    for (const Command& c : commands) {
        const std::string where = "line " + std::to_string(c.line) + " of " + Shown(input);
        FUZZ_CHECK(c.line > previous && c.line <= lines, "a command on no line of the text, " + where);
        previous = c.line;
        switch (c.kind) {
            case Command::Kind::Wait:
                FUZZ_CHECK(std::isfinite(c.seconds) && c.seconds >= 0 && c.seconds <= 1e6,
                           "a wait out of range, " + where);
                break;
            case Command::Kind::Frames:
                FUZZ_CHECK(c.frames >= 0 && c.frames <= 100000000, "a frame count out of range, " + where);
                break;
            case Command::Kind::Autoplay:
                // Here `frames` counts levels, and unlike a frame count it may not be zero.
                FUZZ_CHECK(c.frames >= 1 && c.frames <= 100000, "a level count out of range, " + where);
                break;
            case Command::Kind::Key:
                FUZZ_CHECK(c.frames >= 0 && c.frames <= 2, "a key that is none of the three, " + where);
                break;
            default:
                break;
        }
        if (IsPoint(c.kind)) {
            FUZZ_CHECK(std::isfinite(c.point.x) && std::isfinite(c.point.y) &&
                           c.point.x >= headless::kMinScriptX && c.point.x <= headless::kMaxScriptX &&
                           c.point.y >= headless::kMinScriptY && c.point.y <= headless::kMaxScriptY,
                       "a point off the screen's range, " + where);
        }
        if (HasText(c.kind)) {
            const std::string_view text = commands.Text(c);
            // Must come before the next check, since front() and back() need at least one
            // character.
            FUZZ_CHECK(!text.empty(), "a command without its name, " + where);
            const std::string_view blanks = " \t\r";
            // '\r' counts as a blank, so a text with CRLF line ends must not leave it at the end
            // of a name.
            FUZZ_CHECK(blanks.find(text.front()) == std::string_view::npos &&
                           blanks.find(text.back()) == std::string_view::npos,
                       "a name with blanks around it, " + where);
            FUZZ_CHECK(text.find_first_of("\n#") == std::string_view::npos, "a name past its line, " + where);
            // A button text "a b" passes, while a dump named "a b" fails.
            FUZZ_CHECK(TakesTheRestOfTheLine(c.kind) || text.find_first_of(blanks) == std::string_view::npos,
                       "a file name with blanks, " + where);
            FUZZ_CHECK(screenshots || c.kind != Command::Kind::Screenshot,
                       "a screenshot taken by a front end that cannot draw, " + where);
        }
    }

    const std::string written = Write(commands);
    headless::ScriptFeatures features;
    // Parsed under the same features as the input, or a script with screenshots would be judged by
    // other rules the second time.
    features.screenshots = screenshots;
    headless::ParseError error{};
    auto again = headless::ParseScript(written, &error, features);
    FUZZ_CHECK(again, "the script written back is refused (" + error.message + "): " + Shown(written));
    // Checked before the loop, which indexes both scripts with one counter.
    FUZZ_CHECK(again->size() == commands.size(),
               "the script written back has other commands: " + Shown(written));
    for (size_t i = 0; i < commands.size(); ++i) {
        FUZZ_CHECK(SameCommand(*again, (*again)[i], commands, commands[i]) &&
                       (*again)[i].line == static_cast<int>(i) + 1,
                   "command " + std::to_string(i + 1) + " reads back otherwise: " + Shown(written) +
                       "\n  from: " + Shown(input));
    }
}

void CheckRefusal(const headless::ParseError& error, int lines, std::string_view input) {
    FUZZ_CHECK(error.line >= 1 && error.line <= lines, "a refusal on line " + std::to_string(error.line) +
                                                           " of a text of " + std::to_string(lines) +
                                                           " lines: " + Shown(input));
    const std::string prefix = "line " + std::to_string(error.line) + ": ";
    FUZZ_CHECK(error.message.compare(0, prefix.size(), prefix) == 0 && error.message.size() > prefix.size(),
               "a refusal that does not name its line: " + error.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Counts one more than the line breaks, so an empty text has one line and "a\n" has two. A
    // refusal at the very end of the text then still falls on a counted line.
    int lines = 1;
    for (char c : input) lines += c == '\n';

    headless::ScriptFeatures drawing;
    drawing.screenshots = true;
    headless::ParseError withError{}, withoutError{};
    auto with = headless::ParseScript(input, &withError, drawing);
    // Relies on a default ScriptFeatures having screenshots off.
    auto without = headless::ParseScript(input, &withoutError, headless::ScriptFeatures{});

    if (with) {
        CheckCommands(*with, lines, true, input);
    } else {
        CheckRefusal(withError, lines, input);
    }
    if (without) {
        CheckCommands(*without, lines, false, input);
    } else {
        CheckRefusal(withoutError, lines, input);
    }

    // When both parses refuse, nothing more is compared, and they may name different lines. Read
    // only without screenshots is a failure: `with` is tested first, which also guards the
    // dereference.
    if (without) {
        FUZZ_CHECK(
            with && SameCommands(*with, *without),
            "a script that needs no screenshots parses otherwise where they are allowed: " + Shown(input));
    } else if (with) {
        int firstScreenshot = 0;
        for (const Command& c : *with) {
            if (c.kind == Command::Kind::Screenshot) {
                firstScreenshot = c.line;
                break;
            }
        }
        FUZZ_CHECK(firstScreenshot != 0 && withoutError.line == firstScreenshot,
                   "a script refused only without screenshots, on line " + std::to_string(withoutError.line) +
                       ", not at its first screenshot: " + Shown(input));
    }
    return 0;
}
