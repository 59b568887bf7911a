/*
 * Finds the deal a level is played with by playing candidates out on the board model. DealSearch
 * is a small state machine driven by Step: a call either deals the next candidate's board or plays
 * one exchange on the current one, and the end of a play-through updates the best choice so far.
 * Seeds and dice are computed from the inputs alone, so a search can be split over any number of
 * calls and still come out the same.
 */
#include "puzzle/LevelDeal.h"

namespace puzzle {

namespace {

uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

PlaceList PlacesOf(const std::shared_ptr<const PositionList>& list) {
    PlaceList out;
    if (list)
        for (const eng::Vec2& p : *list) out.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
    return out;
}

}  // namespace

LevelSpec SpecOf(const LevelTemplateContent& row) {
    LevelSpec spec;
    spec.width = row.widthSize;
    spec.height = row.heightSize;
    spec.groupsSize = row.groupsSize;
    spec.moves = row.maxMoveSteps;
    spec.hasCover = row.hasCover;
    if (row.goalsList) spec.goals = *row.goalsList;
    spec.boxes = PlacesOf(row.hasWoodenBoxGroupsPositionList);
    spec.boxCost = row.woodenBoxCost;
    spec.golden = PlacesOf(row.hasGoldenBasesPositionList);
    if (row.predebutBasesList)
        for (const LevelBatteryBasePredebutContent& p : *row.predebutBasesList)
            spec.presets.push_back(
                {{static_cast<int>(p.position.x), static_cast<int>(p.position.y)},
                 p.batteriesColorIndexList ? *p.batteriesColorIndexList : std::vector<int>{}});
    return spec;
}

int CandidateDealSeed(int gameSeed, int level, int attempt, int candidate) {
    // The sum is unsigned because signed overflow is undefined; level 5 with game seed 1 gives 6.
    if (attempt == 0 && candidate == 0)
        return static_cast<int>(static_cast<uint32_t>(level) + static_cast<uint32_t>(gameSeed));
    uint64_t h = SplitMix64(static_cast<uint32_t>(gameSeed));
    // Mixing between the values makes their order count: level 2, attempt 3 and level 3, attempt 2
    // would give the same result if simply XORed together.
    h = SplitMix64(h ^ static_cast<uint32_t>(level));
    h = SplitMix64(h ^ static_cast<uint32_t>(attempt));
    h = SplitMix64(h ^ static_cast<uint32_t>(candidate));
    return static_cast<int>(static_cast<uint32_t>(h));
}

uint32_t PlayerDiceOf(int dealSeed) {
    const auto d = static_cast<uint32_t>(SplitMix64(static_cast<uint32_t>(dealSeed) ^ 0xD1CEull));
    return d ? d : 1;
}

DealSearch::DealSearch(const LevelSpec& spec, int gameSeed, int level, int attempt, int limit)
    : spec_(spec), gameSeed_(gameSeed), level_(level), attempt_(attempt), limit_(limit > 0 ? limit : 1) {}

void DealSearch::StartCandidate() {
    // Must be read before now_ is reset below; any_ is false only until the first candidate has
    // ended, which makes that one 0.
    const int k = playing_ || any_ ? now_.candidate + 1 : 0;
    now_ = DealChoice{};
    now_.attempt = attempt_;
    now_.candidate = k;
    now_.seed = CandidateDealSeed(gameSeed_, level_, attempt_, k);
    stream_.InitState(now_.seed);
    LevelDealRandom random(stream_);
    board_ = DealLevel(spec_, random);
    dice_ = PlayerDiceOf(now_.seed);
    playing_ = true;
}

void DealSearch::EndCandidate() {
    playing_ = false;
    now_.won = now_.playOut.won;
    const int k = now_.candidate;
    // Only strictly fewer goals left replaces the best, so ties go to the earlier candidate: with
    // 5, 3 and 3 left, candidate 1 stays.
    if (!any_ || now_.won || now_.playOut.goalsLeft < best_.playOut.goalsLeft) best_ = now_;
    any_ = true;
    done_ = best_.won || k + 1 >= limit_;
}

bool DealSearch::Step() {
    if (done_) return false;
    if (!playing_) {
        StartCandidate();
        return true;
    }
    // The wrapper holds just a reference, so making a new one each step carries on the stream
    // where the deal or the last exchange left it.
    LevelDealRandom random(stream_);
    if (!PlayExchange(board_, random, dice_, now_.playOut)) EndCandidate();
    return !done_;
}

DealChoice ChooseDeal(const LevelSpec& spec, int gameSeed, int level, int attempt, int limit) {
    DealSearch search(spec, gameSeed, level, attempt, limit);
    while (search.Step()) {
    }
    return search.Result();
}

DealChoice UncheckedDeal(int gameSeed, int level, int attempt) {
    DealChoice c;
    c.attempt = attempt;
    c.seed = CandidateDealSeed(gameSeed, level, attempt, 0);
    return c;
}

}  // namespace puzzle
