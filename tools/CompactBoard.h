#pragma once
// A small, fast copy of the board rules for exhaustive search (a level-design tool, not part of the
// game): a level without wooden boxes, whose future deals are known. It plays an exchange as the
// board model does (puzzle::ApplyMove), but on a few bytes, and it knows that groups at different
// places behave alike, so boards that differ only by which place holds which group are one board.
//
// What the player's timing can change is left out on purpose: waiting for batteries to land and
// for a fitted group to be dealt again never costs a move, so a line of exchanges the game allows is
// a line this model allows. When one exchange fits both its groups, the player decides which is dealt
// first by the order of touching them, so both orders are offered.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/BoardModel.h"

namespace oracle {

constexpr int kMaxGroups = 6;
constexpr int kMaxBases = 5;
constexpr int kMaxGoals = 4;
constexpr uint8_t kEmpty = 3;  // a base without a battery; 0..2 are colours

// What a level keeps while it is played.
struct CompactLevel {
    int groups = 0, bases = 0;
    bool cover = false;
    // The looser game used to prove that a level cannot be won: covers shut only a group's first
    // base, and only while it holds a battery. Every line of the real game is a line of this one,
    // where the order of a group's other bases no longer matters, so it has far fewer boards.
    bool relaxed = false;
    std::vector<::LevelGoalType> goalTypes;             // in display order
    std::vector<std::array<uint8_t, kMaxBases>> deals;  // the colours of the k-th group dealt
    // For each group's batteries (2 bits a base, the first base highest), the fewest exchanges
    // touching that group that can fit it in each colour, whatever the rest of the board offers;
    // kNoFit when it cannot be. Filled by Prepare.
    std::vector<std::array<uint8_t, 3>> exchangesToFit;
};
constexpr uint8_t kNoFit = 255;

// Fills the tables a level's search reads; call again after changing `relaxed`.
void Prepare(CompactLevel& level);

struct CompactState {
    std::array<std::array<uint8_t, kMaxBases>, kMaxGroups> slot{};
    uint8_t golden = 0;  // one bit per group
    std::array<uint8_t, kMaxGoals> left{};
    uint8_t dealt = 0;  // deals used so far
    uint8_t movesLeft = 0;
};

struct CompactKey {
    uint64_t lo = 0, hi = 0;
    bool operator==(const CompactKey&) const = default;
};

struct CompactMove {
    int groupA, baseA, groupB, baseB;  // A touched first, B second
};

// Why a board cannot be read into the compact form, or empty when it can.
std::string CompactUnsupported(const puzzle::Board& board);
// The compact form of a board (CompactUnsupported must be empty), with the groups it will be dealt.
CompactLevel MakeLevel(const puzzle::Board& board, std::vector<std::array<uint8_t, kMaxBases>> deals);
CompactState MakeState(const CompactLevel& level, const puzzle::Board& board);

// The same board whichever place holds which group; moves left are not part of it.
CompactKey KeyOf(const CompactLevel& level, const CompactState& s);
// The board back from its key (groups in the key's order), with `movesLeft`.
CompactState StateOf(const CompactLevel& level, const CompactKey& key, int movesLeft);
bool GoalsMet(const CompactLevel& level, const CompactState& s);

// Every exchange that changes the board, with where it leads. `visit(next, move, won)` is called
// once per distinct outcome; `next.movesLeft` is one less (0 after the last move).
template <typename Visit>
void ForEachSuccessor(const CompactLevel& level, const CompactState& s, Visit&& visit);

// A lower bound on the exchanges still needed to meet every goal: the groups to be fitted (those on
// the board and those still to be dealt) each need some exchanges that touch them, at the least the
// number found for that group alone (exchangesToFit), and one exchange touches at most two groups.
int MovesNeeded(const CompactLevel& level, const CompactState& s);

// ---------------------------------------------------------------------------------------------

namespace detail {
struct Count {
    int total = 0, maxCount = 0;
};
inline Count CountOf(const std::array<uint8_t, kMaxBases>& g, int n) {
    int c[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) ++c[g[size_t(i)]];
    Count out;
    out.total = n - c[kEmpty];
    out.maxCount = std::max(c[0], std::max(c[1], c[2]));
    return out;
}
inline bool Open(const CompactLevel& level, const Count& c, int base, uint8_t first) {
    if (level.cover && level.relaxed) return base > 0 || first == kEmpty;
    return !level.cover || c.total == 0 || base >= c.maxCount;
}
// Scores group `g` fitted with `color` and deals the next group there (unless that won the level).
// False when the level has more deals than the tool drew.
bool Fit(const CompactLevel& level, CompactState& s, int g, int color, bool& won);
}  // namespace detail

template <typename Visit>
void ForEachSuccessor(const CompactLevel& level, const CompactState& s, Visit&& visit) {
    const int n = level.bases;
    std::array<detail::Count, kMaxGroups> counts{};
    std::array<std::pair<int, int>, kMaxGroups * kMaxBases> open{};
    int opened = 0;
    for (int g = 0; g < level.groups; ++g) {
        counts[size_t(g)] = detail::CountOf(s.slot[size_t(g)], n);
        for (int i = 0; i < n; ++i)
            if (detail::Open(level, counts[size_t(g)], i, s.slot[size_t(g)][0]))
                open[size_t(opened++)] = {g, i};
    }
    for (int a = 0; a < opened; ++a)
        for (int b = a + 1; b < opened; ++b) {
            const auto [ga, ia] = open[size_t(a)];
            const auto [gb, ib] = open[size_t(b)];
            if (s.slot[size_t(ga)][size_t(ia)] == s.slot[size_t(gb)][size_t(ib)]) continue;
            CompactState swapped = s;
            std::swap(swapped.slot[size_t(ga)][size_t(ia)], swapped.slot[size_t(gb)][size_t(ib)]);
            swapped.movesLeft = uint8_t(s.movesLeft > 0 ? s.movesLeft - 1 : 0);
            auto fittedColor = [&](int g) {
                const auto& slots = swapped.slot[size_t(g)];
                for (int i = 0; i < n; ++i)
                    if (slots[size_t(i)] != slots[0] || slots[0] == kEmpty) return -1;
                return int(slots[0]);
            };
            const int fa = ga != gb ? fittedColor(ga) : -1, fb = fittedColor(gb);
            // The second base's group is checked (and dealt again) before the first's; touching
            // the other base first turns the order round.
            auto play = [&](int first, int firstColor, int second, int secondColor, const CompactMove& m) {
                CompactState next = swapped;
                bool won = false;
                if (first >= 0 && !detail::Fit(level, next, first, firstColor, won)) return;
                if (!won && second >= 0 && !detail::Fit(level, next, second, secondColor, won)) return;
                visit(next, m, won);
            };
            if (fb >= 0 && fa >= 0) {
                play(gb, fb, ga, fa, CompactMove{ga, ia, gb, ib});
                play(ga, fa, gb, fb, CompactMove{gb, ib, ga, ia});
            } else if (fb >= 0) {
                play(gb, fb, -1, -1, CompactMove{ga, ia, gb, ib});
            } else {
                play(fa >= 0 ? ga : -1, fa, -1, -1, CompactMove{ga, ia, gb, ib});
            }
        }
}

}  // namespace oracle
