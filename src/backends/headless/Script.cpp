/*
 * Turns script text into a list of commands, refusing the whole script at its first bad line.
 * ParseScript cuts the source at newlines and feeds each piece to a ScriptParser, which drops the
 * comment, splits the rest into words and checks them against the command's rules. A good line
 * adds one command, and its text, if it has one, goes into a pool shared by the script. A bad line
 * records an error and makes the parser refuse what follows, so Take is worth calling only while
 * AddLine has returned true.
 */
#include "headless/Script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace headless {

namespace {

// Carriage return counts as space, so a script with CRLF line ends parses like one with plain
// newlines.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The first words of a line and how many it has in all; no command takes more than three.
struct Words {
    std::array<std::string_view, 3> first;
    size_t count = 0;
    std::string_view operator[](size_t i) const { return first[i]; }
};

// Words past the third are counted but not kept, which is how surplus arguments are noticed: "tap
// 1 2 3" gives a count of 4 where tap needs 3. The views point into `line`, so they last only as
// long as its characters do.
Words Split(std::string_view line) {
    Words out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) {
            if (out.count < out.first.size()) out.first[out.count] = line.substr(start, i - start);
            ++out.count;
        }
    }
    return out;
}

// The whole word must be a number: "1.5x" stops at the x and is refused. from_chars also reads
// "inf" and "nan", hence the isfinite test. `out` may have been written even when this returns
// false.
bool ParseDouble(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// "2.5" is refused because parsing stops at the dot, and a value too large for long comes back as
// an error, not wrapped.
bool ParseLong(std::string_view s, long& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// %g keeps the limits short in messages: 1125 prints as "1125", where std::to_string would give
// "1125.000000".
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

// Returns false so that AddLine can report and leave in one statement.
bool ScriptParser::Fail(const std::string& message) {
    failed_ = true;
    error_ = {lineNo_, "line " + std::to_string(lineNo_) + ": " + message};
    return false;
}

bool ScriptParser::AddLine(std::string_view raw) {
    if (failed_) return false;
    // Checked before the increment, since overflowing a signed int is undefined.
    if (lineNo_ == std::numeric_limits<int>::max()) return Fail("too many lines");
    ++lineNo_;
    // The cut comes before splitting, so a name cannot contain '#': "button Level#2" asks for
    // "Level".
    if (size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    const Words w = Split(raw);
    if (w.count == 0) return true;
    Command c;
    c.line = lineNo_;
    const std::string_view op = w[0];
    // The count includes the command word itself. Testing want first also keeps the conditions
    // below from reading words that are not there.
    auto want = [&](size_t n) { return w.count == n + 1; };
    auto addText = [&](std::string_view text) -> bool {
        // Offsets and sizes are stored in 32 bits, so the pool must not outgrow them; the test
        // runs before anything is appended.
        if (script_.texts_.size() + text.size() > std::numeric_limits<uint32_t>::max()) return false;
        c.text = {static_cast<uint32_t>(script_.texts_.size()), static_cast<uint32_t>(text.size())};
        script_.texts_.append(text);
        return true;
    };
    if (op == "wait") {
        c.kind = Command::Kind::Wait;
        if (!want(1) || !ParseDouble(w[1], c.seconds) || c.seconds < 0 || c.seconds > 1e6)
            return Fail("wait takes one number of seconds (0 to 1000000)");
    } else if (op == "frames") {
        c.kind = Command::Kind::Frames;
        if (!want(1) || !ParseLong(w[1], c.frames) || c.frames < 0 || c.frames > 100000000)
            return Fail("frames takes one whole number (0 to 100000000)");
    } else if (op == "press" || op == "move" || op == "tap") {
        c.kind = op == "press"  ? Command::Kind::Press
                 : op == "move" ? Command::Kind::Move
                                : Command::Kind::Tap;
        double x, y;
        // Points are finite and near the screen: a huge value is a typing mistake, and as a float
        // it would turn into an infinite point.
        if (!want(2) || !ParseDouble(w[1], x) || !ParseDouble(w[2], y) || x < kMinScriptX ||
            x > kMaxScriptX || y < kMinScriptY || y > kMaxScriptY)
            return Fail(std::string(op) + " takes two numbers: X Y, X from " + Number(kMinScriptX) + " to " +
                        Number(kMaxScriptX) + " and Y from " + Number(kMinScriptY) + " to " +
                        Number(kMaxScriptY) + " (the screen is " + Number(kScriptScreenWidth) + " x " +
                        Number(kScriptScreenHeight) + ")");
        // Narrowing to float is harmless here because the range check has already passed.
        c.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (op == "release") {
        c.kind = Command::Kind::Release;
        if (!want(0)) return Fail("release takes no arguments");
    } else if (op == "button" || op == "type" || op == "bridge") {
        c.kind = op == "button" ? Command::Kind::Button
                 : op == "type" ? Command::Kind::Type
                                : Command::Kind::Bridge;
        // Only a minimum is checked, as the text may have many words. It also guarantees a
        // non-space character after the command, so both searches below find something.
        if (w.count < 2)
            return Fail(op == "button" ? "button takes the name of a scene object"
                        : op == "type" ? "type takes the text to type"
                                       : "bridge takes a method and its argument");
        // Object names and typed text may hold spaces: the rest of the line is the text.
        std::string_view rest = raw.substr(static_cast<size_t>(op.data() + op.size() - raw.data()));
        size_t b = rest.find_first_not_of(" \t\r");
        size_t e = rest.find_last_not_of(" \t\r");
        // Trims the ends and keeps inner spaces: "button  Play  Now " stores "Play  Now".
        if (!addText(rest.substr(b, e - b + 1))) return Fail("the script's texts are too long");
    } else if (op == "key") {
        c.kind = Command::Kind::Key;
        if (!want(1) || (w[1] != "enter" && w[1] != "escape" && w[1] != "backspace"))
            return Fail("key takes enter, escape or backspace");
        c.frames = w[1] == "enter" ? 0 : w[1] == "escape" ? 1 : 2;
    } else if (op == "autoplay") {
        c.kind = Command::Kind::Autoplay;
        if (!want(1) || !ParseLong(w[1], c.frames) || c.frames < 1 || c.frames > 100000)
            return Fail("autoplay takes one whole number of levels (1 to 100000)");
    } else if (op == "pause" || op == "resume") {
        c.kind = op == "pause" ? Command::Kind::Pause : Command::Kind::Resume;
        if (!want(0)) return Fail(std::string(op) + " takes no arguments");
    } else if (op == "dump") {
        c.kind = Command::Kind::Dump;
        if (!want(1)) return Fail("dump takes one file name ('-' for standard output)");
        if (!addText(w[1])) return Fail("the script's texts are too long");
    } else if (op == "screenshot") {
        // Tested before the argument count, so without a drawing front end even a well-formed line
        // fails.
        if (!features_.screenshots) return Fail("screenshot needs a front end that draws; this one does not");
        c.kind = Command::Kind::Screenshot;
        if (!want(1)) return Fail("screenshot takes one file name");
        if (!addText(w[1])) return Fail("the script's texts are too long");
    } else {
        return Fail("unknown command '" + Excerpt(op) + "'");
    }
    // Reached only when every check has passed, so a refused line leaves no command behind.
    script_.commands_.push_back(c);
    return true;
}

std::optional<Script> ParseScript(std::string_view source, ParseError* error,
                                  const ScriptFeatures& features) {
    ScriptParser parser(features);
    size_t pos = 0;
    // pos may equal the size: after a final newline, or for an empty source, one last empty line
    // is read, which AddLine accepts. Without a further newline pos becomes size + 1, which ends
    // the loop.
    while (pos <= source.size()) {
        size_t nl = source.find('\n', pos);
        std::string_view raw =
            source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
        if (!parser.AddLine(raw)) {
            if (error) *error = parser.error();
            return std::nullopt;
        }
    }
    return parser.Take();
}

}  // namespace headless
