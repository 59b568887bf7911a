// The exhaustive search's compact board against the board model: on random cover boards every
// exchange must lead to the same boards (groups in any order), and the lower bound on the
// exchanges still needed must never exceed the true number found by searching small levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "CompactBoard.h"
#include "rules/BoardModel.h"

namespace {

using namespace puzzle;
using Deals = std::vector<std::array<uint8_t, oracle::kMaxBases>>;

Deals RandomDeals(std::mt19937& rng, int n, int count) {
    Deals deals;
    for (int k = 0; k < count; ++k) {
        std::array<uint8_t, oracle::kMaxBases> d{};
        for (int i = 0; i < n; ++i) d[size_t(i)] = uint8_t(rng() % 3);
        bool same = true;
        for (int i = 1; i < n; ++i) same = same && d[size_t(i)] == d[0];
        if (same) d[size_t(n - 1)] = uint8_t((d[0] + 1) % 3);  // no group is dealt fitted
        deals.push_back(d);
    }
    return deals;
}

// A board of `groups` cover groups of `n` bases: random batteries, `empties` of them missing.
Board RandomBoard(std::mt19937& rng, int groups, int n, int empties, bool golden) {
    Board b;
    b.width = groups;
    b.height = 1;
    b.groupsSize = n;
    b.hasCover = true;
    b.movesLeft = 30;
    b.goals.Add(LevelGoalType::BATTERY_BLUE, 2 * n);
    b.goals.Add(LevelGoalType::BATTERY_BASE, 2);
    if (golden) b.goals.Add(LevelGoalType::BATTERY_GOLDEN_BASE, 1);
    std::vector<int> colors;
    for (int i = 0; i < groups * n; ++i) colors.push_back(i < empties ? kBoardEmpty : int(rng() % 3));
    std::shuffle(colors.begin(), colors.end(), rng);
    for (int g = 0; g < groups; ++g) {
        BoardGroup group;
        group.x = g;
        group.hasCover = true;
        group.golden = golden && g == 0;
        for (int i = 0; i < n; ++i) group.bases.push_back({colors[size_t(g * n + i)], false, true, true});
        // A group dealt fitted does not happen: break the row.
        if (CountGroup(group).maxCount == n) group.bases.back().color = (group.bases.back().color + 1) % 3;
        SettleGroup(group, n);
        b.groups.push_back(group);
        if (group.golden) b.goldenPositions.push_back({g, 0});
    }
    return b;
}

// Deals the model's dealing groups from `deals`, in the order the game lays them out.
void DealFrom(Board& b, const Deals& deals, int& used) {
    for (BoardGroup& g : b.groups) {
        if (!g.dealing) continue;
        for (size_t i = 0; i < g.bases.size(); ++i) g.bases[i].color = deals[size_t(used)][i];
        ++used;
        g.dealing = false;
        SettleGroup(g, b.groupsSize);
    }
}

std::tuple<uint64_t, uint64_t, bool> Outcome(const oracle::CompactLevel& level, const oracle::CompactState& s,
                                             bool won) {
    const oracle::CompactKey k = oracle::KeyOf(level, s);
    return {k.lo, k.hi, won};
}

TEST(CompactBoardTest, EveryExchangeLeadsWhereTheBoardModelGoes) {
    std::mt19937 rng(7);
    int boards = 0, fits = 0, doubles = 0;
    for (int round = 0; round < 300; ++round) {
        const int n = 3 + int(rng() % 3), groups = 2 + int(rng() % 3);
        Board board = RandomBoard(rng, groups, n, int(rng() % (n + 1)), round % 2 == 0);
        const Deals deals = RandomDeals(rng, n, 8);
        const oracle::CompactLevel level = oracle::MakeLevel(board, deals);
        ASSERT_EQ(oracle::CompactUnsupported(board), "");
        const oracle::CompactState s = oracle::MakeState(level, board);

        std::set<std::tuple<uint64_t, uint64_t, bool>> model, compact;
        for (const BoardMove& forward : LegalMoves(board))
            for (const BoardMove& m : {forward, BoardMove{forward.to, forward.from}}) {
                if (board.At(m.from).color == board.At(m.to).color) continue;  // changes nothing
                BoardStep step = ApplyMove(board, m);
                ASSERT_TRUE(step.outcome.legal);
                int used = 0;
                DealFrom(step.board, deals, used);
                oracle::CompactState next = oracle::MakeState(level, step.board);
                next.dealt = uint8_t(used);
                // A winning exchange ends the level: where it leaves the board is of no interest.
                if (step.outcome.won) next = oracle::CompactState{};
                model.insert(Outcome(level, next, step.outcome.won));
                fits += int(step.outcome.fittedGroups.size());
                doubles += step.outcome.fittedGroups.size() == 2;
            }
        oracle::ForEachSuccessor(
            level, s, [&](const oracle::CompactState& next, const oracle::CompactMove&, bool won) {
                EXPECT_EQ(int(next.movesLeft), board.movesLeft - 1);
                // The search keeps only keys: a board read back from one is the same.
                const oracle::CompactKey key = oracle::KeyOf(level, next);
                EXPECT_EQ(oracle::KeyOf(level, oracle::StateOf(level, key, next.movesLeft)), key);
                compact.insert(Outcome(level, won ? oracle::CompactState{} : next, won));
            });
        ASSERT_EQ(model, compact) << "round " << round;
        ++boards;
    }
    EXPECT_EQ(boards, 300);
    EXPECT_GT(fits, 100);  // the boards exercise fits, deals and double fits
    EXPECT_GT(doubles, 0);
}

// The fewest exchanges that win from `s`, by breadth-first search, or -1 beyond `limit`.
int FewestToWin(const oracle::CompactLevel& level, const oracle::CompactState& s, int limit) {
    auto hash = [](const oracle::CompactKey& k) { return size_t(k.lo * 31 + k.hi); };
    std::unordered_map<oracle::CompactKey, int, decltype(hash)> seen(1024, hash);
    std::vector<oracle::CompactState> layer{s};
    seen[oracle::KeyOf(level, s)] = 0;
    for (int depth = 1; depth <= limit && !layer.empty(); ++depth) {
        std::vector<oracle::CompactState> next;
        bool won = false;
        for (const oracle::CompactState& st : layer)
            oracle::ForEachSuccessor(
                level, st, [&](const oracle::CompactState& n, const oracle::CompactMove&, bool w) {
                    won = won || w;
                    if (!w && n.movesLeft > 0 && seen.emplace(oracle::KeyOf(level, n), depth).second)
                        next.push_back(n);
                });
        if (won) return depth;
        layer = std::move(next);
    }
    return -1;
}

TEST(CompactBoardTest, TheBoundNeverAsksForMoreExchangesThanAWinTakes) {
    std::mt19937 rng(11);
    int checked = 0, informative = 0;
    for (int round = 0; round < 80; ++round) {
        const int n = 3;
        Board board = RandomBoard(rng, 3, n, int(rng() % 3), round % 2 == 1);
        board.movesLeft = 9;
        oracle::CompactLevel level = oracle::MakeLevel(board, RandomDeals(rng, n, 20));
        level.relaxed = round % 4 >= 2;  // the looser game's bound too
        oracle::Prepare(level);
        const oracle::CompactState s = oracle::MakeState(level, board);
        const int fewest = FewestToWin(level, s, 8);
        if (fewest < 0) continue;
        const int bound = oracle::MovesNeeded(level, s);
        EXPECT_LE(bound, fewest) << "round " << round;
        informative += bound > 0;
        ++checked;
    }
    EXPECT_GT(checked, 10);     // enough of the boards can be won to say something
    EXPECT_GT(informative, 0);  // and the bound is not always the trivial 0
}

}  // namespace
