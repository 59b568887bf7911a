#pragma once
// The stars a won level earns, from the moves left when it was won, and the best stars of every
// level kept in the player's record.
//
// Each level of the first sixty has two thresholds taken from the built-in player's wins on it
// (docs/level-report.csv, the moves left over seeds 1 to 20, mean m): three stars from
// max(2, floor(3m/4)) moves left, two from max(1, floor(2m/5)), one below that. A player who
// keeps three quarters of the moves the built-in player keeps earns all three. Levels past sixty
// play rows whose figures all lie near those of levels 31-60, and take their thresholds, 22 and 11.

#include <cstdint>
#include <vector>

namespace puzzle {

struct StarThresholds {
    int three = 0;  // moves left from which a win earns three stars
    int two = 0;    // and two; fewer earn one
};

StarThresholds StarThresholdsOf(int level);
// 1 to 3 for a win with `movesLeft` moves left on `level`.
int StarsForWin(int level, int movesLeft);

// Levels above this keep no stars in the record (nobody reaches them by playing; the list stays
// small for a record started at a far level by hand).
inline constexpr int kMaxLevelWithStars = 10'000;

// The best stars kept for `level` in a record's list (index level - 1): 0 when none, and for
// anything out of range or damaged.
int KeptStars(const std::vector<int32_t>& list, int level);
// Keeps `stars` for `level` when it beats what the list holds; true when the list changed.
bool KeepBestStars(std::vector<int32_t>& list, int level, int stars);

}  // namespace puzzle
