#pragma once
// The JSON state dump of a running game: what tests, bots and people look at to see where the
// game stands. Names follow the game's own field names.

#include <string>

#include <nlohmann/json.hpp>

class GameHandler;

namespace scene {

// The dump as a JSON value; deterministic for a given seed, stored data and input.
nlohmann::ordered_json BuildStateDump(const GameHandler* game);
// Pretty-printed with two-space indentation and a final line break.
std::string StateDumpText(const GameHandler* game);

}  // namespace scene
