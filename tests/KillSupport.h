#pragma once
// Runs the headless runner as a child process whose standard output is read line by line as it
// comes, and ends it with SIGKILL, as a phone ends an app: no pause, no exit, no flush.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct KilledRun {
    std::vector<std::string> lines;  // every whole line printed before the end
    bool killed = false;             // ended by our SIGKILL rather than by itself
};

// Starts `bin` with `args`; kills it as soon as `killAfter` says so of the lines so far, or when
// `deadline` of real time has passed, whichever comes first. Standard error is dropped.
inline KilledRun RunAndKill(const std::string& bin, const std::vector<std::string>& args,
                            const std::function<bool(const std::vector<std::string>&)>& killAfter,
                            std::chrono::milliseconds deadline) {
    KilledRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv{const_cast<char*>(bin.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return run;
    }

    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string partial;
    bool sent = false;
    auto kill = [&] {
        if (!sent) ::kill(pid, SIGKILL);
        sent = true;
    };
    char buf[4096];
    for (;;) {
        int timeout = 0;
        if (!sent) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) kill();
            timeout = sent ? -1 : static_cast<int>(left.count());
        } else {
            timeout = -1;  // dead: what it wrote before is still in the pipe, up to the end
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the deadline; the next turn kills
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        partial.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
            run.lines.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
            if (!sent && killAfter && killAfter(run.lines)) kill();
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

// The level the stored player's record says is next: 1 when nothing is stored yet, nothing when
// the store or the record cannot be read.
inline std::optional<int> StoredLevel(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "settings.json";
    if (!std::filesystem::exists(file)) return 1;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto store = nlohmann::json::parse(text.str(), nullptr, false);
    if (store.is_discarded() || !store.is_object()) return std::nullopt;
    if (!store.contains("GameDatabase")) return 1;
    if (!store["GameDatabase"].is_string()) return std::nullopt;
    auto record = nlohmann::json::parse(store["GameDatabase"].get<std::string>(), nullptr, false);
    if (record.is_discarded() || !record.contains("GamingFinalLevel") ||
        !record["GamingFinalLevel"].is_number_integer())
        return std::nullopt;
    return record["GamingFinalLevel"].get<int>();
}

// The level of an autoplay line "level N: won, ...", nothing for other lines.
inline std::optional<int> WonLevel(const std::string& line) {
    int level = 0;
    char rest[8] = {};
    if (std::sscanf(line.c_str(), "level %d: %3s", &level, rest) == 2 && std::string(rest) == "won")
        return level;
    return std::nullopt;
}

}  // namespace test
