#include "rules/BoardModel.h"

#include <algorithm>
#include <array>
#include <utility>

namespace puzzle {

namespace {
template <typename Colors>
GroupCount CountColors(const Colors& colors) {
    GroupCount c;
    std::array<int, 3> counts{};
    for (int color : colors) {
        if (color == kBoardEmpty) continue;
        ++c.total;
        if (color >= 0 && color < 3)
            ++counts[size_t(color)];
        else
            ++c.unknown;
    }
    for (int color = 0; color < 3; ++color)
        if (counts[size_t(color)] > c.maxCount) c.maxCount = counts[size_t(color)], c.maxColor = color;
    return c;
}

// The colours of a group's bases, as a range for CountColors.
struct BaseColors {
    const std::vector<BoardBase>& bases;
    struct It {
        std::vector<BoardBase>::const_iterator i;
        int operator*() const { return i->color; }
        It& operator++() { return ++i, *this; }
        bool operator!=(const It& o) const { return i != o.i; }
    };
    It begin() const { return {bases.begin()}; }
    It end() const { return {bases.end()}; }
};
}  // namespace

GroupCount CountGroup(const std::vector<int>& colors) {
    return CountColors(colors);
}
GroupCount CountGroup(const BoardGroup& group) {
    return CountColors(BaseColors{group.bases});
}

bool SettleGroup(BoardGroup& g, int groupsSize, GroupCount* count, BoardOutcome* out, int gi) {
    const int n = groupsSize > 0 ? groupsSize : static_cast<int>(g.bases.size());
    const GroupCount c = CountGroup(g);
    if (count) *count = c;
    if (g.hasCover)
        for (int i = 0; i < n && size_t(i) < g.bases.size(); ++i) {
            BoardBase& b = g.bases[size_t(i)];
            const bool shut = CoverShut(i, c);
            if (out && shut && !b.coverClosed) out->coversClosed.push_back({gi, i});
            if (out && !shut && b.coverClosed) out->coversOpened.push_back({gi, i});
            b.coverClosed = shut;
        }
    return c.total > 0 && IsFittedCount(c, n);
}

int Board::GroupAt(int x, int y) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].x == x && groups[i].y == y) return static_cast<int>(i);
    return -1;
}

bool Board::GoalsMet() const {
    for (const auto& entry : goals)
        if (entry.second > 0) return false;
    return true;
}

bool IsTouchable(const Board& board, BaseRef r) {
    if (r.group < 0 || size_t(r.group) >= board.groups.size()) return false;
    const BoardGroup& g = board.groups[size_t(r.group)];
    if (r.base < 0 || size_t(r.base) >= g.bases.size()) return false;
    return !g.dealing && g.bases[size_t(r.base)].reachable &&
           !BaseLocked(board.gameOn, g.bases[size_t(r.base)].coverClosed, g.fitted, g.changing, g.completed,
                       g.boxed);
}

bool IsSettled(const Board& board) {
    int places = 0;
    for (const BoardGroup& g : board.groups) {
        if (!g.active) continue;
        ++places;
        if (g.fitted || g.completed || g.changing || g.dealing) return false;
        for (const BoardBase& b : g.bases)
            if (!b.reachable) return false;
    }
    return places == board.width * board.height;
}

std::vector<BoardMove> LegalMoves(const Board& board) {
    std::vector<BaseRef> open;
    for (size_t g = 0; g < board.groups.size(); ++g)
        for (size_t i = 0; i < board.groups[g].bases.size(); ++i) {
            BaseRef r{static_cast<int>(g), static_cast<int>(i)};
            if (IsTouchable(board, r)) open.push_back(r);
        }
    std::vector<BoardMove> out;
    out.reserve(open.size() * (open.size() > 0 ? open.size() - 1 : 0) / 2);
    for (size_t a = 0; a < open.size(); ++a)
        for (size_t b = a + 1; b < open.size(); ++b) out.push_back({open[a], open[b]});
    return out;
}

namespace {

void Count(GoalMap& goals, GoalMap& counted, LevelGoalType type, int amount) {
    int* left = goals.Find(type);
    if (!left) return;
    int before = *left;
    *left = before - amount <= 0 ? 0 : before - amount;
    int* c = counted.Find(type);
    if (c)
        *c += before - *left;
    else
        counted.Add(type, before - *left);
}

BoardGroup DealtGroup(const Board& board, int x, int y) {
    BoardGroup g;
    g.x = x;
    g.y = y;
    g.hasCover = board.hasCover;
    g.golden = std::find(board.goldenPositions.begin(), board.goldenPositions.end(), Place{x, y}) !=
               board.goldenPositions.end();
    g.dealing = true;
    g.bases.assign(size_t(board.groupsSize > 0 ? board.groupsSize : 0),
                   BoardBase{kBoardUnknown, false, true, true});
    return g;
}

// The rule check on group `gi`: lamps and covers follow the commonest colour; a full row of one
// colour is fitted and scores.
void Check(Board& board, int gi, BoardOutcome& out, std::vector<int>& fitted) {
    BoardGroup& g = board.groups[size_t(gi)];
    if (g.fitted) return;
    const int n = board.groupsSize > 0 ? board.groupsSize : static_cast<int>(g.bases.size());
    GroupCount c;
    if (!SettleGroup(g, board.groupsSize, &c, &out, gi)) return;
    g.fitted = true;
    fitted.push_back(gi);
    out.fittedColors.push_back(c.maxColor);
    const int lastColor = g.bases.empty() ? c.maxColor : g.bases.back().color;
    if (g.golden) {
        // The place's next group is an ordinary one.
        auto& golden = board.goldenPositions;
        if (auto it = std::find(golden.begin(), golden.end(), Place{g.x, g.y}); it != golden.end())
            golden.erase(it);
    }
    for (const FitScore& score : FitScores(g.golden, lastColor >= 0 ? lastColor : c.maxColor, n))
        Count(board.goals, out.goalsCounted, score.goal, score.amount);
    if (board.GoalsMet() && board.gameOn) out.won = true;
}

}  // namespace

BoardStep ApplyMove(const Board& before, const BoardMove& move) {
    BoardStep step{before, {}};
    Board& board = step.board;
    BoardOutcome& out = step.outcome;
    out.movesLeft = board.movesLeft;
    if (!IsTouchable(before, move.from) || !IsTouchable(before, move.to) || move.from == move.to) return step;
    out.legal = true;

    BoardBase& a = board.groups[size_t(move.from.group)].bases[size_t(move.from.base)];
    BoardBase& b = board.groups[size_t(move.to.group)].bases[size_t(move.to.base)];
    std::swap(a.color, b.color);
    // Both touch targets are off while the batteries land and on again once they have.
    a.reachable = b.reachable = true;

    std::vector<int> fitted;
    Check(board, move.to.group, out, fitted);
    if (move.from.group != move.to.group) Check(board, move.from.group, out, fitted);
    out.fittedGroups = fitted;

    if (out.won) board.gameOn = false;

    // The move is spent; the last one loses unless the fits it made, or the boxes they break,
    // meet the goals.
    board.movesLeft = MovesAfter(board.movesLeft, 1);
    const bool lastMove = board.movesLeft == 0;

    // A little later, as each fitted group's batteries have snapped in, it counts its boxed
    // neighbours down, in the game's order of places; a box at its last count breaks, scores and
    // leaves the board at once, to be dealt again a little later (before the fitted group has
    // flown off and is dealt again itself). A win by a box comes only then; on the last move the
    // loss waits for these counts.
    std::vector<std::pair<int, int>> broken;
    for (int gi : fitted) {
        for (const Place p : NeighbourPlaces({board.groups[size_t(gi)].x, board.groups[size_t(gi)].y})) {
            const int ni = board.GroupAt(p.x, p.y);
            if (ni < 0) continue;
            BoardGroup& box = board.groups[size_t(ni)];
            if (!box.boxed) continue;
            const BoxCount count = CountBoxDown(box.boxCost);
            box.boxCost = count.left;
            if (!count.broken) continue;
            box.boxed = false;
            broken.push_back({p.x, p.y});
            board.groups.erase(board.groups.begin() + ni);
            // Indices after the box move down by one.
            for (int& f : fitted)
                if (f > ni) --f;
            Count(board.goals, out.goalsCounted, LevelGoalType::WOODEN_BOX, 1);
            if (board.GoalsMet() && board.gameOn) {
                out.won = true;
                board.gameOn = false;
            }
        }
    }
    out.boxesBroken = broken;
    if (lastMove) {
        out.lost = IsLost(board.movesLeft, board.gameOn, false);
        board.gameOn = false;
    }

    std::vector<std::pair<int, int>> fittedPlaces;
    for (int gi : fitted) fittedPlaces.push_back({board.groups[size_t(gi)].x, board.groups[size_t(gi)].y});
    for (auto [x, y] : fittedPlaces) board.groups.erase(board.groups.begin() + board.GroupAt(x, y));
    // Nothing is dealt once the level has ended.
    if (board.gameOn) {
        for (auto [x, y] : broken) board.groups.push_back(DealtGroup(board, x, y));
        for (auto [x, y] : fittedPlaces) board.groups.push_back(DealtGroup(board, x, y));
    }
    out.movesLeft = board.movesLeft;
    return step;
}

}  // namespace puzzle
