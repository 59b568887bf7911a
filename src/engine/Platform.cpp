/*
 * Moves each supplied service into the engine, or for sound into the audio backend, and skips null
 * entries so that what is already installed stays.
 */
#include "engine/Platform.h"

#include <utility>

#include "engine/Engine.h"

namespace eng {

// The unique_ptr members make PlatformServices move-only, so a caller gives up its services here.
void InstallPlatform(Engine& engine, PlatformServices services) {
    if (services.audio) SetAudioBackend(std::move(services.audio));
    if (services.web) engine.SetWebClient(std::move(services.web));
    if (services.haptics) engine.SetHaptics(std::move(services.haptics));
    if (services.analytics) engine.SetAnalytics(std::move(services.analytics));
    if (services.memory) engine.SetMemory(std::move(services.memory));
    if (services.bridge) engine.SetBridge(std::move(services.bridge));
    if (services.urls) engine.SetUrlOpener(std::move(services.urls));
    if (services.clipboard) engine.SetClipboard(std::move(services.clipboard));
    if (services.capture) engine.SetScreenCapture(std::move(services.capture));
}

}  // namespace eng
