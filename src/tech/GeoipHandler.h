#pragma once
// Country detection through the geolocation web service. Switched off in this build
// (ZulKey::EnableGeoip), so the host creates it but never initialises it.

#include "tech/BasePlugin.h"

class GeoipHandler : public BasePlugin {
    ENGINE_COMPONENT(GeoipHandler)
public:
    void Init() override;
};
