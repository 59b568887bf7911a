#pragma once
// Native platform helpers (alerts, survey, store page, sharing, keyboard, device id). So far only
// the plug-in's place in the host and its debug page; the bridge-backed helpers come later.

#include "tech/BasePlugin.h"

class NativeHelperHandler : public BasePlugin {
    ENGINE_COMPONENT(NativeHelperHandler)
public:
    void Init() override {}  // nothing to set up; plug-ins write no start-up line
    void _ToggleLogEnabled();
    void _RegisterBackdoor() override;
};
