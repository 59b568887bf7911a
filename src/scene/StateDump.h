#pragma once
// The JSON state dump of a running game: what tests, bots and people look at to see where the
// game stands. Names follow the game's own field names.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Math.h"

class GameHandler;
class BatteryBaseController;

namespace scene {

// The dump as a JSON value; deterministic for a given seed, stored data and input.
nlohmann::ordered_json BuildStateDump(const GameHandler* game);
// Pretty-printed with two-space indentation and a final line break.
std::string StateDumpText(const GameHandler* game);

// Where a base's battery is drawn, in canvas points (1125 × 2436, origin bottom-left): a press
// there lands on that base. The dump's `screen` of a base, and where the built-in player aims.
eng::Vec2 BasePressPoint(const BatteryBaseController& base);

}  // namespace scene
