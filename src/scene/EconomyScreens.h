#pragma once
// The economy's part of the interface: on the home screen the upgrade page and the skin page with
// their toggle buttons, on the result screen the reward bar with its sweeping cursor, the level's
// earned money and the reward button; and the wiring of the money owner, the skin shop, the
// reward handler and the merge board's summon price to them.

#include "engine/Engine.h"
#include "engine/Math.h"

class GameSaver;

namespace scene {

struct Screens;

// Designer-set places of the economy's elements, in the canvas's reference space (origin at the
// centre, y up). The toggles sit at the bottom corners of the home screen and the reward under
// the result panel's next-level button, away from where the built-in player taps.
struct EconomyLayout {
    static constexpr eng::Vec3 kUpgradeToggle{-400, -1090, 0};
    static constexpr eng::Vec3 kShopToggle{400, -1090, 0};
    static constexpr eng::Vec2 kToggleSize{280, 130};
    static constexpr eng::Vec3 kPage{0, -180, 0};
    static constexpr eng::Vec2 kPageSize{1000, 1500};
    static constexpr eng::Vec3 kRewardBar{0, -560, 0};
    static constexpr int kUpgradeRows = 3;
    static constexpr int kSkins = 4;
};

// Builds the pages and the reward bar into the screens and hands them to the economy's handlers
// in the registry.
void BuildEconomyScreens(eng::Scene& s, GameSaver* saver, const Screens& screens);

}  // namespace scene
