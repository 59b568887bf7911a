/*
 * Turns script text into a list of commands, stopping at the first bad line. ParseScript cuts the
 * source into lines, drops comments, splits the rest into words and picks a branch by the first
 * word, which checks the argument count and ranges before the command is stored. Nothing is
 * executed here, so a mistake on the last line means that no command is returned at all.
 */
#include "platform/headless/Script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace headless {

namespace {
// Carriage returns count as blanks, so scripts with Windows line ends parse the same way.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave i equal to start at the end of the line; the test keeps that from
        // adding an empty word.
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be a number: for "1.5x" the parse stops at the x, so r.ptr is not end and
// the word is refused. The finite test matters because from_chars accepts "nan", which would slip
// through the caller's range checks, as both comparisons with it are false. On failure `out` may
// already hold the parsed part.
bool ParseDouble(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

bool ParseLong(const std::string& s, long& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

std::optional<std::vector<Command>> ParseScript(std::string_view source, ParseError* error,
                                                const ScriptFeatures& features) {
    std::vector<Command> out;
    int lineNo = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& msg) {
        if (error) *error = {lineNo, "line " + std::to_string(lineNo) + ": " + msg};
        return std::nullopt;
    };
    // The position just past the text still counts as a line, so the loop ends only when pos is
    // size + 1. For "wait 1\n" the second pass starts at 7, sees an empty line and sets pos to 8.
    // An empty source gives an empty list, not an error.
    while (pos <= source.size()) {
        size_t nl = source.find('\n', pos);
        std::string_view raw = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
        ++lineNo;
        // This comes before splitting, so a '#' can never be part of an object or file name.
        if (size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        std::vector<std::string> w = Split(raw);
        if (w.empty()) continue;
        Command c{};
        c.line = lineNo;
        const std::string& op = w[0];
        auto want = [&](size_t n) { return w.size() == n + 1; };
        auto point = [&]() -> bool {
            double x, y;
            if (!want(2) || !ParseDouble(w[1], x) || !ParseDouble(w[2], y)) return false;
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
            return true;
        };
        if (op == "wait") {
            c.kind = Command::Kind::Wait;
            if (!want(1) || !ParseDouble(w[1], c.seconds) || c.seconds < 0 || c.seconds > 1e6)
                return fail("wait takes one number of seconds (0 to 1000000)");
        } else if (op == "frames") {
            c.kind = Command::Kind::Frames;
            if (!want(1) || !ParseLong(w[1], c.frames) || c.frames < 0 || c.frames > 100000000)
                return fail("frames takes one whole number (0 to 100000000)");
        } else if (op == "press" || op == "move" || op == "tap") {
            c.kind = op == "press" ? Command::Kind::Press : op == "move" ? Command::Kind::Move : Command::Kind::Tap;
            if (!point()) return fail(op + " takes two numbers: X Y");
        } else if (op == "release") {
            c.kind = Command::Kind::Release;
            if (!want(0)) return fail("release takes no arguments");
        } else if (op == "button") {
            c.kind = Command::Kind::Button;
            if (w.size() < 2) return fail("button takes the name of a scene object");
            // Object names may hold spaces: the rest of the line is the name.
            std::string_view rest = raw.substr(raw.find("button") + 6);
            size_t b = rest.find_first_not_of(" \t");
            size_t e = rest.find_last_not_of(" \t\r");
            c.text = std::string(rest.substr(b, e - b + 1));
        } else if (op == "autoplay") {
            c.kind = Command::Kind::Autoplay;
            if (!want(1) || !ParseLong(w[1], c.frames) || c.frames < 1 || c.frames > 100000)
                return fail("autoplay takes one whole number of levels (1 to 100000)");
        } else if (op == "pause" || op == "resume") {
            c.kind = op == "pause" ? Command::Kind::Pause : Command::Kind::Resume;
            if (!want(0)) return fail(op + " takes no arguments");
        } else if (op == "dump") {
            c.kind = Command::Kind::Dump;
            if (!want(1)) return fail("dump takes one file name ('-' for standard output)");
            c.text = w[1];
        } else if (op == "screenshot") {
            if (!features.screenshots) return fail("screenshot needs a front end that draws; this one does not");
            c.kind = Command::Kind::Screenshot;
            if (!want(1)) return fail("screenshot takes one file name");
            c.text = w[1];
        } else {
            return fail("unknown command '" + op + "'");
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace headless
