// An analysis tool for level design, not part of the game: can a level be won at all on a given
// seed? It starts the real level in a headless engine, reads the true board (every battery, under
// a cover or not) and takes a copy of the level's random stream as it stands once the level is
// dealt. Later deals are then simulated in the board model by drawing from that copy in the order
// the game deals, so the search sees the true future. Before searching it checks that simulation
// against the real game for a few exchanges (the dealt colours must match), then runs a wide beam
// search over every legal exchange up to the level's moves and prints the best line it finds.
//
//     voltaro_oracle --level N [--seed S] [--beam W] [--check K] [--per-parent P]

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "CompactBoard.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "rules/BoardModel.h"
#include "rules/BoardSolver.h"
#include "rules/Deal.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

using namespace puzzle;

namespace {

struct Options {
    int level = 0, seed = 1, beam = 3000, check = 6;
    int perParent = 0;  // children kept per board in the beam, 0: no limit
    bool exhaustive = false;
    bool relaxed = false;  // with --exhaustive: search the looser game (a proof, never a win)
    int memory = 4096;     // MiB for the exhaustive search's table
    int threads = 8;
    int wide = 0;  // with --exhaustive: keep this many boards an exchange instead (no proof)
};

bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// A board with the level stream that deals its next groups.
struct State {
    Board board;
    eng::RandomStream random;
    // The exchanges so far, as places and colours, last first.
    struct Step {
        std::string what;
        std::shared_ptr<const Step> before;
    };
    std::shared_ptr<const Step> line;
};

void PrintLine(const std::shared_ptr<const State::Step>& last) {
    std::vector<std::string> steps;
    for (const State::Step* s = last.get(); s; s = s->before.get()) steps.push_back(s->what);
    for (size_t i = 0; i < steps.size(); ++i)
        std::cout << "  " << i + 1 << ": " << steps[steps.size() - 1 - i] << "\n";
}

// An exchange as a reader can follow it: group places, base numbers and the colours moved.
std::string Describe(const Board& b, const BoardMove& m) {
    auto side = [&](BaseRef r) {
        const BoardGroup& g = b.groups[size_t(r.group)];
        const int c = g.bases[size_t(r.base)].color;
        const char* names[] = {"0", "1", "2"};
        return "(" + std::to_string(g.x) + "," + std::to_string(g.y) + ")#" + std::to_string(r.base) + "=" +
               (c >= 0 && c < 3    ? names[c]
                : c == kBoardEmpty ? "empty"
                                   : "?");
    };
    return side(m.from) + " <-> " + side(m.to);
}

// Fills every dealing group, in the order the game lays them out: the rules' deal, drawn from a
// copy of the level's stream.
void Deal(Board& board, eng::RandomStream& random) {
    LevelDealRandom draws(random);
    DealPending(board, draws);
}

std::vector<int> DrawGroup(eng::RandomStream& random, int n) {
    LevelDealRandom draws(random);
    return DrawGroupColors(draws, n);
}

uint64_t Hash(const Board& b) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](int v) { h = (h ^ uint64_t(uint32_t(v))) * 1099511628211ull; };
    for (const BoardGroup& g : b.groups) {
        mix(g.x), mix(g.y), mix(g.boxed), mix(g.boxCost);
        for (const BoardBase& base : g.bases) mix(base.color);
    }
    for (const auto& e : b.goals) mix(e.second);
    return h;
}

// What is left to win, smaller is better: goals left first, then how the board looks.
double Score(const Board& b) {
    int left = 0;
    for (const auto& e : b.goals) left += e.second;
    return -1000.0 * left + EvaluateBoard(b);
}

// The goals still wanted, as "type:count" (the level table's goal type numbers).
std::string GoalText(const Board& b) {
    std::string out;
    for (const auto& e : b.goals)
        out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(e.first)) + ":" +
               std::to_string(e.second);
    return out;
}

// Every group on one line each: its place, then each base's colour ("." empty, "?" unknown), a
// "*" after a shut one; "box" for a boxed group.
void PrintBoard(const Board& b) {
    for (const BoardGroup& g : b.groups) {
        std::cout << "    (" << g.x << "," << g.y << ")" << (g.golden ? " golden" : "")
                  << (g.boxed ? " box" : "") << ":";
        for (const BoardBase& base : g.bases)
            std::cout << " "
                      << (base.color >= 0             ? std::to_string(base.color)
                          : base.color == kBoardEmpty ? "."
                                                      : "?")
                      << (base.coverClosed ? "*" : "");
        std::cout << "\n";
    }
}

int GoalsLeft(const Board& b) {
    int left = 0;
    for (const auto& e : b.goals) left += e.second;
    return left;
}

class Session {
  public:
    explicit Session(const Options& o) : options_(o) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("voltaro-oracle-" + std::to_string(::getpid()) + "-" + std::to_string(o.level));
        std::filesystem::create_directories(folder_);
        eng::Engine::Config c;
        c.dataFolder = folder_.string();
        engine_ = std::make_unique<eng::Engine>(c);
        scene::Options so;
        so.startLevel = o.level;
        so.seed = o.seed;
        game_ = scene::BuildStartupScene(*engine_, so);
        engine_->RunStarts();
        gs_ = game_->GetGameSaver();
        for (int i = 0; i < 120 && gs_->GetLevelSaver()->NowTotalLevelGroupList.empty(); ++i) Frames(1);
        Seconds(1);
        engine_->input().QueuePointerDown({300, 300});
        engine_->input().QueuePointerUp({300, 300});
        Frames(1);
        Seconds(5);
    }
    ~Session() {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool Started() const { return gs_->isGameStart && !gs_->isGameStartBlocked && !gs_->isGameEnd; }
    State Now() { return {ReadBoard(*gs_).board, gs_->GetLevelSaver()->LevelRandom(), {}}; }
    bool Play(const BoardMove& m) {
        const SceneBoard sb = ReadBoard(*gs_);
        PlayerManager* player = gs_->GetPlayerSaver()->GetPlayerManager();
        if (!player) return false;
        player->DoExchangeBattery(sb.BaseOf(m.from).Get(), sb.BaseOf(m.to).Get());
        Seconds(9);
        return true;
    }
    bool Ended() const { return gs_->isGameEnd; }
    bool Won() const { return gs_->isGameEnd && !gs_->isGameEndFailed; }

  private:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(1.0 / 60.0);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    Options options_;
    std::filesystem::path folder_;
    std::unique_ptr<eng::Engine> engine_;
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
};

// Plays `k` solver exchanges on the real game and on the simulated board; true when every group
// the game dealt holds the colours the simulation drew.
bool CheckSimulation(const Options& o) {
    Session s(o);
    if (!s.Started()) {
        std::cerr << "level " << o.level << " did not start\n";
        return false;
    }
    State sim = s.Now();
    for (int i = 0; i < o.check && !s.Ended(); ++i) {
        std::optional<BoardMove> m = ChooseMove(sim.board);
        if (!m) break;
        BoardStep step = ApplyMove(sim.board, *m);
        sim.board = step.board;
        Deal(sim.board, sim.random);
        s.Play(*m);
        if (s.Ended()) break;
        const Board real = s.Now().board;
        for (const BoardGroup& g : sim.board.groups) {
            const int ri = real.GroupAt(g.x, g.y);
            if (ri < 0) return std::cerr << "check: group " << g.x << "," << g.y << " missing\n", false;
            const BoardGroup& r = real.groups[size_t(ri)];
            for (size_t b = 0; b < g.bases.size() && b < r.bases.size(); ++b)
                if (r.bases[b].color != g.bases[b].color) {
                    std::cerr << "check: exchange " << i + 1 << ", group " << g.x << "," << g.y << " base "
                              << b << ": game " << r.bases[b].color << ", simulated " << g.bases[b].color
                              << "\n";
                    return false;
                }
        }
        std::cout << "check: exchange " << i + 1 << " (" << step.outcome.fittedGroups.size()
                  << " fitted): simulated deals match the game\n";
    }
    if (s.Ended())
        std::cout << "check: the solver's own exchanges " << (s.Won() ? "won" : "lost")
                  << " the real level\n";
    return true;
}

void Search(const Options& o) {
    Session s(o);
    if (!s.Started()) {
        std::cerr << "level " << o.level << " did not start\n";
        return;
    }
    std::vector<State> beam{s.Now()};
    const int moves = beam[0].board.movesLeft;
    std::cout << "level " << o.level << " seed " << o.seed << ": " << moves << " moves, goals left "
              << GoalsLeft(beam[0].board) << " (" << GoalText(beam[0].board) << "), beam " << o.beam << "\n";
    PrintBoard(beam[0].board);
    long long searched = 0;
    int bestLeft = GoalsLeft(beam[0].board);
    for (int ply = 0; ply < moves && !beam.empty(); ++ply) {
        struct Candidate {
            double score;
            State state;
            size_t parent;
            BoardMove move;
        };
        std::vector<Candidate> next;
        std::unordered_set<uint64_t> seen;
        for (size_t pi = 0; pi < beam.size(); ++pi) {
            const State& st = beam[pi];
            for (const BoardMove& m : LegalMoves(st.board)) {
                BoardStep step = ApplyMove(st.board, m);
                if (!step.outcome.legal) continue;
                ++searched;
                State n{std::move(step.board), st.random, nullptr};
                Deal(n.board, n.random);
                if (step.outcome.won) {
                    std::cout << "WON with " << n.board.movesLeft << " moves left after " << searched
                              << " states; the line:\n";
                    PrintLine(
                        std::make_shared<const State::Step>(State::Step{Describe(st.board, m), st.line}));
                    return;
                }
                eng::RandomStream peek = n.random;  // boards alike with different deals to come differ
                if (!seen.insert(Hash(n.board) ^ (uint64_t(peek.NextU32()) << 17)).second) continue;
                const double sc = Score(n.board);
                next.push_back({sc, std::move(n), pi, m});
            }
        }
        // Best first; with --per-parent, at most that many children of one board are kept, so
        // the beam does not fill with the near-copies of a single line.
        std::sort(next.begin(), next.end(),
                  [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        std::vector<int> children(beam.size(), 0);
        std::vector<State> kept;
        for (size_t i = 0; i < next.size() && kept.size() < size_t(o.beam); ++i) {
            Candidate& c = next[i];
            if (o.perParent > 0 && ++children[c.parent] > o.perParent) continue;
            c.state.line = std::make_shared<const State::Step>(
                State::Step{Describe(beam[c.parent].board, c.move), beam[c.parent].line});
            kept.push_back(std::move(c.state));
        }
        beam = std::move(kept);
        if (!beam.empty()) bestLeft = std::min(bestLeft, GoalsLeft(beam.front().board));
        std::cout << "ply " << ply + 1 << ": " << next.size() << " distinct boards, best goals left "
                  << (beam.empty() ? -1 : GoalsLeft(beam.front().board)) << "\n";
    }
    std::cout << "NO WIN found: " << searched << " states searched, fewest goals left " << bestLeft << "\n";
    if (!beam.empty()) {
        std::cout << "the best line, ending with goals left " << GoalText(beam.front().board) << ":\n";
        PrintLine(beam.front().line);
        std::cout << "  where it ends:\n";
        PrintBoard(beam.front().board);
    }
}

// Every board reachable within the level's moves, each once, breadth first: either a winning line
// (checked on the real game) or, when none exists, a proof that the deal cannot be won. Boards that
// cannot meet the goals in the moves left even at two batteries brought in per exchange are cut.
class Table {
  public:
    explicit Table(size_t memoryMiB) {
        capacity_ = std::max<size_t>(1024, memoryMiB * (size_t(1) << 20) / sizeof(Entry));
        entries_ = std::make_unique<Entry[]>(capacity_);
    }
    static constexpr uint32_t npos = ~uint32_t(0);
    // The entry of `key`, added with `parent` when new (`added` tells which); npos when the table
    // is too full. Safe to call from several threads at once.
    uint32_t Insert(const oracle::CompactKey& key, uint32_t parent, bool& added) {
        added = false;
        if (size_.load(std::memory_order_relaxed) * 10 >= capacity_ * 8 || capacity_ > npos) return npos;
        uint64_t h =
            key.lo * 0x9E3779B97F4A7C15ull ^ (key.hi + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        for (size_t i = size_t((unsigned __int128)h * capacity_ >> 64);; i = i + 1 == capacity_ ? 0 : i + 1) {
            Entry& e = entries_[i];
            uint64_t hi = e.hi.load(std::memory_order_acquire);
            if (hi == 0 && e.hi.compare_exchange_strong(hi, kBusy, std::memory_order_acq_rel)) {
                e.lo = key.lo;
                e.parent = parent;
                e.hi.store(key.hi, std::memory_order_release);
                size_.fetch_add(1, std::memory_order_relaxed);
                added = true;
                return uint32_t(i);
            }
            while (hi == kBusy) hi = e.hi.load(std::memory_order_acquire);  // being written
            if (hi == key.hi && e.lo == key.lo) return uint32_t(i);
        }
    }
    oracle::CompactKey Key(uint32_t i) const {
        return {entries_[i].lo, entries_[i].hi.load(std::memory_order_acquire)};
    }
    uint32_t Parent(uint32_t i) const { return entries_[i].parent; }
    size_t size() const { return size_.load(); }

  private:
    // Keys always have their top bit set, so 0 is a free entry and kBusy one being written.
    static constexpr uint64_t kBusy = 1;
    struct Entry {
        std::atomic<uint64_t> hi{0};
        uint64_t lo = 0;
        uint32_t parent = 0;  // the entry this board was first reached from
    };
    std::unique_ptr<Entry[]> entries_;
    size_t capacity_ = 0;
    std::atomic<size_t> size_{0};
};

// Runs `work(slot)` on `threads` threads at once, slot t of `slots` for thread t, this one included.
template <typename Slot, typename Work>
void OnThreads(std::vector<Slot>& slots, Work&& work) {
    std::vector<std::thread> pool;
    for (size_t t = 1; t < slots.size(); ++t) pool.emplace_back(work, std::ref(slots[t]));
    work(slots[0]);
    for (std::thread& t : pool) t.join();
}

int GoalsLeft(const oracle::CompactLevel& level, const oracle::CompactState& s) {
    int left = 0;
    for (size_t k = 0; k < level.goalTypes.size(); ++k) left += s.left[k];
    return left;
}

// Plays a line of boards (by key) found by the search on the true board, picking at each step an
// exchange that leads to the next key, then on the real game. True when the real level is won.
bool ReplayWin(const Options& o, const oracle::CompactLevel& level,
               const std::vector<oracle::CompactKey>& keys) {
    Session s(o);
    State sim = s.Now();
    int dealt = 0;
    std::string fits;  // what the chosen exchange fitted
    for (size_t step = 1; step < keys.size(); ++step) {
        std::optional<BoardMove> chosen;
        std::vector<BoardMove> moves = LegalMoves(sim.board);
        const size_t forward = moves.size();
        for (size_t i = 0; i < forward; ++i) moves.push_back({moves[i].to, moves[i].from});
        for (const BoardMove& m : moves) {
            BoardStep next = ApplyMove(sim.board, m);
            if (!next.outcome.legal) continue;
            const bool last = step + 1 == keys.size();
            if (last != next.outcome.won) continue;
            eng::RandomStream random = sim.random;
            Deal(next.board, random);
            if (!last) {  // a won board has lost its fitted groups: nothing to compare
                oracle::CompactState cs = oracle::MakeState(level, next.board);
                cs.dealt = uint8_t(dealt + int(next.outcome.fittedGroups.size()));
                if (!(oracle::KeyOf(level, cs) == keys[step])) continue;
                dealt = cs.dealt;
            }
            chosen = m;
            fits.clear();
            for (size_t k = 0; k < next.outcome.fittedGroups.size(); ++k) {
                const BoardGroup& g = sim.board.groups[size_t(next.outcome.fittedGroups[k])];
                fits += " fits (" + std::to_string(g.x) + "," + std::to_string(g.y) + ")" +
                        (g.golden ? " golden" : "") + " in " + std::to_string(next.outcome.fittedColors[k]) +
                        ";";
            }
            sim.board = next.board;
            sim.random = random;
            break;
        }
        if (!chosen) {
            std::cerr << "replay: no exchange leads to step " << step << " of the line\n";
            return false;
        }
        std::cout << "  " << step << ": " << Describe(s.Now().board, *chosen) << (fits.empty() ? "" : " ->")
                  << fits << "\n";
        s.Play(*chosen);
        if (s.Ended()) {
            std::cout << "the real level " << (s.Won() ? "is WON" : "is LOST") << " after exchange " << step
                      << "\n";
            return s.Won();
        }
    }
    std::cerr << "replay: the line ended without the level ending\n";
    return false;
}

// Not a proof: the `width` best boards of each exchange (fewest goals left, then fewest exchanges
// still needed), on the compact board, so far wider than the beam over the board model. A win it
// finds is played on the real game.
int WideSearch(const Options& o, const oracle::CompactLevel& level, const oracle::CompactState& first) {
    struct Node {
        oracle::CompactKey key;
        uint32_t parent;  // index in the layer before
        uint32_t score;
    };
    auto scoreOf = [&](const oracle::CompactState& n) {
        return uint32_t(GoalsLeft(level, n)) << 16 |
               uint32_t(std::min(oracle::MovesNeeded(level, n), 0xFFFF));
    };
    std::vector<std::vector<Node>> layers{{Node{oracle::KeyOf(level, first), 0, scoreOf(first)}}};
    const int moves = first.movesLeft;
    const int threads = std::max(1, std::min(o.threads, 64));
    const size_t width = size_t(o.wide);
    const auto began = std::chrono::steady_clock::now();
    // One of each board, and only the `width` best.
    auto trim = [width](std::vector<Node>& v) {
        std::sort(v.begin(), v.end(), [](const Node& a, const Node& b) {
            return std::tie(a.key.hi, a.key.lo, a.score) < std::tie(b.key.hi, b.key.lo, b.score);
        });
        v.erase(std::unique(v.begin(), v.end(), [](const Node& a, const Node& b) { return a.key == b.key; }),
                v.end());
        if (v.size() > width) {
            std::nth_element(v.begin(), v.begin() + long(width), v.end(),
                             [](const Node& a, const Node& b) { return a.score < b.score; });
            v.resize(width);
        }
    };
    for (int depth = 0; depth < moves && !layers.back().empty(); ++depth) {
        const std::vector<Node>& layer = layers.back();
        std::vector<std::vector<Node>> found(static_cast<size_t>(threads));
        std::atomic<size_t> taken{0};
        std::atomic<long long> winner{-1};
        auto work = [&](std::vector<Node>& mine) {
            for (size_t f; (f = taken.fetch_add(1)) < layer.size();) {
                if (winner.load() >= 0) return;
                const oracle::CompactState st = oracle::StateOf(level, layer[f].key, moves - depth);
                oracle::ForEachSuccessor(
                    level, st, [&](const oracle::CompactState& n, const oracle::CompactMove&, bool won) {
                        if (won) return void(winner.store(static_cast<long long>(f)));
                        if (n.movesLeft == 0 || oracle::MovesNeeded(level, n) > n.movesLeft) return;
                        mine.push_back({oracle::KeyOf(level, n), uint32_t(f), scoreOf(n)});
                    });
                if (mine.size() >= 2 * width + 4096) trim(mine);  // what one thread holds stays bounded
            }
        };
        OnThreads(found, work);
        if (const long long w = winner.load(); w >= 0) {
            // The winning exchange is found again by the replay; the line is the boards up to it.
            std::vector<oracle::CompactKey> keys;
            for (long long at = w, d = depth; d >= 0; at = layers[size_t(d)][size_t(at)].parent, --d)
                keys.push_back(layers[size_t(d)][size_t(at)].key);
            std::reverse(keys.begin(), keys.end());
            keys.push_back({});  // the win itself: any winning exchange
            std::cout << "WINNABLE: a win in " << depth + 1
                      << " exchanges; the line, played on the real game:\n";
            return ReplayWin(o, level, keys) ? 0 : 1;
        }
        std::vector<Node> next;
        for (auto& f : found) next.insert(next.end(), f.begin(), f.end()), f.clear(), f.shrink_to_fit();
        trim(next);
        uint32_t best = ~0u;
        for (const Node& n : next) best = std::min(best, n.score);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::cout << "exchange " << depth + 1 << ": kept " << next.size() << ", fewest goals left "
                  << (best >> 16) << ", " << seconds << " s" << std::endl;
        layers.push_back(std::move(next));
    }
    std::cout << "NO WIN found by the wide search; this proves nothing\n";
    return 1;
}

int Exhaustive(const Options& o) {
    Session s(o);
    if (!s.Started()) {
        std::cerr << "level " << o.level << " did not start\n";
        return 1;
    }
    State start = s.Now();
    if (const std::string why = oracle::CompactUnsupported(start.board); !why.empty()) {
        std::cerr << "voltaro_oracle: level " << o.level << " cannot be searched exhaustively: " << why
                  << "\n";
        return 2;
    }
    std::vector<std::array<uint8_t, oracle::kMaxBases>> deals;
    eng::RandomStream random = start.random;
    for (int k = 0; k < 2 * start.board.movesLeft + 2 && k < 255; ++k) {
        const std::vector<int> colors = DrawGroup(random, start.board.groupsSize);
        std::array<uint8_t, oracle::kMaxBases> d{};
        for (size_t i = 0; i < colors.size(); ++i) d[i] = uint8_t(colors[i]);
        deals.push_back(d);
    }
    oracle::CompactLevel level = oracle::MakeLevel(start.board, deals);
    level.relaxed = o.relaxed;
    oracle::Prepare(level);
    const oracle::CompactState first = oracle::MakeState(level, start.board);
    const int moves = first.movesLeft;
    std::cout << "level " << o.level << " seed " << o.seed << ": " << moves << " moves, goals left "
              << GoalsLeft(start.board) << " (" << GoalText(start.board) << "), exhaustive, table of "
              << o.memory << " MiB\n";
    PrintBoard(start.board);
    std::cout << "  the next groups dealt:";
    for (size_t k = 0; k < 40 && k < deals.size(); ++k) {
        std::cout << " ";
        for (int i = 0; i < level.bases; ++i) std::cout << int(deals[k][size_t(i)]);
    }
    std::cout << " ...\n";
    if (o.wide > 0) return WideSearch(o, level, first);

    Table table(size_t(o.memory));
    bool added = false;
    std::vector<uint32_t> frontier{table.Insert(oracle::KeyOf(level, first), Table::npos, added)};
    long long expanded = 0, cut = 0;
    int bestLeft = GoalsLeft(level, first);
    const int threads = std::max(1, std::min(o.threads, 64));
    const auto began = std::chrono::steady_clock::now();
    for (int depth = 0; depth < moves && !frontier.empty(); ++depth) {
        // Each thread takes slices of the layer and keeps what it finds to itself until the end.
        struct Found {
            std::vector<uint32_t> next;
            long long cut = 0;
            int bestLeft = 1 << 20;
        };
        std::vector<Found> found(static_cast<size_t>(threads));
        std::atomic<size_t> taken{0};
        std::atomic<uint32_t> winner{Table::npos};
        std::atomic<bool> full{false};
        auto work = [&](Found& mine) {
            constexpr size_t kSlice = 4096;
            for (size_t from; (from = taken.fetch_add(kSlice)) < frontier.size();) {
                if (winner.load() != Table::npos || full.load()) return;
                for (size_t f = from; f < std::min(frontier.size(), from + kSlice); ++f) {
                    const uint32_t at = frontier[f];
                    const oracle::CompactState st = oracle::StateOf(level, table.Key(at), moves - depth);
                    oracle::ForEachSuccessor(
                        level, st, [&](const oracle::CompactState& n, const oracle::CompactMove&, bool won) {
                            if (!won && n.movesLeft == 0) return;
                            bool isNew = false;
                            const uint32_t i = table.Insert(oracle::KeyOf(level, n), at, isNew);
                            if (i == Table::npos) return full.store(true);
                            if (won) {
                                uint32_t none = Table::npos;
                                winner.compare_exchange_strong(none, i);
                            } else if (isNew && oracle::MovesNeeded(level, n) > n.movesLeft) {
                                ++mine.cut;  // stays in the table as seen: met again later, it has fewer
                                             // moves
                            } else if (isNew) {
                                mine.next.push_back(i);
                                mine.bestLeft = std::min(mine.bestLeft, GoalsLeft(level, n));
                            }
                        });
                }
            }
        };
        OnThreads(found, work);
        expanded += static_cast<long long>(frontier.size());
        if (full.load()) {
            std::cout << "the table is full (" << table.size() << " boards) at exchange " << depth + 1
                      << ": give more --memory; nothing is proved\n";
            return 1;
        }
        if (const uint32_t w = winner.load(); w != Table::npos && level.relaxed) {
            std::cout << "the looser game can be won in " << depth + 1 << " exchanges: nothing is proved\n";
            return 1;
        } else if (w != Table::npos) {
            std::vector<oracle::CompactKey> keys;
            for (uint32_t i = w; i != Table::npos; i = table.Parent(i)) keys.push_back(table.Key(i));
            std::reverse(keys.begin(), keys.end());
            std::cout << "WINNABLE: a win in " << keys.size() - 1 << " exchanges (" << table.size()
                      << " boards seen); the line, played on the real game:\n";
            return ReplayWin(o, level, keys) ? 0 : 1;
        }
        std::vector<uint32_t> next;
        for (Found& f : found) {
            next.insert(next.end(), f.next.begin(), f.next.end());
            cut += f.cut;
            bestLeft = std::min(bestLeft, f.bestLeft);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::cout << "exchange " << depth + 1 << ": " << next.size() << " new boards, " << table.size()
                  << " in all, fewest goals left " << bestLeft << ", " << cut << " cut, " << seconds << " s"
                  << std::endl;
        frontier = std::move(next);
    }
    std::cout << "UNWINNABLE: no line of " << moves << " exchanges meets the goals"
              << (level.relaxed ? ", even where covers shut only a group's first base" : "") << "; "
              << table.size() << " distinct boards reached, " << expanded << " expanded, " << cut
              << " cut as unable to finish in the moves left; fewest goals left " << bestLeft << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--exhaustive" || a == "--relaxed") {
            (a == "--exhaustive" ? o.exhaustive : o.relaxed) = true;
            continue;
        }
        int* target = a == "--level"        ? &o.level
                      : a == "--seed"       ? &o.seed
                      : a == "--beam"       ? &o.beam
                      : a == "--check"      ? &o.check
                      : a == "--per-parent" ? &o.perParent
                      : a == "--memory"     ? &o.memory
                      : a == "--threads"    ? &o.threads
                      : a == "--wide"       ? &o.wide
                                            : nullptr;
        if (!target || i + 1 >= argc || !ParseInt(argv[i + 1], *target)) {
            std::cerr
                << "usage: voltaro_oracle --level N [--seed S] [--check K] [--beam W] [--per-parent P]\n"
                   "       voltaro_oracle --level N [--seed S] [--check K] --exhaustive [--memory MiB] "
                   "[--threads T] [--wide W]\n";
            return 2;
        }
        ++i;
    }
    if (o.level < 1 || o.beam < 1) {
        std::cerr << "voltaro_oracle: --level (1 or more) is needed, and --beam must be at least 1\n";
        return 2;
    }
    if (!CheckSimulation(o)) {
        std::cerr << "voltaro_oracle: the simulated deals differ from the game's; no search\n";
        return 1;
    }
    if (o.exhaustive) return Exhaustive(o);
    Search(o);
    return 0;
}
