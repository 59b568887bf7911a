#pragma once
// Base of every service plug-in the host creates.

#include "platform/Object.h"
#include "shell/BaseGameScript.h"

class BasePlugin : public BaseGameScript {
public:
    bool IsCorePlugin = false;

    // One global switch for the whole framework's logging.
    bool LogEnabled() const;
    void SetLogEnabled(bool on);

    void Init() override = 0;
    virtual void _OnApplicationPause(bool /*pauseStatus*/) {}
    virtual void _RegisterBackdoor() {}
};
