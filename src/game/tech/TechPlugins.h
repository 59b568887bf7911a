#pragma once
// What the plug-ins and the framework's library need of the plug-in host (TechHandler), without
// including the host, whose source includes every plug-in: the plug-ins it holds and the engine's
// version. Defined with the host.

#include <string>

class DatastoreHandler;
class StatsHandler;
class NativeHelperHandler;
class GeoipHandler;

namespace TechPlugins {

inline constexpr const char* kEngineVersion = "10.9";
inline std::string EngineVersionString() {
    return std::string("ZulEngine-v") + kEngineVersion;
}

// TechHandler::DatastoreHandler and the others: filled by the host's Init, nullptr before it.
::DatastoreHandler* Datastore();
::StatsHandler* Stats();
::NativeHelperHandler* NativeHelper();
::GeoipHandler* Geoip();

}  // namespace TechPlugins
