#pragma once
// The engine: one scene with its clock, routines, tweens, input and services, and the frame that
// runs them in a fixed order:
//   1. input events (UI buttons first, then the play surface)
//   2. zero or more fixed steps of 0.02 s game time: fixed callbacks, then the physics step
//      (bodies move, then trigger enter/stay/exit), then the onFixedStep hook
//   3. per-frame callbacks
//   4. routines resumed
//   5. tweens and delayed calls advanced
//   6. late callbacks
//   7. render hook
//   8. end-of-frame routines
//   9. deferred destruction
// Exactly one Engine is current at a time; game code reaches it through Engine::Current().

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MemoryInfo.h"
#include "engine/NativeServices.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/WebRequest.h"

namespace eng {

// What the engine holds at one moment, for watching a long session for growth: scene objects
// (templates and objects waiting for the end of the frame included) and their components, tweens
// and delayed calls running, routines running.
struct LiveCounts {
    size_t objects = 0;
    size_t components = 0;
    size_t tweens = 0;
    size_t routines = 0;
};

class Engine {
  public:
    struct Config {
        std::filesystem::path dataFolder;  // empty: DefaultDataFolder()
        DeviceInfo device;
        int seed = 0;
    };

    Engine();
    explicit Engine(Config config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // Bumped for every new engine: process-wide game state keyed to it starts over.
    static uint64_t Generation();

    Scene& scene() { return scene_; }
    PhysicsWorld& physics() { return physics_; }
    Time& time() { return time_; }
    Routines& routines() { return routines_; }
    Tweens& tweens() { return tweens_; }
    Input& input() { return input_; }
    CanvasScaler& canvasScaler() { return scaler_; }
    SettingsStore& settings() { return *settings_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    const DeviceInfo& device() const { return config_.device; }
    // The screen changed size (a window resized): the device's screen and the canvas scaler follow.
    void SetScreenSize(int width, int height);
    // What the screen's edges hide (a notch, the home indicator), in screen pixels: the canvas
    // scaler keeps it, and every SafeAreaEdge layer in the scene moves clear of it.
    void SetSafeInsets(SafeInsets insets);

    Haptics& haptics() { return *haptics_; }
    Analytics& analytics() { return *analytics_; }
    void SetHaptics(std::unique_ptr<Haptics> h) { haptics_ = std::move(h); }
    void SetAnalytics(std::unique_ptr<Analytics> a) { analytics_ = std::move(a); }
    MemoryMonitor& memory() { return *memory_; }
    void SetMemory(std::unique_ptr<MemoryMonitor> m) { memory_ = std::move(m); }
    NativeBridge& bridge() { return *bridge_; }
    void SetBridge(std::unique_ptr<NativeBridge> b) { bridge_ = std::move(b); }
    UrlOpener& urls() { return *urls_; }
    void SetUrlOpener(std::unique_ptr<UrlOpener> u) { urls_ = std::move(u); }
    Clipboard& clipboard() { return *clipboard_; }
    void SetClipboard(std::unique_ptr<Clipboard> c) { clipboard_ = std::move(c); }
    ScreenCapture& screenCapture() { return *capture_; }
    void SetScreenCapture(std::unique_ptr<ScreenCapture> c) { capture_ = std::move(c); }
    TextEntry& textEntry() { return textEntry_; }
    // Polled once a frame, before input: answers come in on the main thread.
    WebClient& web() { return *web_; }
    void SetWebClient(std::unique_ptr<WebClient> w) { web_ = std::move(w); }
    // A message from the native side, delivered on the main thread at the start of the next frame
    // to the components of the live object of that name that take messages.
    void PostBridgeMessage(BridgeMessage message) { bridgeMessages_.push_back(std::move(message)); }

    // Runs the pending Start() callbacks now (the frame does this first too); call once after
    // building the scene so start-up happens at time 0.
    void RunStarts() { scene_.RunPendingStarts(); }
    LiveCounts Counts() const;
    // Runs one frame of `realDeltaSeconds` of real time.
    void Frame(double realDeltaSeconds);
    // The app went to the background (true) or came back (false). Going to the background waits
    // (at most kBackgroundWriterWait) for the settings store's pending commit.
    void ApplicationPause(bool paused);
    static constexpr std::chrono::milliseconds kBackgroundWriterWait{2000};

    std::function<void()> onFixedStep;  // at the end of each fixed step, after the physics step
    std::function<void()> onRender;
    // Button names from QueueButtonPress that matched no active button this frame.
    const std::vector<std::string>& missingButtons() const { return missingButtons_; }

  private:
    void PlaceSafeAreaLayers();
    Config config_;
    std::filesystem::path dataFolder_;
    Time time_;
    Scene scene_;
    PhysicsWorld physics_{scene_};  // declared after the scene, so it goes before it
    Routines routines_;
    Tweens tweens_;
    Input input_;
    CanvasScaler scaler_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<MemoryMonitor> memory_;
    std::unique_ptr<NativeBridge> bridge_;
    std::unique_ptr<UrlOpener> urls_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<ScreenCapture> capture_;
    std::deque<BridgeMessage> bridgeMessages_;
    // The native side may send the same bad message every frame: said once, then once a minute.
    LogThrottle bridgeWarnings_;
    TextEntry textEntry_;
    std::unique_ptr<WebClient> web_;
    void DeliverBridgeMessages();
    std::vector<std::string> missingButtons_;
    double fixedAccumulator_ = 0;
    Engine* previous_ = nullptr;
};

}  // namespace eng
