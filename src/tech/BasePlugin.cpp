/*
 * Forwards the log switch to one flag that plug-ins share.
 */
#include "tech/BasePlugin.h"

#include "tech/ZulKey.h"

bool BasePlugin::LogEnabled() const { return ZulKey::EnableTechLogs; }
void BasePlugin::SetLogEnabled(bool on) { ZulKey::EnableTechLogs = on; }
