/*
 * Builds each report as an event name with key-value pairs and leaves the sending to the caller.
 */
#include "shell/GameAnalytics.h"

namespace GameAnalytics {

eng::AnalyticsReport GameStarted(const std::string& level) {
    return {kGameStarted, {{"level", level}}};
}

eng::AnalyticsReport GameFinished(bool won, double score, const std::string& level) {
    return {kGameFinished, {{"level", level}, {"won", won}, {"score", score}}};
}

}  // namespace GameAnalytics
