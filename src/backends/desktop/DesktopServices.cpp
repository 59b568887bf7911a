/*
 * Builds the engine's platform services for a desktop: sound, web requests, clipboard and browser.
 * The clipboard and the URL opener first let their recording base class note the call, then pass
 * it on to SDL, and an SDL failure is only logged, so callers never see it. The machine's
 * identifier is worked out apart from that bundle.
 */
#include "desktop/DesktopServices.h"

#include <SDL.h>

#include <fstream>

#include "desktop/CurlWebClient.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/Sha256.h"
#include "openal/OpenAlBackend.h"

namespace desktop {

void SdlClipboard::SetText(const std::string& text) {
    RecordingClipboard::SetText(text);
    if (SDL_SetClipboardText(text.c_str()) != 0)
        eng::Log::Warning(std::string("clipboard: ") + SDL_GetError());
}

std::string SdlClipboard::GetText() {
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    // SDL hands over a buffer that the caller must free, which is why the text is copied into
    // `out` first.
    SDL_free(t);
    return out;
}

std::string SdlUrlOpener::BrowserUrl(const std::string& url) {
    const std::string market = "market://details?id=";
    // `rfind` with position 0 can match only at the very start, so this is a prefix test; the 20
    // characters of the prefix are cut off and what follows, id and any further parameters, is
    // kept.
    if (url.rfind(market, 0) == 0)
        return "https://play.google.com/store/apps/details?id=" + url.substr(market.size());
    if (url.rfind("https://", 0) == 0) return url;
    return {};
}

void SdlUrlOpener::Open(const std::string& url) {
    RecordingUrlOpener::Open(url);
    const std::string page = BrowserUrl(url);
    if (page.empty()) {
        eng::Log::Warning("open URL: only web pages open on the desktop");
        return;
    }
    if (SDL_OpenURL(page.c_str()) != 0) eng::Log::Warning(std::string("open URL: ") + SDL_GetError());
}

std::string DesktopDeviceId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        // Reads the first word of the file; a missing or empty file, or a word under 16
        // characters, moves on to the next path.
        if (in >> id && id.size() >= 16) return eng::AppSpecificDeviceId(id, "voltaro device id");
    }
    return eng::DeviceInfo{}.deviceId;
}

eng::PlatformServices DesktopPlatform() {
    eng::PlatformServices services;
    // Sound through the machine's device; with none the backend runs silent and says so once.
    services.audio = eng::CreateOpenAlBackend();
    services.web = std::make_unique<CurlWebClient>();
    services.clipboard = std::make_unique<SdlClipboard>();
    services.urls = std::make_unique<SdlUrlOpener>();
    return services;
}

}  // namespace desktop
