#pragma once
// A player that plays by the rules, for tests and for balancing. It looks at the board the way a
// player does (where the bases are on screen, which batteries it can see, what it remembers of
// batteries that went under a cover or that it moved there itself, which bases are shut, boxed or
// busy), chooses its exchange on that view as the rules' built-in player does (puzzle::PlayerMove,
// with the dice of the level's deal, once the board has settled), and plays only through the
// pointer: press, hold, release at screen points, and taps on the result screen's button. The game
// deals only what that player wins, so it wins every level it plays.
//
// Each level it finishes gives one line: level, won or lost, moves left, score; the front ends
// print it once the level's record is on disk, or with the reason it is not.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "rules/BoardModel.h"

namespace puzzle {
struct SceneBoard;
}

class GameHandler;
class GameSaver;
class BatteryBaseController;

namespace scene {

struct AutoplayResult {
    int level = 0;
    bool won = false;
    int movesLeft = 0;
    int score = 0;
};

class Autoplayer {
  public:
    // Plays `levels` levels in all (a lost level counts and is tried again), then stops.
    explicit Autoplayer(int levels);

    // Looks at the game and queues the pointer input of the coming frame. Call once before every
    // frame.
    void Tick(eng::Engine& engine, GameHandler* game);
    bool Done() const { return finished_ >= levels_; }
    // Called for every level played to its end.
    std::function<void(const AutoplayResult&)> onLevel;

    // The exchange it would make now, judged from what is on screen and what it remembers of
    // batteries under shut covers, without touching the board or its own dice: asking does not
    // change the moves it plays afterwards. Nothing when no exchange is possible at the moment
    // (batteries in flight, no touchable pair).
    std::optional<std::pair<eng::Handle<BatteryBaseController>, eng::Handle<BatteryBaseController>>> Suggest(
        GameHandler* game);

    // Looks at the board without playing: what it sees of each base now is what it remembers,
    // so a battery a lid shuts over later is still known. Cheap enough for every frame; a level
    // that has ended is forgotten.
    void Watch(GameHandler* game);
    // The colour it remembers for the base's battery (kBoardEmpty for none), if it saw one.
    std::optional<int> RememberedColor(const BatteryBaseController& base) const;

    // The line printed for a finished level: "level 3: won, 5 moves left, score 120". With a reason
    // the level's record did not reach the disk: "level 3: won (not saved: REASON), 5 moves ...".
    static std::string Describe(const AutoplayResult& r, const std::string& notSaved = {});

  private:
    enum class Phase { Idle, Pressing, Holding, Released, Settling };
    struct Move {
        eng::Handle<BatteryBaseController> from, to;
        int fromColor = puzzle::kBoardUnknown, toColor = puzzle::kBoardUnknown;  // as the player knew them
    };

    bool PlanMove(GameHandler* game);
    // The choice itself, with the dice of the level's deal; nothing when there is no move yet.
    std::optional<Move> Choose(const GameSaver& gs, const puzzle::SceneBoard& scene,
                               const puzzle::Board& view) const;
    // The board as the player knows it: what it saw of each base, unknown where it saw nothing.
    puzzle::Board PlayersView(const puzzle::SceneBoard& scene) const;
    eng::Vec2 ScreenPointOf(const BatteryBaseController& base) const;
    void Tap(eng::Engine& engine, eng::Vec2 screen);
    void Remember(GameHandler* game);
    void Remember(const puzzle::SceneBoard& scene);

    int levels_;
    int finished_ = 0;
    Phase phase_ = Phase::Idle;
    int wait_ = 0;  // frames to let pass before the next step
    int step_ = 0;  // 0: lifting the first base, 1: dropping on the second
    Move move_;
    bool reported_ = false;
    mutable int settleWaits_ = 0;  // looks in a row at a board with a base still settling in
    // Colours last seen per base (by object slot), for the bases a cover has shut.
    std::map<uint64_t, int> seen_;
};

}  // namespace scene
