// A level-design tool, not part of the game: how the game chooses its deals. For every level and
// seed it chooses the deal the game would lay out (the first candidate the built-in player wins on
// the board model, see puzzle/LevelDeal.h) and reports per level how often the first candidate
// was passed over, the latest candidate taken, the moves the built-in player had left on the
// chosen deals, and what the choice cost.
//
//     voltaro_deal_report [--levels A-B] [--seeds N] [--attempt A] [--jobs J] [--csv]
//
// One line per level; with --csv the same as comma-separated values with a header line. The
// choice runs on the rules alone; an engine is started only to read the level table.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

struct Options {
    int firstLevel = 1, lastLevel = 30, seeds = 20, attempt = 0, jobs = 0;
    bool csv = false;
};

bool ParseInt(const std::string& text, int& out, int min) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < min || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseLevels(const std::string& text, Options& o) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return ParseInt(text, o.firstLevel, 1) && ParseInt(text, o.lastLevel, 1);
    return ParseInt(text.substr(0, dash), o.firstLevel, 1) &&
           ParseInt(text.substr(dash + 1), o.lastLevel, 1) && o.firstLevel <= o.lastLevel;
}

struct Job {
    int level = 0, seed = 0, row = 0;
    puzzle::LevelSpec spec;
    puzzle::DealChoice choice;
    double ms = 0;
};

// The rows the game plays each level of the range with on each seed (levels past the schedule
// draw their row from the seed).
std::vector<Job> ReadLevels(const Options& o) {
    std::vector<Job> jobs;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("voltaro-deal-report-" + std::to_string(::getpid()));
    for (int seed = 1; seed <= o.seeds; ++seed) {
        std::filesystem::create_directories(folder);
        {
            eng::Engine::Config c;
            c.dataFolder = folder.string();
            eng::Engine engine(c);
            scene::Options so;
            so.seed = seed;
            GameHandler* game = scene::BuildStartupScene(engine, so);
            engine.RunStarts();
            LevelSaver* ls = game->GetGameSaver()->GetLevelSaver();
            for (int level = o.firstLevel; level <= o.lastLevel; ++level) {
                ls->DoArrangeScheduleTemplate(level);
                const LevelTemplateContent row = ls->ResolveLevelTemplate(level);
                jobs.push_back({level, seed, row.index, puzzle::SpecOf(row), {}, 0});
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return jobs;
}

void Choose(std::vector<Job>& jobs, const Options& o) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            Job& j = jobs[i];
            const auto start = std::chrono::steady_clock::now();
            j.choice = puzzle::ChooseDeal(j.spec, j.seed, j.level, o.attempt);
            j.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    };
    const unsigned n = o.jobs > 0 ? unsigned(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (a == "--csv") {
            o.csv = true;
            continue;
        } else if (a == "--help" || a == "-h") {
            std::cout
                << "usage: voltaro_deal_report [--levels A-B] [--seeds N] [--attempt A] [--jobs J] [--csv]\n"
                   "For each level (default 1-30) and seed (1..N, default 20), the deal the game chooses:\n"
                   "how often its first candidate was passed over, the latest candidate taken, the\n"
                   "built-in player's moves left on it, and the time the choice took.\n";
            return 0;
        } else if (a == "--levels" && hasValue) {
            ok = ParseLevels(argv[++i], o);
        } else if (a == "--seeds" && hasValue) {
            ok = ParseInt(argv[++i], o.seeds, 1);
        } else if (a == "--attempt" && hasValue) {
            ok = ParseInt(argv[++i], o.attempt, 0);
        } else if (a == "--jobs" && hasValue) {
            ok = ParseInt(argv[++i], o.jobs, 1);
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << "voltaro_deal_report: bad option '" << a << "' (see --help)\n";
            return 2;
        }
    }
    std::vector<Job> jobs = ReadLevels(o);
    Choose(jobs, o);

    if (o.csv)
        std::cout << "level,runs,first_skipped,latest_candidate,unwon,moves_left_mean,moves_left_min,ms_mean,"
                     "ms_max\n";
    else
        std::cout
            << "level  runs  first skipped  latest  unwon  moves left (mean, least)  choice ms (mean, max)\n";
    double worstMs = 0;
    int worstLevel = 0, worstSeed = 0, skippedAll = 0, unwonAll = 0;
    for (int level = o.firstLevel; level <= o.lastLevel; ++level) {
        int runs = 0, skipped = 0, latest = 0, unwon = 0, leastLeft = 1 << 30;
        double left = 0, ms = 0, maxMs = 0;
        for (const Job& j : jobs) {
            if (j.level != level) continue;
            ++runs;
            skipped += j.choice.candidate > 0 ? 1 : 0;
            unwon += j.choice.won ? 0 : 1;
            latest = std::max(latest, j.choice.candidate);
            left += j.choice.playOut.movesLeft;
            leastLeft = std::min(leastLeft, j.choice.playOut.movesLeft);
            ms += j.ms;
            maxMs = std::max(maxMs, j.ms);
            if (j.ms > worstMs) worstMs = j.ms, worstLevel = level, worstSeed = j.seed;
        }
        skippedAll += skipped;
        unwonAll += unwon;
        char line[200];
        std::snprintf(line, sizeof line,
                      o.csv ? "%d,%d,%d,%d,%d,%.1f,%d,%.2f,%.2f\n"
                            : "%5d  %4d  %13d  %6d  %5d  %14.1f, %5d  %13.2f, %7.2f\n",
                      level, runs, skipped, latest, unwon, left / runs, leastLeft, ms / runs, maxMs);
        std::cout << line;
    }
    if (!o.csv)
        std::cout << "first candidate passed over in " << skippedAll << " of " << jobs.size()
                  << " runs; no candidate won in " << unwonAll << "; the slowest choice " << worstMs
                  << " ms (level " << worstLevel << ", seed " << worstSeed << ")\n";
    return unwonAll > 0 ? 1 : 0;
}
