#include "CompactBoard.h"

#include <algorithm>

namespace oracle {

using puzzle::Board;


std::string CompactUnsupported(const Board& board) {
    if (board.groups.size() > size_t(kMaxGroups))
        return "more than " + std::to_string(kMaxGroups) + " groups";
    if (board.groupsSize < 1 || board.groupsSize > kMaxBases)
        return "groups of " + std::to_string(board.groupsSize) + " bases";
    if (board.goals.size() > size_t(kMaxGoals)) return "more than " + std::to_string(kMaxGoals) + " goals";
    for (const auto& g : board.goals) {
        if (g.first == LevelGoalType::WOODEN_BOX) return "wooden boxes";
        if (g.second > 63) return "a goal above 63";
    }
    if (board.movesLeft > 255) return "more than 255 moves";
    for (const puzzle::BoardGroup& g : board.groups) {
        if (g.boxed) return "wooden boxes";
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
    for (const auto& g : board.goals) level.goalTypes.push_back(g.first);
    level.deals = std::move(deals);
    return level;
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
uint64_t GroupCode(const CompactLevel& level, const CompactState& s, int g) {
    uint64_t code = (s.golden >> g) & 1u;
    for (int i = 0; i < level.bases; ++i) code = code << 2 | s.slot[size_t(g)][size_t(i)];
    return code;  // 11 bits at most
}

void Score(const CompactLevel& level, CompactState& s, LevelGoalType type, int amount) {
    for (size_t k = 0; k < level.goalTypes.size(); ++k)
        if (level.goalTypes[k] == type) s.left[k] = uint8_t(std::max(0, int(s.left[k]) - amount));
}
}  // namespace

CompactKey KeyOf(const CompactLevel& level, const CompactState& s) {
    std::array<uint64_t, kMaxGroups> codes{};
    for (int g = 0; g < level.groups; ++g) codes[size_t(g)] = GroupCode(level, s, g);
    for (int i = 1; i < level.groups; ++i)  // a handful: insertion order
        for (int j = i; j > 0 && codes[size_t(j - 1)] > codes[size_t(j)]; --j)
            std::swap(codes[size_t(j - 1)], codes[size_t(j)]);
    CompactKey key;
    for (int g = 0; g < level.groups && g < 5; ++g) key.lo |= codes[size_t(g)] << (11 * g);
    if (level.groups > 5) key.hi = codes[5];
    for (int k = 0; k < kMaxGoals; ++k) key.hi |= uint64_t(s.left[size_t(k)]) << (11 + 6 * k);
    key.hi |= uint64_t(s.dealt) << 35;
    key.hi |= uint64_t(1) << 63;  // never the empty key
    return key;
}

bool GoalsMet(const CompactLevel& level, const CompactState& s) {
    for (size_t k = 0; k < level.goalTypes.size(); ++k)
        if (s.left[k] > 0) return false;
    return true;
}

bool detail::Fit(const CompactLevel& level, CompactState& s, int g, int color, bool& won) {
    const bool golden = (s.golden >> g) & 1u;
    Score(level, s, golden ? LevelGoalType::BATTERY_GOLDEN_BASE : LevelGoalType::BATTERY_BASE, 1);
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
    // What each group still lacks to be fitted, and in which colour it can be: a group whose first
    // base holds a battery keeps it (that base stays shut in a cover level), one without can take
    // any colour but lacks every battery. Counted by what they lack (0..n): by colour (3: any
    // colour) and golden or not.
    int byColor[4][kMaxBases + 1] = {}, byKind[2][kMaxBases + 1] = {};
    auto add = [&](const std::array<uint8_t, kMaxBases>& slots, bool golden) {
        auto lack = [&](int color) {
            int count = 0;
            for (int i = 0; i < n; ++i) count += slots[size_t(i)] != color;
            return count;
        };
        int cost = n, color = 3;
        if (level.cover && slots[0] != kEmpty)
            cost = lack(slots[0]), color = slots[0];
        else if (!level.cover)  // without covers any colour can win the group: the cheapest one
            cost = std::min(lack(0), std::min(lack(1), lack(2)));
        ++byColor[color][cost];
        ++byKind[golden ? 1 : 0][cost];
    };
    for (int g = 0; g < level.groups; ++g) add(s.slot[size_t(g)], (s.golden >> g) & 1u);
    // Groups still to be dealt (at most two a move), each ordinary.
    const size_t last = std::min(level.deals.size(), size_t(s.dealt) + 2 * size_t(s.movesLeft));
    for (size_t k = s.dealt; k < last; ++k) add(level.deals[k], false);

    constexpr int kNever = 1 << 20;
    // The least that `fits` groups lack, taken from the cheapest in `a` (and `b`).
    auto cheapest = [&](int fits, const int* a, const int* b) {
        int sum = 0;
        for (int cost = 0; cost <= n && fits > 0; ++cost) {
            const int take = std::min(fits, a[cost] + (b ? b[cost] : 0));
            sum += take * cost;
            fits -= take;
        }
        return fits > 0 ? kNever : sum;
    };
    // Two lower bounds on the batteries still to be brought in: by colour, and by golden or not.
    int colorGains = 0, kindGains = 0;
    for (size_t k = 0; k < level.goalTypes.size(); ++k) {
        const int left = s.left[k];
        if (left == 0) continue;
        switch (level.goalTypes[k]) {
            case LevelGoalType::BATTERY_GOLDEN_BASE: kindGains += cheapest(left, byKind[1], nullptr); break;
            case LevelGoalType::BATTERY_BASE: kindGains += cheapest(left, byKind[0], nullptr); break;
            default:
                for (int c = 0; c < 3; ++c)
                    if (GoalTypeForColorIndex(c) == level.goalTypes[k])
                        colorGains += cheapest((left + n - 1) / n, byColor[c], byColor[3]);
        }
    }
    const int gains = std::max(colorGains, kindGains);
    return gains >= kNever ? kNever : (gains + 1) / 2;
}

}  // namespace oracle
