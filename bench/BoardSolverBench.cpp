// The built-in player's move choice: one search on a board of the largest levels' size (3 × 3
// groups of 4 bases), with and without covers, dealt at random. The player makes one such choice
// per exchange, and the autoplay soak makes tens of thousands.
//
//   scripts/bench --benchmark_filter=BoardSolver

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rules/BoardModel.h"
#include "rules/BoardSolver.h"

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

}  // namespace
