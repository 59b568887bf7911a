#pragma once
// Everything a platform provides, in one list: what a new backend (a phone, a console, another
// browser engine) implements to run the game. The engine runs every line of game code without any
// of it: each service has a stand-in that records what it was asked (the headless backend), so a
// port can start with a picture and add the rest one service at a time.
//
// Services, handed to the engine in one PlatformServices by InstallPlatform:
//
//   service          interface (header)              desktop (SDL2)       web (emscripten)      headless
//   stand-in sound            AudioBackend (Audio.h)          OpenAL               OpenAL on Web Audio
//   RecordingAudioBackend web requests     WebClient (WebRequest.h)        curl                 -
//   FakeWebClient haptics          Haptics (Services.h)            -                    navigator.vibrate
//   RecordingHaptics analytics        Analytics (Services.h)          the front end's FileAnalytics, on every
//   platform memory figures   MemoryMonitor (MemoryInfo.h)    -                    - SystemMemoryMonitor
//   native bridge    NativeBridge (NativeServices.h) -                    -                     DialogBridge
//   links            UrlOpener (NativeServices.h)    system browser       - RecordingUrlOpener clipboard
//   Clipboard (NativeServices.h)    SDL clipboard        -                     RecordingClipboard screen
//   capture   ScreenCapture (NativeServices.h) the window's frames  -                    NoScreenCapture
//
// What the front end does each run (frontend/Runner.h's FrontEnd: Device, Attach, Frame):
//
//   the device       DeviceInfo (Services.h): model, language, screen pixels, a stable id
//   the data folder  Engine::Config::dataFolder, a real folder (the web keeps it in
//                    localStorage: backends/web BrowserStorage)
//   the picture      Renderer (Renderer.h), drawn from Engine::onRender; the GLES 3 renderer
//                    serves the desktop, the headless runner's screenshots and WebGL2
//   the screen       Engine::SetScreenSize, Engine::SetSafeInsets as the window or page changes
//   input            Input's queue (Input.h): pointer down, move, up, cancel, keys, buttons
//   the frame        Engine::Frame(real seconds) once per picture; the browser calls us, a
//                    front end never blocks it
//   background       Engine::ApplicationPause when the app is hidden or shown
//
// Only a backend touches SDL, GL, OpenAL, curl or emscripten.

#include <memory>

#include "engine/Audio.h"
#include "engine/MemoryInfo.h"
#include "engine/NativeServices.h"
#include "engine/Services.h"
#include "engine/WebRequest.h"

namespace eng {

class Engine;

// A platform's services. One left empty keeps what the engine has (the headless stand-in).
struct PlatformServices {
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<WebClient> web;
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<MemoryMonitor> memory;
    std::unique_ptr<NativeBridge> bridge;
    std::unique_ptr<UrlOpener> urls;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<ScreenCapture> capture;
};

// Hands each service given to the engine (sound to the process's audio, which outlives no
// window: a front end that closes its device calls SetAudioBackend(nullptr) as it detaches).
void InstallPlatform(Engine& engine, PlatformServices services);

}  // namespace eng
