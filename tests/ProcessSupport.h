#pragma once
// Helpers for tests that run the game's executables as separate processes: quoting for the
// shell, running a command line and collecting its output and exit status, whole-file reads
// and writes, and the dumps a run printed.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;  // what it printed on standard output (and whatever the command line joined to it)
};

// `s` as one word for the shell, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Runs a shell command line to its end.
inline ProcessResult RunCommand(const std::string& commandLine) {
    ProcessResult r;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

#ifdef VOLTARO_HEADLESS_BIN
// The headless runner with `args` (words for the shell, quoted where needed). Standard error joins
// the output unless only standard output is wanted; `cwd` is the folder it runs in (the test's
// own when empty).
inline ProcessResult RunHeadless(const std::string& args, bool withStderr = true,
                                 const std::filesystem::path& cwd = {}) {
    return RunCommand((cwd.empty() ? std::string() : "cd " + Quote(cwd.string()) + " && ") +
                      std::string(VOLTARO_HEADLESS_BIN) + " " + args +
                      (withStderr ? " 2>&1" : " 2>/dev/null"));
}
#endif

// The dumps a run wrote to standard output (`dump -`), one JSON object after another; other lines
// between them (the built-in player's "level 1: won, ...") are passed over.
inline std::vector<nlohmann::json> DumpsIn(const std::string& out) {
    std::vector<nlohmann::json> dumps;
    std::istringstream in(out);
    while (in >> std::ws && in.peek() != EOF) {
        if (in.peek() != '{') {
            std::string line;
            std::getline(in, line);
            continue;
        }
        nlohmann::json j;
        in >> j;
        dumps.push_back(std::move(j));
    }
    return dumps;
}

}  // namespace test
