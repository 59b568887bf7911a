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
#include <vector>

#include "FuzzCheck.h"
#include "platform/headless/Script.h"

namespace {

using fuzz::Shown;

using headless::Command;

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
    }
    return "?";
}

std::string Number(double value, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

bool IsPoint(Command::Kind kind) {
    return kind == Command::Kind::Press || kind == Command::Kind::Move || kind == Command::Kind::Tap;
}

// The commands as a script of one command per line, numbers with every digit they need.
std::string Write(const std::vector<Command>& commands) {
    std::string out;
    for (const Command& c : commands) {
        out += Verb(c.kind);
        switch (c.kind) {
            case Command::Kind::Wait:
                out += " " + Number(c.seconds, 17);
                break;
            case Command::Kind::Frames:
                out += " " + std::to_string(c.frames);
                break;
            case Command::Kind::Press:
            case Command::Kind::Move:
            case Command::Kind::Tap:
                out += " " + Number(c.x, 9) + " " + Number(c.y, 9);
                break;
            case Command::Kind::Button:
            case Command::Kind::Dump:
            case Command::Kind::Screenshot:
                out += " " + c.text;
                break;
            default:
                break;
        }
        out += '\n';
    }
    return out;
}

bool SameCommand(const Command& a, const Command& b) {
    return a.kind == b.kind && a.seconds == b.seconds && a.frames == b.frames && a.x == b.x && a.y == b.y &&
           a.text == b.text;
}

bool SameCommands(const std::vector<Command>& a, const std::vector<Command>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameCommand(a[i], b[i]) || a[i].line != b[i].line) return false;
    return true;
}

void CheckCommands(const std::vector<Command>& commands, int lines, bool screenshots,
                   std::string_view input) {
    int previous = 0;
    bool finitePoints = true;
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
            case Command::Kind::Button:
            case Command::Kind::Dump:
            case Command::Kind::Screenshot: {
                FUZZ_CHECK(!c.text.empty(), "a command without its name, " + where);
                const std::string_view blanks = " \t\r";
                // A button's name is cut of spaces and tabs in front but of carriage returns only
                // behind (where a CRLF file puts them), so a stray carriage return right after the
                // verb stays part of the name.
                const std::string_view leading = c.kind == Command::Kind::Button ? " \t" : blanks;
                FUZZ_CHECK(leading.find(c.text.front()) == std::string_view::npos &&
                               blanks.find(c.text.back()) == std::string_view::npos,
                           "a name with blanks around it, " + where);
                FUZZ_CHECK(c.text.find_first_of("\n#") == std::string::npos,
                           "a name past its line, " + where);
                FUZZ_CHECK(
                    c.kind == Command::Kind::Button || c.text.find_first_of(blanks) == std::string::npos,
                    "a file name with blanks, " + where);
                FUZZ_CHECK(screenshots || c.kind != Command::Kind::Screenshot,
                           "a screenshot taken by a front end that cannot draw, " + where);
                break;
            }
            default:
                break;
        }
        // A point beyond the float range comes out infinite and has no text to write it back as.
        if (IsPoint(c.kind) && !(std::isfinite(c.x) && std::isfinite(c.y))) finitePoints = false;
    }
    if (!finitePoints) return;

    const std::string written = Write(commands);
    headless::ScriptFeatures features;
    features.screenshots = screenshots;
    headless::ParseError error{};
    auto again = headless::ParseScript(written, &error, features);
    FUZZ_CHECK(again, "the script written back is refused (" + error.message + "): " + Shown(written));
    FUZZ_CHECK(again->size() == commands.size(),
               "the script written back has other commands: " + Shown(written));
    for (size_t i = 0; i < commands.size(); ++i) {
        FUZZ_CHECK(SameCommand((*again)[i], commands[i]) && (*again)[i].line == static_cast<int>(i) + 1,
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
    int lines = 1;
    for (char c : input) lines += c == '\n';

    headless::ScriptFeatures drawing;
    drawing.screenshots = true;
    headless::ParseError withError{}, withoutError{};
    auto with = headless::ParseScript(input, &withError, drawing);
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
