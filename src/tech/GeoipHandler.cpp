#include "tech/GeoipHandler.h"

#include "platform/Log.h"

void GeoipHandler::Init() {
    // The web request layer it needs is not part of the engine yet; say so instead of pretending.
    eng::Log::Warning("[Geoip] country detection is not available in this build");
    BaseGameScript::Init();
}
