#pragma once
// The state dump's sections for the layers normal play holds but does not start: the merge board
// (slots, characters with their stars and skin, the gift), the joystick, and, when a scene has
// any, the fighting characters and health bars.

#include <nlohmann/json.hpp>

class GameSaver;

namespace scene {

nlohmann::ordered_json MergeDump(const GameSaver& saver);
nlohmann::ordered_json JoystickDump();
// Null when the scene has no fighters (or no health bars).
nlohmann::ordered_json FightersDump();
nlohmann::ordered_json HealthBarsDump();

}  // namespace scene
