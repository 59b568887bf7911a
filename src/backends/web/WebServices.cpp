/*
 * Routes each haptic request into the inherited recorder and then to the browser's vibration call,
 * and bundles that haptics object with the OpenAL sound backend for the engine.
 */
#include "web/WebServices.h"

#include <emscripten.h>

#include <memory>

#include "openal/OpenAlBackend.h"

namespace web {

namespace {

// clang-format off
EM_JS(void, JsVibrate, (int ms), {
    // Before the first touch the browser refuses (and complains); nothing is lost by waiting.
    if (typeof navigator === "undefined" || !navigator.vibrate) return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

}  // namespace

void VibratingHaptics::Play(eng::HapticType type) {
    // Recorded first and unconditionally, so the record also holds haptics the browser skips, such
    // as those before the first touch.
    eng::RecordingHaptics::Play(type);
    // A new vibrate call replaces one still running: Selection (10 ms) sent 20 ms into Failure (70
    // ms) ends the buzz at about 30 ms.
    JsVibrate(Milliseconds(type));
}

int VibratingHaptics::Milliseconds(eng::HapticType type) {
    switch (type) {
        case eng::HapticType::Selection:
            return 10;
        case eng::HapticType::LightImpact:
            return 15;
        case eng::HapticType::MediumImpact:
            return 25;
        case eng::HapticType::HeavyImpact:
            return 40;
        case eng::HapticType::Success:
            return 30;
        case eng::HapticType::Warning:
            return 50;
        case eng::HapticType::Failure:
            return 70;
    }
    // Reached only by a value no case names; without a default label, compilers can warn when a
    // new kind is missing above.
    return 20;
}

eng::PlatformServices WebPlatform() {
    eng::PlatformServices services;
    services.audio = eng::CreateOpenAlBackend();
    services.haptics = std::make_unique<VibratingHaptics>();
    return services;
}

}  // namespace web
