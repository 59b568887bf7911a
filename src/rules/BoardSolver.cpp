#include "rules/BoardSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace puzzle {

namespace {

constexpr double kWin = 1e6;
constexpr double kFitReward = 300;     // a fit, times how much it counts for the goals
constexpr double kPotential = 100;     // a group one step from its fit, times the same
constexpr double kPlyDiscount = 0.05;  // a fit sooner beats the same fit later
// How a group's worth grows as it nears its fit: faster than in proportion, so that batteries of a
// colour are gathered in one group rather than spread over several.
constexpr double kCloseness = 1.5;

// (done / n) ^ kCloseness for the group sizes levels have, worked out once: the search asks for
// it hundreds of thousands of times a move.
constexpr int kTableBases = 8;
struct ClosenessTable {
    std::array<std::array<double, kTableBases + 1>, kTableBases + 1> value{};
    ClosenessTable() {
        for (int n = 1; n <= kTableBases; ++n)
            for (int done = 0; done <= n; ++done)
                value[size_t(n)][size_t(done)] = std::pow(double(done) / n, kCloseness);
    }
};
double Closeness(int done, int n) {
    static const ClosenessTable table;
    if (n <= kTableBases && done >= 0 && done <= n) return table.value[size_t(n)][size_t(done)];
    return std::pow(double(done) / n, kCloseness);
}

struct Wanted {
    int base = 0, golden = 0, box = 0;
    std::array<int, 3> colour{};
};

Wanted WantedOf(const GoalMap& goals) {
    Wanted w;
    for (const auto& [type, left] : goals) switch (type) {
            case LevelGoalType::BATTERY_RED:
                w.colour[0] = left;
                break;
            case LevelGoalType::BATTERY_BLUE:
                w.colour[1] = left;
                break;
            case LevelGoalType::BATTERY_GREEN:
                w.colour[2] = left;
                break;
            case LevelGoalType::BATTERY_BASE:
                w.base = left;
                break;
            case LevelGoalType::WOODEN_BOX:
                w.box = left;
                break;
            case LevelGoalType::BATTERY_GOLDEN_BASE:
                w.golden = left;
                break;
            default:
                break;
        }
    return w;
}

// How much fitting group `g` does for the goals whatever its colour: a fit always clears the way
// (1), more when it counts for a wanted goal or breaks open a box that is wanted.
double PlaceUsefulness(const Board& board, const BoardGroup& g, const Wanted& w) {
    double u = 1;
    if (g.golden ? w.golden > 0 : w.base > 0) u += g.golden ? 3 : 2;
    if (w.box > 0) {
        for (const Place p : NeighbourPlaces({g.x, g.y})) {
            const int ni = board.GroupAt(p.x, p.y);
            if (ni >= 0 && board.groups[size_t(ni)].boxed) u += 2;
        }
    }
    return u;
}

// The same for a fit of colour `x`, given the place's part.
double Usefulness(double place, int x, const Wanted& w) {
    return place + (x >= 0 && x < 3 && w.colour[size_t(x)] > 0 ? 2 : 0);
}

constexpr int kFar = 1 << 10;  // a fit that cannot be reached as the group stands

// Exchanges still needed to fit `g` with colour `x`, as a player who knows the covers counts
// them: each base without x needs one. Under covers more holds: the first base is shut whenever
// the group holds any battery, so its battery never leaves and decides the colour the group can
// ever be fitted with; a shut first base that is empty means emptying the whole group first; and
// a wrong battery under a later shut cover needs the count above it to come down first, about two
// exchanges per shut base over it.
struct Distances {
    std::array<int, 3> exchanges{};  // to a fit in each colour
    std::array<int, 3> held{};       // batteries of each colour
};
Distances DistancesOf(const BoardGroup& g) {
    Distances out;
    int total = 0, shut = 0;
    std::array<int, 3> firstWrongShut = {-1, -1, -1};
    for (size_t i = 0; i < g.bases.size(); ++i) {
        const BoardBase& b = g.bases[i];
        if (b.color >= 0 && b.color < 3) ++out.held[size_t(b.color)];
        if (b.color != kBoardEmpty) ++total;
        if (!b.coverClosed) continue;
        ++shut;
        for (int x = 0; x < 3; ++x)
            if (b.color != x && firstWrongShut[size_t(x)] < 0)
                firstWrongShut[size_t(x)] = static_cast<int>(i);
    }
    const int n = static_cast<int>(g.bases.size());
    for (int x = 0; x < 3; ++x) {
        int& d = out.exchanges[size_t(x)];
        d = n - out.held[size_t(x)];
        if (g.hasCover && total > 0 && n > 0) {
            const int first = g.bases[0].color;
            if (first == kBoardEmpty) {
                d = total + n;
                continue;
            }
            if (first != x) {
                d = kFar;
                continue;
            }
        }
        if (firstWrongShut[size_t(x)] >= 0) d += 2 * (shut - firstWrongShut[size_t(x)]);
    }
    return out;
}

bool Playable(const BoardGroup& g) {
    return g.active && !g.boxed && !g.fitted && !g.completed && !g.dealing;
}

// Batteries of each colour a player can pick up now.
using Supply = std::array<int, 3>;
Supply FreeBatteries(const Board& board) {
    Supply free{};
    for (size_t g = 0; g < board.groups.size(); ++g)
        for (size_t i = 0; i < board.groups[g].bases.size(); ++i) {
            const int c = board.groups[g].bases[i].color;
            if (c >= 0 && c < 3 && IsTouchable(board, {int(g), int(i)})) ++free[size_t(c)];
        }
    return free;
}

double GroupPotential(const BoardGroup& g, double place, const Wanted& w, const Supply& free) {
    const int n = static_cast<int>(g.bases.size());
    if (n == 0) return 0;
    if (!Playable(g)) {
        // A group on its way in: worth what a fresh deal is worth on average.
        return g.dealing ? kPotential * 0.1 * place : 0;
    }
    double best = 0;
    const Distances all = DistancesOf(g);
    for (int x = 0; x < 3; ++x) {
        const int d = all.exchanges[size_t(x)];
        if (d >= n) continue;
        const int held = all.held[size_t(x)];
        // Not enough of the colour to be had: the fit waits for new batteries.
        const double short_ = n - held > free[size_t(x)] ? 0.35 : 1.0;
        const double close = Closeness(n - d, n);
        best = std::max(best, kPotential * close * short_ * Usefulness(place, x, w));
    }
    return best;
}

// Whether exchanging the two bases changes anything: two batteries of one colour, or two empty
// bases, do not (unknown colours might, so they count).
bool Changes(const Board& board, const BoardMove& m) {
    const int a = board.At(m.from).color, b = board.At(m.to).color;
    return a != b || a == kBoardUnknown;
}

// What the exchange itself scored, judged on the board before it.
double Reward(const Board& before, const BoardStep& step, int ply) {
    const BoardOutcome& out = step.outcome;
    if (out.won) return kWin * (1 - kPlyDiscount * ply);
    if (out.lost) return -kWin;
    double r = 0;
    const Wanted w = WantedOf(before.goals);
    for (size_t k = 0; k < out.fittedGroups.size(); ++k) {
        const BoardGroup& g = before.groups[size_t(out.fittedGroups[k])];
        r += kFitReward * Usefulness(PlaceUsefulness(before, g, w), out.fittedColors[k], w);
    }
    if (w.box > 0) r += kFitReward * 0.5 * static_cast<double>(out.boxesBroken.size());
    return r * (1 - kPlyDiscount * ply);
}

double Evaluate(const Board& board, std::vector<double>* potentials) {
    const Wanted w = WantedOf(board.goals);
    double v = 0;
    if (potentials) potentials->clear();
    const Supply free = FreeBatteries(board);
    for (const BoardGroup& g : board.groups) {
        const double p = GroupPotential(g, PlaceUsefulness(board, g, w), w, free);
        if (potentials) potentials->push_back(p);
        v += p;
    }
    return v;
}

struct Candidate {
    BoardMove move;
    double quick = 0;
    int order = 0;  // found order: equal values keep it
};

uint32_t Roll(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// The best value reachable from `board` within the plies left. Every exchange is first judged
// one step ahead cheaply (only its two groups change unless something fits); the best-looking
// few are then played out and searched further.
double Search(const Board& board, int ply, const SolverOptions& options, BoardMove* bestMove) {
    const Wanted w = WantedOf(board.goals);
    std::vector<double> place, pot;
    for (const BoardGroup& g : board.groups) place.push_back(PlaceUsefulness(board, g, w));
    const double base = Evaluate(board, &pot);
    const Supply free = FreeBatteries(board);

    std::vector<BaseRef> open;
    for (size_t g = 0; g < board.groups.size(); ++g)
        for (size_t i = 0; i < board.groups[g].bases.size(); ++i)
            if (IsTouchable(board, {int(g), int(i)})) open.push_back({int(g), int(i)});

    Board scratch = board;
    std::vector<Candidate> candidates;
    const bool lastMove = board.movesLeft <= 1;
    for (size_t p = 0; p < open.size(); ++p)
        for (size_t q = p + 1; q < open.size(); ++q) {
            const BoardMove m{open[p], open[q]};
            if (!Changes(board, m)) continue;
            BoardGroup& ga = scratch.groups[size_t(m.from.group)];
            BoardGroup& gb = scratch.groups[size_t(m.to.group)];
            std::swap(ga.bases[size_t(m.from.base)].color, gb.bases[size_t(m.to.base)].color);
            bool fits = SettleGroup(gb, board.groupsSize);
            if (&ga != &gb) fits = SettleGroup(ga, board.groupsSize) || fits;
            double quick;
            if (fits || lastMove) {
                const BoardStep step = ApplyMove(board, m);
                const bool over = step.outcome.won || step.outcome.lost;
                quick = Reward(board, step, ply) + (over ? 0 : Evaluate(step.board, nullptr));
            } else {
                quick = base - pot[size_t(m.from.group)] +
                        GroupPotential(ga, place[size_t(m.from.group)], w, free);
                if (&ga != &gb)
                    quick +=
                        -pot[size_t(m.to.group)] + GroupPotential(gb, place[size_t(m.to.group)], w, free);
            }
            ga.bases = board.groups[size_t(m.from.group)].bases;
            gb.bases = board.groups[size_t(m.to.group)].bases;
            candidates.push_back({m, quick, static_cast<int>(candidates.size())});
        }
    if (candidates.empty()) return base;
    const bool leaf = ply + 1 >= options.depth;
    const int beam = ply < 4 ? options.beam[ply] : 1;
    const size_t expand = leaf && !(ply == 0 && options.dice) ? 1
                          : beam > 0                          ? std::min(candidates.size(), size_t(beam))
                                                              : candidates.size();
    // Best first, equal values in the order found; only the ones looked into need their place.
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(expand), candidates.end(),
                      [](const Candidate& a, const Candidate& b) {
                          return a.quick != b.quick ? a.quick > b.quick : a.order < b.order;
                      });
    double best = -1e18;
    for (size_t k = 0; k < expand; ++k) {
        const Candidate& c = candidates[k];
        double value = c.quick;
        if (!leaf) {
            const BoardStep step = ApplyMove(board, c.move);
            if (!step.outcome.won && !step.outcome.lost)
                value =
                    std::max(value, Reward(board, step, ply) + Search(step.board, ply + 1, options, nullptr));
        }
        // A small roll keeps the player from going round in circles where nothing is gained.
        if (ply == 0 && options.dice) value += static_cast<double>(Roll(*options.dice) % 8);
        if (value > best) {
            best = value;
            if (bestMove) *bestMove = c.move;
        }
    }
    return best;
}

}  // namespace

double EvaluateBoard(const Board& board) {
    return Evaluate(board, nullptr);
}

std::optional<BoardMove> ChooseMove(const Board& board, const SolverOptions& options) {
    BoardMove best{};
    bool any = false;
    for (const BoardMove& m : LegalMoves(board))
        if (Changes(board, m)) {
            any = true;
            break;
        }
    if (!any) {
        // Nothing can change any more (every battery in reach has one colour): the level is stuck,
        // and only spending the moves ends it.
        std::vector<BoardMove> moves = LegalMoves(board);
        if (moves.empty()) return std::nullopt;
        return moves.front();
    }
    Search(board, 0, options, &best);
    return best;
}

}  // namespace puzzle
