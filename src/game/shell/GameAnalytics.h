#pragma once
// The game's two reports to the publisher's analytics SDK (through the engine's analytics
// service): a level started, with its number as text; a level finished, won or lost, with the
// score and the level number as text.

#include <string>

#include "engine/Services.h"

namespace GameAnalytics {

inline constexpr const char* kGameStarted = "game_started";
inline constexpr const char* kGameFinished = "game_finished";

eng::AnalyticsReport GameStarted(const std::string& level);
eng::AnalyticsReport GameFinished(bool won, double score, const std::string& level);

}  // namespace GameAnalytics
