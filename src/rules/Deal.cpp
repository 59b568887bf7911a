/*
 * Deals a level's board from a random stream and plays it out with the solver. DealLevel builds
 * the first board; PlayExchange then runs one cycle per call: PlayerMove chooses, ApplyMove yields
 * the next board, DealPending fills the groups left dealing. First deals and later ones both go
 * through DealColors and Fill on the stream the caller passes in, so the order in which groups are
 * visited decides which colours land where. The dice are separate: they only shape the solver's
 * roll and draw nothing from that stream.
 */
#include "rules/Deal.h"

#include <algorithm>
#include <numeric>

#include "rules/BoardSolver.h"

namespace puzzle {

namespace {

bool Contains(const PlaceList& list, Place p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

BoardGroup LaidOutGroup(const LevelSpec& spec, Place p) {
    BoardGroup g;
    g.x = p.x;
    g.y = p.y;
    g.hasCover = spec.hasCover;
    g.golden = Contains(spec.golden, p);
    g.bases.assign(size_t(spec.groupsSize > 0 ? spec.groupsSize : 0), BoardBase{});
    return g;
}

void Fill(BoardGroup& g, const std::vector<int>& colors, int groupsSize) {
    // Stops at the shorter of the two lists, so bases beyond the given colours keep the colour
    // they had.
    for (size_t i = 0; i < g.bases.size() && i < colors.size(); ++i) g.bases[i].color = colors[i];
    g.dealing = false;
    SettleGroup(g, groupsSize);
}

// A roll of its own for every position of a play-through (xorshift needs a state other than 0).
uint32_t DiceFor(uint32_t dice, int movesLeft) {
    // Unsigned arithmetic wraps, so every dice value and move count is valid input; at 0 moves
    // left the product is 0 and the dice alone are mixed.
    uint32_t z = dice ^ (static_cast<uint32_t>(movesLeft) * 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return z ? z : 1;
}

int GoalsLeft(const Board& b) {
    int left = 0;
    for (const auto& e : b.goals) left += e.second;
    return left;
}

}  // namespace

std::vector<int> DrawGroupColors(DealRandom& random, int bases) {
    std::vector<int> colors(size_t(bases > 0 ? bases : 0));
    for (int i = 0; i < bases; ++i) {
        int color = random.Range(0, 3);
        // Only the last base can complete a row of one colour, so only it is checked: 2, 2 and a
        // draw of 2 becomes 2, 2, 0. With a single base the check holds trivially, so its draw is
        // always shifted, 0 to 1 for instance.
        if (i == bases - 1) {
            bool allSame = true;
            for (int j = 0; j < i && allSame; ++j) allSame = colors[size_t(j)] == color;
            if (allSame) color = (color + 1) % 3;
        }
        colors[size_t(i)] = color;
    }
    return colors;
}

std::vector<int> DealColors(DealRandom& random, int bases, const std::vector<int>* preset) {
    std::vector<int> colors = DrawGroupColors(random, bases);
    // Runs after the same-colour check, so a preset can still give a group one single colour. A
    // short preset leaves the remaining bases as drawn.
    if (preset)
        for (size_t i = 0; i < colors.size() && i < preset->size(); ++i) colors[i] = (*preset)[i];
    return colors;
}

std::vector<int> DealColors(Board& board, Place place, DealRandom& random) {
    auto preset = std::find_if(board.presets.begin(), board.presets.end(),
                               [place](const PresetColors& p) { return p.place == place; });
    if (preset == board.presets.end()) return DealColors(random, board.groupsSize, nullptr);
    std::vector<int> colors = DealColors(random, board.groupsSize, &preset->colors);
    // Erased only after its colours were copied, since the erase invalidates the iterator. The
    // next deal at this place is random unless the list holds another preset for it.
    board.presets.erase(preset);
    return colors;
}

Board DealLevel(const LevelSpec& spec, DealRandom& random) {
    Board b;
    b.width = spec.width;
    b.height = spec.height;
    b.groupsSize = spec.groupsSize;
    b.hasCover = spec.hasCover;
    b.movesLeft = spec.moves;
    b.goals = spec.goals;
    b.goldenPositions = spec.golden;
    b.presets = spec.presets;
    for (int x = 0; x < spec.width; ++x)
        for (int y = 0; y < spec.height; ++y) {
            const Place p{x, y};
            BoardGroup g = LaidOutGroup(spec, p);
            // Tested first, so a box in the last corner of a cover level stays a box. Boxed places
            // and the empty corner draw nothing from the stream and leave their presets unused.
            if (Contains(spec.boxes, p)) {
                // Shut in its box: no batteries until it breaks.
                g.boxed = true;
                g.boxCost = spec.boxCost;
            } else if (spec.hasCover && x == spec.width - 1 && y == spec.height - 1) {
                // A cover level's last group starts empty: room to move batteries through.
                for (BoardBase& base : g.bases) base.color = kBoardEmpty;
                SettleGroup(g, b.groupsSize);
            } else {
                Fill(g, DealColors(b, p, random), b.groupsSize);
            }
            b.groups.push_back(std::move(g));
        }
    return b;
}

void DealPending(Board& board, DealRandom& random) {
    // Fill clears the dealing flag, so a repeated call draws nothing more.
    for (BoardGroup& g : board.groups)
        if (g.dealing) Fill(g, DealColors(board, {g.x, g.y}, random), board.groupsSize);
}

std::optional<BoardMove> PlayerMove(const Board& view, uint32_t dice) {
    std::vector<int> order(view.groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Afterwards order[i] is the view's index of the group in sorted position i. For a view
    // listing places (1,0), (0,0), order is {1, 0}.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const BoardGroup &ga = view.groups[size_t(a)], &gb = view.groups[size_t(b)];
        return ga.x != gb.x ? ga.x < gb.x : ga.y < gb.y;
    });
    Board sorted = view;
    for (size_t i = 0; i < order.size(); ++i) sorted.groups[i] = view.groups[size_t(order[i])];
    // A local restarted on each call; the solver reaches it through a pointer, so it must outlive
    // ChooseMove.
    uint32_t roll = DiceFor(dice, view.movesLeft);
    SolverOptions options;
    options.dice = &roll;
    std::optional<BoardMove> m = ChooseMove(sorted, options);
    if (!m) return std::nullopt;
    // The solver answered in sorted indices, while callers index the view: with order {1, 0},
    // group 0 becomes group 1.
    m->from.group = order[size_t(m->from.group)];
    m->to.group = order[size_t(m->to.group)];
    return m;
}

PlacedMove PlacedOf(const Board& board, const BoardMove& move) {
    const BoardGroup &a = board.groups[size_t(move.from.group)], &b = board.groups[size_t(move.to.group)];
    return {{a.x, a.y}, {b.x, b.y}, move.from.base, move.to.base};
}

std::optional<BoardMove> MoveOf(const Board& board, const PlacedMove& move) {
    // Checks only that both places and bases exist, not that the exchange is legal.
    const int a = board.GroupAt(move.from.x, move.from.y), b = board.GroupAt(move.to.x, move.to.y);
    if (a < 0 || b < 0) return std::nullopt;
    if (move.fromBase < 0 || size_t(move.fromBase) >= board.groups[size_t(a)].bases.size())
        return std::nullopt;
    if (move.toBase < 0 || size_t(move.toBase) >= board.groups[size_t(b)].bases.size()) return std::nullopt;
    return BoardMove{{a, move.fromBase}, {b, move.toBase}};
}

bool PlayExchange(Board& board, DealRandom& random, uint32_t dice, PlayOut& out) {
    std::optional<BoardMove> m;
    // Every exchange spends a move, so a play-through ends within the level's moves.
    if (board.gameOn && board.movesLeft > 0) m = PlayerMove(board, dice);
    BoardStep step;
    if (m) step = ApplyMove(board, *m);
    if (!m || !step.outcome.legal) {
        out.movesLeft = board.movesLeft;
        out.goalsLeft = GoalsLeft(board);
        return false;
    }
    // Must come before the board is replaced, because the move's group indices refer to the old
    // list.
    out.line.push_back(PlacedOf(board, *m));
    board = std::move(step.board);
    DealPending(board, random);
    if (step.outcome.won) out.won = true;
    out.movesLeft = board.movesLeft;
    out.goalsLeft = GoalsLeft(board);
    return board.gameOn && board.movesLeft > 0;
}

PlayOut PlayLevel(const LevelSpec& spec, DealRandom& random, uint32_t dice) {
    PlayOut out;
    Board board = DealLevel(spec, random);
    while (PlayExchange(board, random, dice, out)) {
    }
    return out;
}

}  // namespace puzzle
