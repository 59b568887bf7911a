#pragma once
// The framework's part of the state dump: the statistics overlay and the native helpers (open
// dialogs, the store flag, what was asked of the device). Never a credential.

#include <nlohmann/json.hpp>

class StatsHandler;
class NativeHelperHandler;

namespace scene {

nlohmann::ordered_json StatsOverlayDump(const StatsHandler& stats);
nlohmann::ordered_json NativeHelperDump(const NativeHelperHandler& helper);

}  // namespace scene
