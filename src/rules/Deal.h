#pragma once
// How a level is dealt, and the built-in player who plays it on the board model.
//
// A level's batteries come from its own random stream, in a fixed order: the groups of the first
// board place by place (columns first, each column bottom to top), then every group dealt again
// after a fit or a broken box, in the order the board model lays them out. The game deals through
// these functions too, so a level played here deals exactly what the game deals.

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/BoardModel.h"

namespace puzzle {

// Where a deal's draws come from: the level's random stream in the game, a stream of its own in a
// play-out. Range gives min .. max - 1.
class DealRandom {
  public:
    virtual int Range(int min, int max) = 0;

  protected:
    ~DealRandom() = default;
};

// What decides a level's play: the row of the level table without its looks.
struct LevelSpec {
    int width = 0, height = 0;
    int groupsSize = 0;  // bases in every group
    int moves = 0;
    bool hasCover = false;  // covers shut over what a group has in common; its last group starts empty
    GoalMap goals;
    PlaceList boxes;  // places whose first group is shut in a wooden box
    int boxCost = 1;  // fitted neighbours that break a box
    PlaceList golden;
    std::vector<PresetColors> presets;  // fixed colours for a place's first group
};

// The colours of one group as it is dealt: a draw of 0..2 for each base, and the last base turned to
// the next colour where it would complete a row of one colour (no group is dealt fitted).
std::vector<int> DrawGroupColors(DealRandom& random, int bases);

// The colours a group is dealt: drawn, then replaced by `preset` where one is given. The draws are
// made either way, so the stream moves on alike.
std::vector<int> DealColors(DealRandom& random, int bases, const std::vector<int>* preset);
// The same at `place` of the board, with the place's preset, which is used up.
std::vector<int> DealColors(Board& board, Place place, DealRandom& random);

// The level's first board, dealt: ready to play, every battery known.
Board DealLevel(const LevelSpec& spec, DealRandom& random);

// Deals every group the board model left `dealing`, in board order, and settles it (lamps and
// covers follow its batteries).
void DealPending(Board& board, DealRandom& random);

// The built-in player's exchange on the board it sees: the solver's choice, with near-equal first
// moves told apart by a roll that follows from `dice` and the moves left, so the same board asked
// twice gets the same answer. Groups are taken in the order of their places, whatever order the
// board lists them in. Nothing when no exchange can be made.
std::optional<BoardMove> PlayerMove(const Board& view, uint32_t dice);

// An exchange named by places, which stay put while the board's list of groups changes.
struct PlacedMove {
    Place from, to;
    int fromBase = 0, toBase = 0;
    bool operator==(const PlacedMove&) const = default;
};
PlacedMove PlacedOf(const Board& board, const BoardMove& move);
// The exchange on `board`, or nothing when a place holds no group or a base is missing.
std::optional<BoardMove> MoveOf(const Board& board, const PlacedMove& move);

// A level played to its end by the built-in player, seeing every battery dealt so far (and none to
// come), as a player who watched them arrive does.
struct PlayOut {
    bool won = false;
    int movesLeft = 0;  // when it ended
    int goalsLeft = 0;  // the goals' amounts still wanted when it ended
    std::vector<PlacedMove> line;
};
PlayOut PlayLevel(const LevelSpec& spec, DealRandom& random, uint32_t dice);
// One exchange of such a play-through, on `board` (a level dealt by DealLevel, then left by earlier
// calls): the player's exchange, and the deals it leads to, noted in `out`. False, with `out`
// complete, once the level is over (won, lost, or no exchange left to make).
bool PlayExchange(Board& board, DealRandom& random, uint32_t dice, PlayOut& out);

}  // namespace puzzle
