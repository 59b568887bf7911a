#pragma once
// The plug-in host: creates the framework's service plug-ins on child objects, initialises the
// core ones in order, forwards pause and resume to them and asks them for debug pages.

#include <string>
#include <vector>

#include "shell/Singleton.h"
#include "tech/BasePlugin.h"
#include "tech/TechPlugins.h"

class DatastoreHandler;
class StatsHandler;
class NativeHelperHandler;
class GeoipHandler;

class TechHandler : public Singleton<TechHandler> {
    ENGINE_COMPONENT(TechHandler)
  public:
    static constexpr const char* EngineVersion = TechPlugins::kEngineVersion;
    static std::string EngineVersionString() { return TechPlugins::EngineVersionString(); }
    static const std::vector<std::string>& EngineTestedVersions();
    static void DoCheckEngineVersion() {}  // informational only; takes no action

    // Filled by Init, empty before it.
    static ::DatastoreHandler* DatastoreHandler();
    static ::StatsHandler* StatsHandler();
    static ::NativeHelperHandler* NativeHelperHandler();
    static ::GeoipHandler* GeoipHandler();

    void Init() override;
    void DoRegisterBackdoor();
    // The engine's pause callback on the host's object.
    void OnApplicationPause(bool pauseStatus) override;

    const std::vector<eng::Handle<BasePlugin>>& Plugins() const { return Plugins_; }

  private:
    template <class T>
    T* DoAddPlugin(bool isCorePlugin = false);
    void DoInitPlugin(BasePlugin* plugin);

    std::vector<eng::Handle<BasePlugin>> Plugins_;
};
