#pragma once
// The level's board as plain data: its groups, their bases and batteries, covers, wooden boxes,
// golden groups and what locks a base; the exchanges a player can make on it; and what one
// exchange leads to (groups fitted, goals counted down, boxes broken, covers shut or opened, moves
// left, the level won or lost).
//
// The board components are the views and animators of these rules: they call the same checks
// (GroupCount, CoverShut, the lock test), so the model and the game cannot drift apart. What the
// model cannot know it says so: the batteries dealt to a group laid out after a fit or a broken box
// are random, so such a group is `dealing` and its colours are kBoardUnknown until the game shows
// them. A board built from what a player saw (see the built-in player) also carries kBoardUnknown
// for batteries the player never saw.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/Goals.h"

namespace puzzle {

// A base's battery: a colour index 0..2, or one of these.
constexpr int kBoardEmpty = -2;    // the base holds no battery
constexpr int kBoardUnknown = -1;  // a battery is (or may be) there, its colour is not known

struct BoardBase {
    int color = kBoardEmpty;
    bool coverClosed = false;  // shut: the base is locked
    bool visible = true;       // a player can see the battery now (no lid swung shut over it)
    bool reachable = true;     // its touch target is on (off while a battery lands in it)
};

struct BoardGroup {
    int x = -1, y = -1;
    bool golden = false;
    bool boxed = false;      // shut in a wooden box: no batteries, every base locked
    int boxCost = 0;         // fitted neighbours still needed to break the box
    bool fitted = false;     // one colour throughout: scored, locked for good
    bool changing = false;   // a battery of it is in flight: locked until it lands
    bool completed = false;  // its fitted sequence has begun
    bool hasCover = false;
    bool active = true;            // its object is shown
    bool dealing = false;          // laid out after a fit or a break: its batteries are not known yet
    std::vector<BoardBase> bases;  // first to last
};

// What the rule check sees in a group's batteries.
struct GroupCount {
    int total = 0;      // batteries held
    int maxCount = 0;   // batteries of the commonest colour
    int maxColor = -1;  // that colour (the lowest index on a tie), -1 when there is none
    int unknown = 0;    // batteries whose colour is not known
};
// Counts `colors` (colour indices, kBoardEmpty, kBoardUnknown). Unknown batteries count in
// `total` only.
GroupCount CountGroup(const std::vector<int>& colors);
struct BoardGroup;
GroupCount CountGroup(const BoardGroup& group);
// Whether base `i` of a cover group is shut after a check: the first maxCount bases shut,
// whichever of them hold the matching batteries; a group with no battery opens them all.
constexpr bool CoverShut(int i, const GroupCount& c) {
    return c.total > 0 && i < c.maxCount;
}
// A group of `n` bases is fitted when the commonest colour fills all of them.
constexpr bool IsFittedCount(const GroupCount& c, int n) {
    return n > 0 && c.maxCount == n;
}
// Whether a base can be touched, from its group's state and its own cover, while the game is on.
constexpr bool BaseLocked(bool gameOn, bool coverClosed, bool fitted, bool changing, bool completed,
                          bool boxed) {
    return !gameOn || coverClosed || fitted || changing || completed || boxed;
}

// A group's place on the level's grid (x = column, y = row).
struct Place {
    int x = 0, y = 0;
    bool operator==(const Place&) const = default;
};
using PlaceList = std::vector<Place>;

// Fixed colours for the next group dealt at a place, one per base.
struct PresetColors {
    Place place;
    std::vector<int> colors;
    bool operator==(const PresetColors&) const = default;
};

// The places next to `p`, in the order a fitted group counts its boxed neighbours down: above,
// below, right, left.
constexpr std::array<Place, 4> NeighbourPlaces(Place p) {
    return {{{p.x, p.y + 1}, {p.x, p.y - 1}, {p.x + 1, p.y}, {p.x - 1, p.y}}};
}

// What a fitted group of `bases` bases scores: 1 for its place's goal (the golden goal for a golden
// group, else the base goal) and one for each base on the goal of its colour, the colour of its
// last battery.
struct FitScore {
    LevelGoalType goal;
    int amount;
};
constexpr std::array<FitScore, 2> FitScores(bool golden, int lastColor, int bases) {
    return {{{golden ? LevelGoalType::BATTERY_GOLDEN_BASE : LevelGoalType::BATTERY_BASE, 1},
             {GoalTypeForColorIndex(lastColor), bases}}};
}

// A wooden box counted down by one fitted neighbour: the count left, and broken at 0.
struct BoxCount {
    int left;
    bool broken;
};
constexpr BoxCount CountBoxDown(int cost) {
    return cost - 1 <= 0 ? BoxCount{0, true} : BoxCount{cost - 1, false};
}

// The moves left once an exchange has spent `spent` (never below 0).
constexpr int MovesAfter(int movesLeft, int spent) {
    return static_cast<long long>(movesLeft) - spent <= 0 ? 0 : movesLeft - spent;
}
// The level is lost when no move is left while it is still on (meeting the goals ends it), once the
// box counts the last exchange set off are done (a box breaking may still win it).
constexpr bool IsLost(int movesLeft, bool gameOn, bool boxCountsPending) {
    return gameOn && movesLeft <= 0 && !boxCountsPending;
}

struct BaseRef {
    int group = -1, base = -1;  // indices into Board::groups and BoardGroup::bases
    bool operator==(const BaseRef&) const = default;
};

// One exchange: `from` was chosen first, `to` second.
struct BoardMove {
    BaseRef from, to;
    bool operator==(const BoardMove&) const = default;
};

struct Board {
    int width = 0, height = 0;
    int groupsSize = 0;  // bases in every group
    bool hasCover = false;
    int movesLeft = 0;
    bool gameOn = true;                 // started and not ended: exchanges are taken
    GoalMap goals;                      // what is still wanted, in display order
    PlaceList goldenPositions;          // places whose next group is golden
    std::vector<PresetColors> presets;  // places whose next group has fixed colours
    std::vector<BoardGroup> groups;     // the live groups, in the level's order

    // The live group at a grid place, or -1.
    int GroupAt(int x, int y) const;
    const BoardBase& At(BaseRef r) const { return groups[size_t(r.group)].bases[size_t(r.base)]; }
    // Every goal met.
    bool GoalsMet() const;
};

// Whether a player can touch the base now: the game is on, its touch target is on, and neither
// its cover, a box, a fit nor a battery in flight locks it.
bool IsTouchable(const Board& board, BaseRef r);
// Whether the board stands as ApplyMove leaves it once an exchange has played out: one live group at
// every place, none busy, fitted or being dealt, every battery landed. A board read off the game
// between exchanges is like this once its flights, fitted sequences and new deals are over.
bool IsSettled(const Board& board);
// Every exchange a player can make: each pair of touchable bases once (`from` before `to` in
// board order), including pairs whose exchange would change nothing.
std::vector<BoardMove> LegalMoves(const Board& board);

// What one exchange led to.
struct BoardOutcome {
    bool legal = false;                            // false: the board was left as it was
    std::vector<int> fittedGroups;                 // indices of the groups it fitted (in the board before)
    std::vector<int> fittedColors;                 // the colour each of them was fitted with
    std::vector<std::pair<int, int>> boxesBroken;  // grid places of the boxes that broke
    std::vector<BaseRef> coversClosed, coversOpened;
    GoalMap goalsCounted;  // how much each goal went down
    int movesLeft = 0;
    bool won = false, lost = false;
};

// The lamps-and-covers half of the rule check on one group: counts its batteries and, in a cover
// group, shuts the first maxCount bases and opens the rest (noting the changes in `out`, as group
// `gi`, when given). True when the group is now fitted; nothing is scored here.
bool SettleGroup(BoardGroup& group, int groupsSize, GroupCount* count = nullptr, BoardOutcome* out = nullptr,
                 int gi = -1);

struct BoardStep {
    Board board;  // the board once the exchange and what it set off have played out
    BoardOutcome outcome;
};

// Plays the exchange as the game does: the two batteries change places (an empty base takes the
// battery), the second base's group is checked, then the first's; a fitted group scores at once
// (golden: the golden goal, else the base goal; and its colour for every base). Then one move is
// spent. Then each fitted group counts its boxed neighbours down (a box at 0 breaks and scores,
// which may win the level if it is still on). The level is lost when that move was the last one
// and the goals are still not all met. While the level is on each fitted group and broken box is
// replaced by a dealing group at its place (golden when the place is still listed as golden).
// Unknown colours take part as unknown: a group holding one is never fitted by the model.
//
// The outcome is immediate: the game plays the same consequences out over a few seconds
// (flights, snap-ins, the fitted sequence), so the board here is where the game settles.
BoardStep ApplyMove(const Board& board, const BoardMove& move);

}  // namespace puzzle
