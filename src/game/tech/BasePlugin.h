#pragma once
// Base of every service plug-in the host creates.

#include <string>
#include <string_view>

#include "engine/Object.h"
#include "shell/BaseGameScript.h"

class BackdoorHandler;

class BasePlugin : public BaseGameScript {
  public:
    bool IsCorePlugin = false;

    // One global switch for the whole framework's logging.
    bool LogEnabled() const;
    void SetLogEnabled(bool on);

    void Init() override = 0;
    virtual void _OnApplicationPause(bool /*pauseStatus*/) {}
    virtual void _RegisterBackdoor() {}

  protected:
    // The game's debug menu, when the game and its registry are there.
    static BackdoorHandler* Backdoor();
    // Reports a debug action to the menu's status log.
    static void ReportStatus(std::string_view message);
    // Flips the framework's log switch and reports it as "<name> Log Enabled = True/False".
    void ToggleLogEnabled(std::string_view name);
};
