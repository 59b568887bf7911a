/*
 * Turns the moves left at a win into one to three stars and keeps the best result per level in a
 * list the caller owns. StarsForWin takes its bars from StarThresholdsOf, and KeepBestStars
 * compares through KeptStars, so a damaged entry counts as no stars in both reading and keeping.
 */
#include "puzzle/LevelStars.h"

#include <algorithm>
#include <iterator>

namespace puzzle {

namespace {
// Levels 1..60: {three, two}, from the moves-left means of the level report.
constexpr StarThresholds kThresholds[] = {
    {16, 8},  {20, 10}, {27, 14}, {15, 8},  {18, 9},  {22, 11}, {28, 15}, {21, 11}, {18, 9},  {24, 13},
    {23, 12}, {29, 15}, {30, 16}, {12, 6},  {33, 17}, {17, 9},  {17, 9},  {15, 8},  {34, 18}, {32, 17},
    {36, 19}, {9, 5},   {26, 14}, {28, 15}, {20, 11}, {28, 15}, {65, 34}, {15, 8},  {38, 20}, {22, 11},
    {22, 12}, {22, 11}, {21, 11}, {22, 11}, {21, 11}, {21, 11}, {22, 12}, {22, 12}, {23, 12}, {23, 12},
    {22, 12}, {22, 12}, {24, 12}, {23, 12}, {24, 13}, {23, 12}, {23, 12}, {23, 12}, {23, 12}, {24, 12},
    {22, 12}, {23, 12}, {21, 11}, {23, 12}, {23, 12}, {22, 12}, {22, 12}, {21, 11}, {21, 11}, {22, 12},
};
constexpr StarThresholds kBeyondTable{22, 11};
}  // namespace

StarThresholds StarThresholdsOf(int level) {
    if (level >= 1 && level <= static_cast<int>(std::size(kThresholds)))
        return kThresholds[static_cast<size_t>(level - 1)];
    return kBeyondTable;
}

int StarsForWin(int level, int movesLeft) {
    const StarThresholds t = StarThresholdsOf(level);
    // The higher bar is tested first: on level 1, with {16, 8}, 16 moves left give 3, 15 give 2
    // and 7 give 1.
    if (movesLeft >= t.three) return 3;
    if (movesLeft >= t.two) return 2;
    return 1;
}

int KeptStars(const std::vector<int32_t>& list, int level) {
    if (level < 1 || level > static_cast<int>(list.size())) return 0;
    const int32_t stars = list[static_cast<size_t>(level - 1)];
    return stars >= 1 && stars <= 3 ? stars : 0;
}

bool KeepBestStars(std::vector<int32_t>& list, int level, int stars) {
    if (level < 1 || level > kMaxLevelWithStars || stars < 1 || stars > 3) return false;
    // An equal result leaves the list unchanged, while a damaged entry reads as 0 and gets
    // overwritten.
    if (KeptStars(list, level) >= stars) return false;
    // Skipped levels are filled with 0: keeping level 5 in a list of two grows it to five.
    if (static_cast<int>(list.size()) < level) list.resize(static_cast<size_t>(level), 0);
    list[static_cast<size_t>(level - 1)] = stars;
    return true;
}

}  // namespace puzzle
