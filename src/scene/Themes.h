#pragma once
// The level themes and the battery looks, as the scene gives them to the theme component: the
// one place to tune the game's colours.

#include <vector>

#include "presentation/ThemeTypes.h"

namespace scene {

// The level themes in the order levels take them: fresh daylight, sunset, night.
std::vector<ThemeStats> LevelThemes();

// The look of each battery colour, by colour index: red, blue, green.
std::vector<BatteryTheme> BatteryThemes();

}  // namespace scene
