#pragma once
// The economy's part of the state dump: the money labels, the upgrade and skin pages as shown,
// the upgrades' derived values, the end screen's reward and the interstitial timer.

#include <nlohmann/json.hpp>

class GameSaver;

namespace scene {

nlohmann::ordered_json EconomyDump(const GameSaver& saver);

}  // namespace scene
