/*
 * Puts the plug-ins on one shared log switch and sends their debug reports to the menu. The menu
 * is looked up again on each call, so reports made while there is none are dropped.
 */
#include "tech/BasePlugin.h"

#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/BackdoorHandler.h"
#include "tech/ZulKey.h"

bool BasePlugin::LogEnabled() const {
    return ZulKey::EnableTechLogs;
}
void BasePlugin::SetLogEnabled(bool on) {
    ZulKey::EnableTechLogs = on;
}

BackdoorHandler* BasePlugin::Backdoor() {
    GameSaver* saver = Registry::Saver();
    return saver ? saver->GetBackdoorHandler() : nullptr;
}

void BasePlugin::ReportStatus(std::string_view message) {
    if (BackdoorHandler* menu = Backdoor()) menu->DoLogStatus(message);
}

void BasePlugin::ToggleLogEnabled(std::string_view name) {
    // Flipped before the text is built, so switching from on to off reports False.
    SetLogEnabled(!LogEnabled());
    ReportStatus(std::string(name) + " Log Enabled = " + (LogEnabled() ? "True" : "False"));
}
