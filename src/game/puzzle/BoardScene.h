#pragma once
// The board model read off the running level: every live group of the level saver, as the
// components hold it now, with the handles of its pieces so that a choice made on the model can
// be played on the scene.

#include <vector>

#include "engine/Object.h"
#include "rules/BoardModel.h"

class BatteryBaseController;
class BatteryGroupController;
class GameSaver;

namespace puzzle {

struct SceneBoard {
    Board board;
    // Parallel to board.groups and their bases.
    std::vector<eng::Handle<BatteryGroupController>> groups;
    std::vector<std::vector<eng::Handle<BatteryBaseController>>> bases;

    eng::Handle<BatteryBaseController> BaseOf(BaseRef r) const {
        return bases[size_t(r.group)][size_t(r.base)];
    }
    // Where a base is on the model, or a ref of -1s.
    BaseRef RefOf(const BatteryBaseController* base) const;
};

// The truth of the board: what every base holds, shut or not. A base counts as visible unless a
// lid has swung (nearly) shut over it on screen.
SceneBoard ReadBoard(const GameSaver& gs);

// Whether a player can see what the base holds: anything but a lid swung (nearly) shut over it.
bool BatteryInView(const BatteryBaseController& base);

}  // namespace puzzle
