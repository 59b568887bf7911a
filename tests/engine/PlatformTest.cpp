// A platform hands its services over in one list; what it leaves out stays the recording stand-in.

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/WebRequest.h"

namespace {

// A type of its own, so the test can tell the installed backend from the one used by default.
class CountingAudio : public eng::AudioBackend {
  public:
    void Submit(const eng::AudioRequest&) override { ++submitted; }
    int submitted = 0;
};

TEST(PlatformTest, ServicesGivenAreInstalledAndTheRestKeepTheirStandIns) {
    test::TempFolder folder;
    eng::Engine engine(test::ConfigFor(folder));
    // Addresses are noted before installing, to show later that these services were not replaced.
    eng::Clipboard* clipboardBefore = &engine.clipboard();
    eng::UrlOpener* urlsBefore = &engine.urls();

    eng::PlatformServices services;
    auto haptics = std::make_unique<eng::RecordingHaptics>();
    auto web = std::make_unique<eng::FakeWebClient>(false);
    auto audio = std::make_unique<CountingAudio>();
    // Raw pointers are taken before the moves empty the unique_ptrs; the objects themselves stay
    // where they are.
    eng::Haptics* hapticsGiven = haptics.get();
    eng::WebClient* webGiven = web.get();
    CountingAudio* audioGiven = audio.get();
    services.haptics = std::move(haptics);
    services.web = std::move(web);
    services.audio = std::move(audio);
    eng::InstallPlatform(engine, std::move(services));

    EXPECT_EQ(&engine.haptics(), hapticsGiven);
    EXPECT_EQ(&engine.web(), webGiven);
    EXPECT_EQ(&engine.clipboard(), clipboardBefore) << "a service left out keeps the engine's own";
    EXPECT_EQ(&engine.urls(), urlsBefore);
    EXPECT_EQ(&eng::Audio(), audioGiven);
    // Null because the current backend is no longer the recording one.
    EXPECT_EQ(eng::AudioRecording(), nullptr);
    // The backend is reached through free functions, not the engine, so it is reset before later
    // tests run.
    eng::SetAudioBackend(nullptr);
}

}  // namespace
