#pragma once
// The desktop's answers to the engine's device services: the system clipboard and browser
// through SDL, and this app's identifier for the machine.

#include <string>

#include "engine/NativeServices.h"
#include "engine/Platform.h"

namespace desktop {

class SdlClipboard : public eng::RecordingClipboard {
  public:
    void SetText(const std::string& text) override;
    std::string GetText() override;
};

// Opens web pages in the system browser. A store link ("market://details?id=…") opens the store's
// web page; any other scheme than https is recorded but not opened.
class SdlUrlOpener : public eng::RecordingUrlOpener {
  public:
    void Open(const std::string& url) override;
    // What the desktop opens for `url`, or "" for nothing.
    static std::string BrowserUrl(const std::string& url);
};

// The app's identifier for this machine, from /etc/machine-id (or the D-Bus copy of it); the
// fixed headless id when neither can be read.
std::string DesktopDeviceId();

// The desktop's services (see engine/Platform.h): sound through OpenAL, web requests through
// curl, the system clipboard and browser. The window's screen capture is its own.
eng::PlatformServices DesktopPlatform();

}  // namespace desktop
