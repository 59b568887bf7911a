#pragma once
// Which platform the build runs on, the device's model name, two capability questions and the
// system language. Every build of ours (desktop, web, headless) runs the Android configuration.

#include <string>
#include <string_view>
#include <vector>

struct PlatformHandler {
    // "Android" on this build ("Unknown Device" is what a platform without a name of its own reports).
    static const std::string& DeviceName();
    static constexpr bool IsAndroid() { return true; }
    static constexpr bool IsIOS() { return false; }
    // True only inside the engine's editor; we have none.
    static constexpr bool IsEditor() { return false; }

    // For DeviceName(): always false on this build, whose device name is "Android".
    static bool IsProcessorLessThanA10();
    static bool IsRAMLessThan2G();
    // The same questions for any hardware model identifier such as "iPhone8,1".
    static bool IsProcessorLessThanA10For(std::string_view deviceName);
    static bool IsRAMLessThan2GFor(std::string_view deviceName);
    // The model identifiers behind the questions, in their listed order (55 and 44 entries).
    static const std::vector<std::string>& ModelsBeforeA10();
    static const std::vector<std::string>& ModelsWithLessThan2GRam();

    // The system language's name as the engine spells it ("English"); "English" when no engine
    // runs, "Unknown" when the device reports none.
    static std::string LanguageName();
};
