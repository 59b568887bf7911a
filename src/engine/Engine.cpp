#include "engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/DialogBridge.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;
uint64_t g_generation = 0;
}  // namespace

Engine::Engine() : Engine(Config{}) {}

Engine::Engine(Config config)
    : config_(std::move(config)),
      dataFolder_(config_.dataFolder.empty() ? DefaultDataFolder() : config_.dataFolder),
      routines_(time_),
      tweens_(10000) {
    previous_ = g_engine;
    g_engine = this;
    ++g_generation;
    Random::InitState(config_.seed);
    scaler_.screenW = static_cast<float>(config_.device.screenWidth);
    scaler_.screenH = static_cast<float>(config_.device.screenHeight);
    settings_ = std::make_unique<SettingsStore>(dataFolder_);
    haptics_ = std::make_unique<RecordingHaptics>();
    analytics_ = std::make_unique<RecordingAnalytics>();
    memory_ = std::make_unique<SystemMemoryMonitor>();
    bridge_ = std::make_unique<DialogBridge>();
    urls_ = std::make_unique<RecordingUrlOpener>();
    clipboard_ = std::make_unique<RecordingClipboard>();
    capture_ = std::make_unique<NoScreenCapture>();
    web_ = std::make_unique<FakeWebClient>(true);
}

Engine::~Engine() {
    if (g_engine == this) g_engine = previous_;
}

Engine& Engine::Current() {
    assert(g_engine && "no engine is running");
    return *g_engine;
}

bool Engine::HasCurrent() {
    return g_engine != nullptr;
}
uint64_t Engine::Generation() {
    return g_generation;
}

LiveCounts Engine::Counts() const {
    return {scene_.ObjectCount(), scene_.ComponentCount(), tweens_.ActiveCount(), routines_.Count()};
}

void Engine::Frame(double realDeltaSeconds) {
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    time_.frameCount += 1;
    time_.unscaledDeltaTime = realDeltaSeconds;
    time_.unscaledTime += realDeltaSeconds;
    time_.deltaTime = std::min(realDeltaSeconds, Time::kMaximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;

    // A commit the store's writer finished (or failed) since the last frame is heard of here.
    settings_->CollectWrites();
    scene_.RunPendingStarts();
    DeliverBridgeMessages();
    web_->Poll();
    missingButtons_ = input_.Process(scene_, scaler_);

    fixedAccumulator_ += time_.deltaTime;
    // The tolerance keeps 50 steps a second at 60 frames a second from drifting by one.
    while (fixedAccumulator_ + 1e-9 >= Time::kFixedDeltaTime) {
        fixedAccumulator_ -= Time::kFixedDeltaTime;
        time_.fixedTime += Time::kFixedDeltaTime;
        time_.inFixedStep = true;
        scene_.RunFixedUpdate();
        physics_.Step(static_cast<float>(Time::kFixedDeltaTime));
        if (onFixedStep) onFixedStep();
        time_.inFixedStep = false;
    }

    scene_.RunUpdate();
    routines_.ResumeUpdatePhase();
    tweens_.Advance(static_cast<float>(time_.deltaTime), static_cast<float>(time_.unscaledDeltaTime));
    scene_.RunLateUpdate();
    if (onRender) onRender();
    routines_.ResumeEndOfFramePhase();
    scene_.FlushDestroyed();
}

void Engine::SetScreenSize(int width, int height) {
    config_.device.screenWidth = width;
    config_.device.screenHeight = height;
    scaler_.screenW = static_cast<float>(width);
    scaler_.screenH = static_cast<float>(height);
    PlaceSafeAreaLayers();
}

void Engine::SetSafeInsets(SafeInsets insets) {
    scaler_.safe = insets;
    PlaceSafeAreaLayers();
}

void Engine::PlaceSafeAreaLayers() {
    for (SafeAreaEdge* layer : scene_.FindObjectsOfType<SafeAreaEdge>(true)) layer->Place(scaler_);
}

void Engine::DeliverBridgeMessages() {
    // Nearly every frame has none, and an empty deque still allocates its map.
    if (bridgeMessages_.empty()) return;
    // Only what was posted before this frame: a receiver that posts again is answered next frame.
    std::deque<BridgeMessage> batch;
    batch.swap(bridgeMessages_);
    for (const BridgeMessage& m : batch) {
        GameObject* target = scene_.Find(m.objectName);
        std::vector<BridgeReceiver*> receivers;
        if (target) receivers = target->GetComponents<BridgeReceiver>();
        // Destruction waits for the frame's end, so the receivers found stay valid meanwhile.
        if (receivers.empty())
            bridgeWarnings_.Write(
                LogType::Warning, "no receiver",
                "bridge: no active object \"" + Excerpt(m.objectName) + "\" takes messages");
        for (BridgeReceiver* r : receivers) r->OnBridgeMessage(m.method, m.argument);
    }
}

void Engine::ApplicationPause(bool paused) {
    scene_.BroadcastApplicationPause(paused);
    // The system may end a paused app without another word: what the game committed on the way
    // out has to be on disk before the pause is over.
    if (paused) settings_->WaitForWriter(kBackgroundWriterWait);
}

}  // namespace eng
