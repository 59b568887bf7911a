#include "scene/TechDump.h"

#include "platform/Engine.h"
#include "tech/StatsGUIHandler.h"
#include "tech/StatsHandler.h"

namespace scene {

using json = nlohmann::ordered_json;

json StatsOverlayDump(const StatsHandler& stats) {
    json j = json::object();
    const StatsGUIHandler* overlay = stats.Overlay();
    j["enabled"] = overlay && overlay->enabled();
    j["canShowFps"] = stats.canShowFps;
    j["canShowMemory"] = stats.canShowMemory;
    const bool black = !overlay || overlay->guiStyle.textColor.r == 0;
    j["textColor"] = black ? "black" : "white";
    j["fontSize"] = overlay ? overlay->guiStyle.fontSize : 0;
    // The FPS line only: the memory figures are the machine's, not the game's, and would make
    // two runs' dumps differ.
    if (overlay && stats.canShowFps) j["fps"] = FormatFixed(overlay->m_FPS, 2, 1);
    return j;
}

}  // namespace scene
