#pragma once
// The browser's services (see engine/Platform.h): sound through OpenAL on Web Audio, and haptics
// played on the phone through the Vibration API where the browser has one.

#include "engine/Platform.h"
#include "engine/Services.h"

namespace web {

// Haptics as recorded for the dump, played on the phone too (a browser without vibration ignores
// the call).
class VibratingHaptics : public eng::RecordingHaptics {
  public:
    void Play(eng::HapticType type) override;
    // How long the phone buzzes for each kind.
    static int Milliseconds(eng::HapticType type);
};

eng::PlatformServices WebPlatform();

}  // namespace web
