/*
 * Answers capability questions about a device by looking its model identifier up in fixed lists.
 * The list of slow models is written out, and the low-memory list is derived from it by leaving
 * out kSlowModelsWith2GRam, so a model short of memory also counts as slow. The questions without
 * an argument pass DeviceName() on to their "For" counterparts. The lists and the device name are
 * function-local statics, built on first use and then handed out by reference.
 */
#include "tech/PlatformHandler.h"

#include <algorithm>

#include "engine/Engine.h"

namespace {

// Models older than the A10 processor that still have 2 GB of memory or more: slow, yet not short
// of memory.
const char* const kSlowModelsWith2GRam[] = {"iPhone8,1", "iPhone8,2", "iPhone8,4", "iPad5,3",
                                            "iPad5,4",   "iPad6,3",   "iPad6,4",   "iPad6,7",
                                            "iPad6,8",   "iPad6,11",  "iPad6,12"};

// Exact, case-sensitive comparison: "iPhone8" does not match "iPhone8,1". An empty or unlisted
// name gives false, so a model missing from the lists counts as fast and with enough memory.
bool Contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

const std::string& PlatformHandler::DeviceName() {
    static const std::string name = IsAndroid() ? "Android" : "Unknown Device";
    return name;
}

const std::vector<std::string>& PlatformHandler::ModelsBeforeA10() {
    static const std::vector<std::string> models = {
        "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone4,1",
        "iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2", "iPhone7,1",
        "iPhone7,2", "iPhone8,1", "iPhone8,2", "iPhone8,4", "iPod1,1",   "iPod2,1",   "iPod3,1",
        "iPod4,1",   "iPod5,1",   "iPod7,1",   "iPad1,1",   "iPad2,1",   "iPad2,2",   "iPad2,3",
        "iPad2,4",   "iPad2,5",   "iPad2,6",   "iPad2,7",   "iPad3,1",   "iPad3,2",   "iPad3,3",
        "iPad3,4",   "iPad3,5",   "iPad3,6",   "iPad4,1",   "iPad4,2",   "iPad4,3",   "iPad4,4",
        "iPad4,5",   "iPad4,6",   "iPad4,7",   "iPad4,8",   "iPad4,9",   "iPad5,3",   "iPad5,4",
        "iPad6,3",   "iPad6,4",   "iPad6,7",   "iPad6,8",   "iPad6,11",  "iPad6,12"};
    return models;
}

const std::vector<std::string>& PlatformHandler::ModelsWithLessThan2GRam() {
    // Runs once, on the first call, and keeps the source order: 55 slow models less the 11
    // exceptions leave 44. An exception spelled differently from its entry in ModelsBeforeA10()
    // would remove nothing.
    static const std::vector<std::string> models = [] {
        std::vector<std::string> out;
        for (const std::string& m : ModelsBeforeA10())
            if (std::find(std::begin(kSlowModelsWith2GRam), std::end(kSlowModelsWith2GRam), m) ==
                std::end(kSlowModelsWith2GRam))
                out.push_back(m);
        return out;
    }();
    return models;
}

bool PlatformHandler::IsProcessorLessThanA10For(std::string_view deviceName) {
    return Contains(ModelsBeforeA10(), deviceName);
}

bool PlatformHandler::IsRAMLessThan2GFor(std::string_view deviceName) {
    return Contains(ModelsWithLessThan2GRam(), deviceName);
}

bool PlatformHandler::IsProcessorLessThanA10() {
    return IsProcessorLessThanA10For(DeviceName());
}
bool PlatformHandler::IsRAMLessThan2G() {
    return IsRAMLessThan2GFor(DeviceName());
}

std::string PlatformHandler::LanguageName() {
    if (!eng::Engine::HasCurrent()) return "English";
    const std::string& language = eng::Engine::Current().device().systemLanguage;
    return language.empty() ? "Unknown" : language;
}
