#include "tech/TechHandler.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "shell/Registry.h"
#include "tech/DatastoreHandler.h"
#include "tech/GeoipHandler.h"
#include "tech/NativeHelperHandler.h"
#include "tech/StatsHandler.h"
#include "tech/ZulKey.h"

namespace {
eng::Handle<DatastoreHandler> s_datastore;
eng::Handle<StatsHandler> s_stats;
eng::Handle<NativeHelperHandler> s_native;
eng::Handle<GeoipHandler> s_geoip;
}  // namespace

const std::vector<std::string>& TechHandler::EngineTestedVersions() {
    static const std::vector<std::string> versions = {"2018.2.20f1", "2018.2.21f1", "2018.4.12f1",
                                                      "2018.4.1f1",  "2018.4.9f1",  "2019.1.14f1",
                                                      "2019.2.11f1"};
    return versions;
}

::DatastoreHandler* TechHandler::DatastoreHandler() {
    return s_datastore.Get();
}
::StatsHandler* TechHandler::StatsHandler() {
    return s_stats.Get();
}
::NativeHelperHandler* TechHandler::NativeHelperHandler() {
    return s_native.Get();
}
::GeoipHandler* TechHandler::GeoipHandler() {
    return s_geoip.Get();
}

::DatastoreHandler* TechPlugins::Datastore() {
    return TechHandler::DatastoreHandler();
}
::StatsHandler* TechPlugins::Stats() {
    return TechHandler::StatsHandler();
}
::NativeHelperHandler* TechPlugins::NativeHelper() {
    return TechHandler::NativeHelperHandler();
}
::GeoipHandler* TechPlugins::Geoip() {
    return TechHandler::GeoipHandler();
}

// The object starts without a name because the name comes from the component's TypeName(), which
// can be asked only after AddComponent. IsCorePlugin is set here, before any Init, since the loops
// in Init and DoRegisterBackdoor select by it.
template <class T>
T* TechHandler::DoAddPlugin(bool isCorePlugin) {
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* obj = scene.CreateObject("", gameObject());
    T* plugin = obj->AddComponent<T>();
    obj->SetName(std::string("~") + plugin->TypeName());
    plugin->IsCorePlugin = isCorePlugin;
    Plugins_.emplace_back(plugin);
    return plugin;
}

void TechHandler::DoInitPlugin(BasePlugin* plugin) {
    if (!plugin) return;
    try {
        plugin->Init();
    } catch (const std::exception& e) {
        // One plug-in failing must not stop the others.
        eng::Log::Error(std::string("Exception caught(") + plugin->TypeName() + "): " + e.what());
    } catch (...) {
        eng::Log::Error(std::string("Exception caught(") + plugin->TypeName() + "): unknown error");
    }
}

void TechHandler::Init() {
    ZulKey::SetPlatformValues();
    Plugins_.clear();
    // The datastore comes first: list order is initialisation order, and StatsHandler::Init
    // fetches the datastore through this handle and loads its record from it.
    s_datastore = DoAddPlugin<::DatastoreHandler>(true);
    s_stats = DoAddPlugin<::StatsHandler>(true);
    s_native = DoAddPlugin<::NativeHelperHandler>(true);
    s_geoip = DoAddPlugin<::GeoipHandler>(false);
    for (auto& h : Plugins_)
        if (BasePlugin* p = h.Get(); p && p->IsCorePlugin) DoInitPlugin(p);
    // Geoip was added as non-core, so the loop above skipped it.
    if (ZulKey::EnableAllTech && ZulKey::EnableGeoip) DoInitPlugin(s_geoip.Get());
    BaseGameScript::Init();
}

void TechHandler::DoRegisterBackdoor() {
    Registry::RegisterGameBackdoor();
    for (auto& h : Plugins_)
        if (BasePlugin* p = h.Get(); p && p->IsCorePlugin) p->_RegisterBackdoor();
    if (ZulKey::EnableAllTech && ZulKey::EnableGeoip)
        if (auto* g = s_geoip.Get()) g->_RegisterBackdoor();
}

void TechHandler::OnApplicationPause(bool pauseStatus) {
    // Statistics first (it updates its record), the datastore last (it saves everything).
    if (auto* s = s_stats.Get()) s->_OnApplicationPause(pauseStatus);
    if (auto* n = s_native.Get()) n->_OnApplicationPause(pauseStatus);
    for (auto& h : Plugins_) {
        BasePlugin* p = h.Get();
        // The three called by name are skipped so that each gets one call. Geoip is reached here
        // even when its switches kept its Init from running.
        if (!p || p == s_stats.Get() || p == s_native.Get() || p == s_datastore.Get()) continue;
        p->_OnApplicationPause(pauseStatus);
    }
    if (auto* d = s_datastore.Get()) d->_OnApplicationPause(pauseStatus);
}
