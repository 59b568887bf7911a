#pragma once
// Chooses an exchange on a board model: a search a few exchanges deep over the moves a player can
// make, judged by what they fit (and whether that counts for a goal that is still wanted) and by
// how close every group then stands to a fit. Covers are taken into account: a battery of the
// wrong colour under a shut cover stays there until the count drops again, so such a state costs
// the moves that undo it. Colours the board does not know (kBoardUnknown) match nothing.

#include <cstdint>
#include <optional>

#include "rules/BoardModel.h"

namespace puzzle {

struct SolverOptions {
    int depth = 4;                // exchanges looked ahead
    int beam[4] = {16, 6, 3, 0};  // at each ply, how many of the best-looking moves are looked into
                                  // further (0: all of them)
    uint32_t* dice = nullptr;     // when set, near-equal first moves are told apart by a roll
};

// How good the board looks for the goals still wanted (higher is better); no exchange played.
double EvaluateBoard(const Board& board);

// The exchange to make now, or nothing when no exchange can be made. When exchanges can be made
// but none would change anything, the board is stuck and the first of them is returned: spending
// the moves is the only way on.
std::optional<BoardMove> ChooseMove(const Board& board, const SolverOptions& options = {});

}  // namespace puzzle
