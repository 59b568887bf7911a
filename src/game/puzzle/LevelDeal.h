#pragma once
// Which deal a level is played with. Every deal a player meets is one the built-in player, who
// sees no battery before it is dealt, wins: before a level is laid out, candidate deal seeds are
// tried in a fixed order on the board model and the first one the built-in player wins is used.
// The candidates follow from the game's seed, the level and the attempt (how many times the level
// was lost or given up since it was reached), so a retry deals anew while the same seed, record
// and inputs still give the same game. The first candidate of the first attempt is the level's
// own seed, so a level whose first deal is won keeps the batteries it always had.

#include <cstdint>

#include "engine/Random.h"
#include "puzzle/LevelTypes.h"
#include "rules/Deal.h"

namespace puzzle {

// The level's random stream as the rules' deals draw from it.
class LevelDealRandom final : public DealRandom {
  public:
    explicit LevelDealRandom(eng::RandomStream& stream) : stream_(stream) {}
    int Range(int min, int max) override { return stream_.Range(min, max); }

  private:
    eng::RandomStream& stream_;
};

// What the rules need of a table row.
LevelSpec SpecOf(const LevelTemplateContent& row);

// The deal seed of a level's k-th candidate in an attempt. Candidate 0 of attempt 0 is
// `level + gameSeed` (wrapping), the seed levels have always been dealt from.
int CandidateDealSeed(int gameSeed, int level, int attempt, int candidate);
// The built-in player's dice on a deal: its choices on that deal follow from the seed alone.
uint32_t PlayerDiceOf(int dealSeed);

// Candidates tried before the closest one is taken instead (a warning says so).
inline constexpr int kMaxDealCandidates = 64;

struct DealChoice {
    int attempt = 0;
    int candidate = 0;  // the chosen one's place in the order (0: the first)
    int seed = 0;       // the level's stream is seeded with this
    bool won = false;   // false only when no candidate within the bound was won
    PlayOut playOut;    // the built-in player's play-through of the chosen deal
};

// A deal being chosen, one exchange of a play-through at a time, so that the work can be spread
// over frames or done on a thread of its own. Tries the candidates in order and takes the first the
// built-in player wins, trying at most `limit`; when none is won, the one that came closest
// (fewest goals left, then the earliest).
class DealSearch {
  public:
    DealSearch(const LevelSpec& spec, int gameSeed, int level, int attempt, int limit = kMaxDealCandidates);
    // One exchange (or the next candidate's first board); false once the choice is made.
    bool Step();
    bool Done() const { return done_; }
    // The choice, once Done.
    const DealChoice& Result() const { return best_; }

  private:
    void StartCandidate();
    void EndCandidate();

    LevelSpec spec_;
    int gameSeed_, level_, attempt_, limit_;
    DealChoice now_, best_;
    eng::RandomStream stream_;
    Board board_;
    uint32_t dice_ = 1;
    bool playing_ = false, any_ = false, done_ = false;
};

// The same, all at once.
DealChoice ChooseDeal(const LevelSpec& spec, int gameSeed, int level, int attempt,
                      int limit = kMaxDealCandidates);

// A deal that is not played out (the fallback level, which has nothing to win): candidate 0.
DealChoice UncheckedDeal(int gameSeed, int level, int attempt);

}  // namespace puzzle
