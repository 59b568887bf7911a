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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Engine.h"
#include "platform/Random.h"
#include "puzzle/BatteryControllers.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardModel.h"
#include "puzzle/BoardScene.h"
#include "puzzle/BoardSolver.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

using namespace puzzle;

namespace {

struct Options {
    int level = 0, seed = 1, beam = 3000, check = 6;
    int perParent = 0;  // children kept per board in the beam, 0: no limit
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

// Fills every dealing group as the game lays a group out: one draw of 0..2 per base, and the last
// base turned to the next colour when it would complete a row of one colour.
void Deal(Board& board, eng::RandomStream& random) {
    for (BoardGroup& g : board.groups) {
        if (!g.dealing) continue;
        const int n = static_cast<int>(g.bases.size());
        for (int i = 0; i < n; ++i) {
            int color = random.Range(0, 3);
            if (i == n - 1) {
                bool allSame = true;
                for (int j = 0; j < i && allSame; ++j) allSame = g.bases[size_t(j)].color == color;
                if (allSame) color = (color + 1) % 3;
            }
            g.bases[size_t(i)].color = color;
        }
        g.dealing = false;
        SettleGroup(g, board.groupsSize);
    }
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

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int* target = a == "--level"        ? &o.level
                      : a == "--seed"       ? &o.seed
                      : a == "--beam"       ? &o.beam
                      : a == "--check"      ? &o.check
                      : a == "--per-parent" ? &o.perParent
                                            : nullptr;
        if (!target || i + 1 >= argc || !ParseInt(argv[i + 1], *target)) {
            std::cerr
                << "usage: voltaro_oracle --level N [--seed S] [--beam W] [--check K] [--per-parent P]\n";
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
    Search(o);
    return 0;
}
