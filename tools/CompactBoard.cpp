/*
 * Turns a puzzle board into a few bytes for the search, packs those into a 128-bit key and back,
 * scores fitted groups and bounds the exchanges still needed. CompactUnsupported has to return
 * empty before MakeLevel and MakeState are used, since they narrow counts and colours without
 * checking. Prepare fills the distance table that MovesNeeded reads, and both index it by the same
 * code: two bits a base, the first base highest. A goal is known only by its index k, shared by
 * goalTypes and a state's left.
 */
#include "CompactBoard.h"

#include <algorithm>

namespace oracle {

using puzzle::Board;

// Gives the first reason found. The limits are what the fixed arrays, the byte counters and the
// fields of CompactKey can hold.
std::string CompactUnsupported(const Board& board) {
    if (board.groups.size() > size_t(kMaxGroups))
        return "more than " + std::to_string(kMaxGroups) + " groups";
    if (board.groupsSize < 1 || board.groupsSize > kMaxBases)
        return "groups of " + std::to_string(board.groupsSize) + " bases";
    if (board.goals.size() > size_t(kMaxGoals)) return "more than " + std::to_string(kMaxGoals) + " goals";
    for (const auto& g : board.goals) {
        if (g.first == LevelGoalType::WOODEN_BOX) return "wooden boxes";
        // KeyOf gives each goal six bits, so 64 would spill into the next goal's field.
        if (g.second > 63) return "a goal above 63";
    }
    // Deals are counted in a byte, and each exchange can use up two.
    if (board.movesLeft > 126) return "more than 126 moves";
    for (const puzzle::BoardGroup& g : board.groups) {
        if (g.boxed) return "wooden boxes";
        // MakeState copies only colours and the golden flag, so a group halfway through a change
        // could not be told from a settled one.
        if (g.dealing || g.fitted) return "a group still being dealt or fitted";
        if (g.bases.size() != size_t(board.groupsSize)) return "a group of another size";
        for (const puzzle::BoardBase& b : g.bases)
            if (b.color == puzzle::kBoardUnknown) return "a battery of unknown colour";
    }
    return {};
}

CompactLevel MakeLevel(const Board& board, std::vector<std::array<uint8_t, kMaxBases>> deals) {
    CompactLevel level;
    level.groups = static_cast<int>(board.groups.size());
    level.bases = board.groupsSize;
    level.cover = board.hasCover;
    // MakeState fills left in this same order, which is what ties left[k] to goalTypes[k].
    for (const auto& g : board.goals) level.goalTypes.push_back(g.first);
    level.deals = std::move(deals);
    Prepare(level);
    return level;
}

void Prepare(CompactLevel& level) {
    // One group on its own, the rest of the board supplying any battery or empty base: each step
    // puts something else in one of its open bases (an exchange with another group) or swaps two
    // of its own; fitted when every base holds the colour. Distances by repeated relaxation.
    const int n = level.bases, states = 1 << (2 * n);
    // With three bases, code 6 is 00 01 10 in bits and gives slots 0, 1, 2.
    auto decode = [&](int code) {
        std::array<uint8_t, kMaxBases> slots{};
        for (int i = 0; i < n; ++i) slots[size_t(i)] = uint8_t((code >> (2 * (n - 1 - i))) & 3);
        return slots;
    };
    auto encode = [&](const std::array<uint8_t, kMaxBases>& slots) {
        int code = 0;
        for (int i = 0; i < n; ++i) code = code << 2 | slots[size_t(i)];
        return code;
    };
    std::vector<std::vector<int>> next(static_cast<size_t>(states));
    for (int code = 0; code < states; ++code) {
        const auto slots = decode(code);
        // Covers depend on the group's own batteries. In the strict game with covers, slots 0,0,1
        // have a maxCount of 2, so only base 2 is open; a group with no battery is open
        // throughout.
        const detail::Count c = detail::CountOf(slots, n);
        std::vector<int> open;
        for (int i = 0; i < n; ++i)
            if (detail::Open(level, c, i, slots[0])) open.push_back(i);
        for (int i : open) {
            for (uint8_t v = 0; v < 4; ++v) {
                if (v == slots[size_t(i)]) continue;
                auto changed = slots;
                changed[size_t(i)] = v;
                next[size_t(code)].push_back(encode(changed));
            }
            for (int j : open) {
                // Taking j above i lists each pair once, and swapping equal contents would lead
                // back to the same code.
                if (j <= i || slots[size_t(i)] == slots[size_t(j)]) continue;
                auto swapped = slots;
                std::swap(swapped[size_t(i)], swapped[size_t(j)]);
                next[size_t(code)].push_back(encode(swapped));
            }
        }
    }
    level.exchangesToFit.assign(size_t(states), {kNoFit, kNoFit, kNoFit});
    for (int color = 0; color < 3; ++color) {
        std::array<uint8_t, kMaxBases> fitted{};
        for (int i = 0; i < n; ++i) fitted[size_t(i)] = uint8_t(color);
        // The fitted group is the one starting point for its colour. With three bases and colour 1
        // its code is 010101, or 21, at distance 0.
        level.exchangesToFit[size_t(encode(fitted))][size_t(color)] = 0;
        // Distances only fall, so the sweeps come to an end. A value lowered early in a sweep may
        // be used later in the same one, which saves sweeps without changing the result.
        for (bool changed = true; changed;) {
            changed = false;
            for (int code = 0; code < states; ++code)
                for (int to : next[size_t(code)]) {
                    // The steps lead from code to `to`, so the distance spreads backwards from the
                    // fitted group: one step more than the best neighbour.
                    const uint8_t d = level.exchangesToFit[size_t(to)][size_t(color)];
                    uint8_t& mine = level.exchangesToFit[size_t(code)][size_t(color)];
                    if (d != kNoFit && d + 1 < mine) mine = uint8_t(d + 1), changed = true;
                }
        }
    }
}

CompactState MakeState(const CompactLevel& level, const Board& board) {
    CompactState s;
    for (int g = 0; g < level.groups; ++g) {
        const puzzle::BoardGroup& group = board.groups[size_t(g)];
        for (int i = 0; i < level.bases; ++i) {
            const int c = group.bases[size_t(i)].color;
            s.slot[size_t(g)][size_t(i)] = c >= 0 && c < 3 ? uint8_t(c) : kEmpty;
        }
        if (group.golden) s.golden |= uint8_t(1u << g);
    }
    for (size_t k = 0; k < board.goals.size(); ++k) s.left[k] = uint8_t(board.goals[k].second);
    s.movesLeft = uint8_t(board.movesLeft);
    return s;
}

namespace {
// The golden bit sits just above the bases. A golden group of three with slots 0,1,3 gives 1 00 01
// 11, or 71.
uint64_t GroupCode(const CompactLevel& level, const CompactState& s, int g) {
    std::array<uint8_t, kMaxBases> slots = s.slot[size_t(g)];
    // Sorting the bases from index 1 gives 2,1,0 and 2,0,1 the same code. The first base stays put
    // because the relaxed cover rule depends on it.
    if (level.relaxed)  // only the first base is told apart
        for (int i = 2; i < level.bases; ++i)
            for (int j = i; j > 1 && slots[size_t(j - 1)] > slots[size_t(j)]; --j)
                std::swap(slots[size_t(j - 1)], slots[size_t(j)]);
    uint64_t code = (s.golden >> g) & 1u;
    for (int i = 0; i < level.bases; ++i) code = code << 2 | slots[size_t(i)];
    return code;  // 11 bits at most
}

// Stops at zero, since a goal overshot by a fit would otherwise wrap round in the byte.
void Score(const CompactLevel& level, CompactState& s, LevelGoalType type, int amount) {
    for (size_t k = 0; k < level.goalTypes.size(); ++k)
        if (level.goalTypes[k] == type) s.left[k] = uint8_t(std::max(0, int(s.left[k]) - amount));
}
}  // namespace

CompactKey KeyOf(const CompactLevel& level, const CompactState& s) {
    // Sorting the group codes is what makes the key independent of places. The golden bit is
    // inside each code, so it moves with its group.
    std::array<uint64_t, kMaxGroups> codes{};
    for (int g = 0; g < level.groups; ++g) codes[size_t(g)] = GroupCode(level, s, g);
    for (int i = 1; i < level.groups; ++i)  // a handful: insertion order
        for (int j = i; j > 0 && codes[size_t(j - 1)] > codes[size_t(j)]; --j)
            std::swap(codes[size_t(j - 1)], codes[size_t(j)]);
    CompactKey key;
    // Five codes of 11 bits fill the low 55 bits of lo; a sixth takes the low 11 bits of hi. Above
    // it come the goals at bits 11, 17, 23 and 29, then dealt at 35.
    for (int g = 0; g < level.groups && g < 5; ++g) key.lo |= codes[size_t(g)] << (11 * g);
    if (level.groups > 5) key.hi = codes[5];
    for (int k = 0; k < kMaxGoals; ++k) key.hi |= uint64_t(s.left[size_t(k)]) << (11 + 6 * k);
    // Boards that look alike but have used different numbers of deals have different futures, so
    // they must not share a key.
    key.hi |= uint64_t(s.dealt) << 35;
    key.hi |= uint64_t(1) << 63;  // never the empty key
    return key;
}

CompactState StateOf(const CompactLevel& level, const CompactKey& key, int movesLeft) {
    CompactState s;
    for (int g = 0; g < level.groups; ++g) {
        const uint64_t code = g < 5 ? (key.lo >> (11 * g)) & 0x7FF : key.hi & 0x7FF;
        // GroupCode pushed the last base in last, so it is read first, from the lowest bits.
        for (int i = level.bases - 1, shift = 0; i >= 0; --i, shift += 2)
            s.slot[size_t(g)][size_t(i)] = uint8_t((code >> shift) & 3);
        if ((code >> (2 * level.bases)) & 1) s.golden |= uint8_t(1u << g);
    }
    for (int k = 0; k < kMaxGoals; ++k) s.left[size_t(k)] = uint8_t((key.hi >> (11 + 6 * k)) & 63);
    s.dealt = uint8_t((key.hi >> 35) & 0xFF);
    s.movesLeft = uint8_t(movesLeft);
    return s;
}

bool GoalsMet(const CompactLevel& level, const CompactState& s) {
    for (size_t k = 0; k < level.goalTypes.size(); ++k)
        if (s.left[k] > 0) return false;
    return true;
}

// Scoring comes before dealing, because a win leaves the fitted group where it is and uses no
// deal. On false the goals have already been lowered, so the caller has to drop the state, as
// ForEachSuccessor does.
bool detail::Fit(const CompactLevel& level, CompactState& s, int g, int color, bool& won) {
    const bool golden = (s.golden >> g) & 1u;
    Score(level, s, golden ? LevelGoalType::BATTERY_GOLDEN_BASE : LevelGoalType::BATTERY_BASE, 1);
    // Colour goals count batteries and fall by the size of the group; the goal above counts groups
    // and falls by one.
    Score(level, s, ::GoalTypeForColorIndex(color), level.bases);
    // The place is no longer listed as golden, so the group dealt there is ordinary.
    s.golden = uint8_t(s.golden & ~(1u << g));
    if (GoalsMet(level, s)) {
        won = true;
        return true;
    }
    if (s.dealt >= level.deals.size()) return false;
    s.slot[size_t(g)] = level.deals[s.dealt++];
    return true;
}

int MovesNeeded(const CompactLevel& level, const CompactState& s) {
    const int n = level.bases;
    // How many exchanges each group needs at the least, in each colour, and golden or not, as
    // counts by that number.
    constexpr int kCosts = 32;
    int byColor[3][kCosts] = {}, byKind[2][kCosts] = {};
    auto add = [&](const std::array<uint8_t, kMaxBases>& slots, bool golden) {
        int code = 0;
        for (int i = 0; i < n; ++i) code = code << 2 | slots[size_t(i)];
        const std::array<uint8_t, 3>& costs = level.exchangesToFit[size_t(code)];
        int least = kNoFit;
        for (int c = 0; c < 3; ++c) {
            if (costs[size_t(c)] == kNoFit) continue;
            // Lowering a large cost to 31 can only weaken the bound, so it remains a lower bound.
            const int cost = std::min<int>(costs[size_t(c)], kCosts - 1);
            ++byColor[c][cost];
            // The golden and ordinary goals take a group fitted in any colour, so its cheapest
            // colour counts there.
            least = std::min(least, cost);
        }
        if (least != kNoFit) ++byKind[golden ? 1 : 0][least];
    };
    for (int g = 0; g < level.groups; ++g) add(s.slot[size_t(g)], (s.golden >> g) & 1u);
    // Groups still to be dealt (at most two a move), each ordinary.
    const size_t last = std::min(level.deals.size(), size_t(s.dealt) + 2 * size_t(s.movesLeft));
    for (size_t k = s.dealt; k < last; ++k) add(level.deals[k], false);

    constexpr int kNever = 1 << 20;
    // The least that `fits` groups lack, taken from the cheapest in `a` (and `b`).
    auto cheapest = [&](int fits, const int* a, const int* b) {
        // For 3 fits, with two groups at cost 1 and four at cost 2, it takes both of the first and
        // one of the second: 4 in all. Too few groups gives kNever.
        int sum = 0;
        for (int cost = 0; cost < kCosts && fits > 0; ++cost) {
            const int take = std::min(fits, a[cost] + (b ? b[cost] : 0));
            sum += take * cost;
            fits -= take;
        }
        return fits > 0 ? kNever : sum;
    };
    // Each exchange touches at most two groups: two lower bounds on the touches still needed, by
    // colour and by golden or not.
    int colorGains = 0, kindGains = 0;
    for (size_t k = 0; k < level.goalTypes.size(); ++k) {
        const int left = s.left[k];
        if (left == 0) continue;
        switch (level.goalTypes[k]) {
            case LevelGoalType::BATTERY_GOLDEN_BASE:
                kindGains += cheapest(left, byKind[1], nullptr);
                break;
            case LevelGoalType::BATTERY_BASE:
                kindGains += cheapest(left, byKind[0], nullptr);
                break;
            default:
                // Batteries are rounded up to whole groups: 7 left with three bases means 3 fits.
                for (int c = 0; c < 3; ++c)
                    if (GoalTypeForColorIndex(c) == level.goalTypes[k])
                        colorGains += cheapest((left + n - 1) / n, byColor[c], nullptr);
        }
    }
    // One fit can serve a colour goal and a golden or ordinary goal together, so adding the two
    // sums could count the same touches twice and cut a winnable board.
    const int gains = std::max(colorGains, kindGains);
    // Five touches need at least three exchanges. kNever is passed on whole, so it exceeds any
    // moves left.
    return gains >= kNever ? kNever : (gains + 1) / 2;
}

}  // namespace oracle
