// The built-in player's move choice: one search on a board of the largest levels' size (3 × 3
// groups of 4 bases), with and without covers, dealt at random. The player makes one such choice
// per exchange, and the autoplay soak makes tens of thousands.
//
// And the choice of a level's deal (candidates played out by the built-in player on the board
// model until one is won) on a first attempt, for a few levels of the table and the dearest choice
// of all (level 14 on seed 11, whose first eleven candidates are lost). The game makes it ahead of
// the level, on a thread of its own.
//
//   scripts/bench --benchmark_filter='BoardSolver|DealChoice'

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "engine/Engine.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelSaver.h"
#include "rules/BoardModel.h"
#include "rules/BoardSolver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

std::vector<puzzle::Board> Boards(int bases, bool cover) {
    std::mt19937 dice(5);
    std::vector<puzzle::Board> boards;
    for (int k = 0; k < 16; ++k) {
        puzzle::Board b;
        b.width = 3;
        b.height = 3;
        b.groupsSize = bases;
        b.hasCover = cover;
        b.movesLeft = 50;
        b.goals.Add(LevelGoalType::BATTERY_RED, 30);
        b.goals.Add(LevelGoalType::BATTERY_BASE, 10);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                puzzle::BoardGroup g;
                g.x = x;
                g.y = y;
                g.hasCover = cover;
                for (int i = 0; i < bases; ++i)
                    g.bases.push_back({static_cast<int>(dice() % 3), false, true, true});
                puzzle::SettleGroup(g, bases);
                b.groups.push_back(g);
            }
        boards.push_back(std::move(b));
    }
    return boards;
}

void BM_BoardSolverChoice(benchmark::State& state) {
    const std::vector<puzzle::Board> boards = Boards(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(puzzle::ChooseMove(boards[i % boards.size()]));
        ++i;
    }
    state.SetLabel(state.range(1) ? "covers" : "no covers");
}
BENCHMARK(BM_BoardSolverChoice)
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);

// The rules of a level as the game plays it on seed 1, read off the level table once.
puzzle::LevelSpec SpecOfLevel(int level) {
    static std::map<int, puzzle::LevelSpec> specs;
    if (specs.empty()) {
        bench::Folder folder("deals");
        {
            eng::Engine::Config c;
            c.dataFolder = folder.path();
            eng::Engine engine(c);
            GameHandler* game = scene::BuildStartupScene(engine, {});
            engine.RunStarts();
            LevelSaver* ls = game->GetGameSaver()->GetLevelSaver();
            for (int l = 1; l <= 60; ++l) {
                ls->DoArrangeScheduleTemplate(l);
                specs[l] = puzzle::SpecOf(ls->ResolveLevelTemplate(l));
            }
        }
    }
    return specs[level];
}

void BM_DealChoice(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0)), seed = static_cast<int>(state.range(1));
    const puzzle::LevelSpec spec = SpecOfLevel(level);
    puzzle::DealChoice choice;
    for (auto _ : state) benchmark::DoNotOptimize(choice = puzzle::ChooseDeal(spec, seed, level, 0));
    state.SetLabel("level " + std::to_string(level) + " seed " + std::to_string(seed) + ", candidate " +
                   std::to_string(choice.candidate) + " taken");
}
// {level, seed}: the first level, a few of the table's dearest, and the dearest choice of levels 1 to
// 60 over seeds 1 to 20 (level 14 on seed 11, as voltaro_deal_report finds it).
BENCHMARK(BM_DealChoice)
    ->Args({1, 1})
    ->Args({13, 1})
    ->Args({14, 1})
    ->Args({22, 1})
    ->Args({27, 1})
    ->Args({14, 11})
    ->Unit(benchmark::kMillisecond);

}  // namespace
