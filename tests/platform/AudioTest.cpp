/*
 * Drives audio sources inside a running engine and judges them in two ways: by the state they
 * report and by the requests that reach the audio backend. A call on a source that changes
 * something becomes a request, the recording backend stores it, and the tests read it back through
 * the fixture. Frames move the playing position forward and end clips that have run out. The
 * backend is shared by all sources and can be swapped at run time, so tests clear the recording
 * before the step they measure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Audio.h"
#include "platform/Engine.h"

namespace eng {
namespace {

class AudioTest : public test::EngineTest {
  protected:
    AudioSource* MakeSource(const char* name = "Speaker") {
        return scene().CreateObject(name)->AddComponent<AudioSource>();
    }
    // Looks the recorder up on each call, because the installed backend can change during a test.
    // It needs a recording backend in place: the check reports a missing one, but the dereference
    // still follows.
    RecordingAudioBackend& log() {
        RecordingAudioBackend* r = AudioRecording();
        EXPECT_NE(r, nullptr);
        return *r;
    }
    // Keeps the order of arrival, so a comparison with an expected list checks sequence as well as
    // content.
    std::vector<AudioAction> Actions() {
        std::vector<AudioAction> out;
        for (const AudioRequest& r : log().requests) out.push_back(r.action);
        return out;
    }
};

// ---------------------------------------------------------------------------------------------
// Playback state and what the backend hears

TEST_F(AudioTest, ControlsChangeStateAndReportOnlyRealChanges) {
    using A = AudioAction;
    struct Step {
        const char* what;
        void (AudioSource::*call)();
        bool playing, paused;
        std::vector<A> reported;  // by this step alone
    };
    // The rows form one continuous run on a single source, each starting in the state the row
    // before left behind, so they cannot be reordered or removed one by one. Play has three
    // outcomes here: it starts a stopped source, resumes a paused one with UnPause, and restarts a
    // playing one with a new Play and no Stop in between.
    const Step steps[] = {
        {"pause while stopped", &AudioSource::Pause, false, false, {}},
        {"unpause while stopped", &AudioSource::UnPause, false, false, {}},
        {"stop while stopped", &AudioSource::Stop, false, false, {}},
        {"play", &AudioSource::Play, true, false, {A::Play}},
        {"unpause while playing", &AudioSource::UnPause, true, false, {}},
        {"pause", &AudioSource::Pause, false, true, {A::Pause}},
        {"pause again", &AudioSource::Pause, false, true, {}},
        {"play while paused resumes", &AudioSource::Play, true, false, {A::UnPause}},
        {"pause once more", &AudioSource::Pause, false, true, {A::Pause}},
        {"unpause", &AudioSource::UnPause, true, false, {A::UnPause}},
        {"play while playing restarts", &AudioSource::Play, true, false, {A::Play}},
        {"stop", &AudioSource::Stop, false, false, {A::Stop}},
        {"stop again", &AudioSource::Stop, false, false, {}},
    };
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("hum", 10));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Clearing here makes the recorded list hold this step's requests alone.
        log().Clear();
        (s->*step.call)();
        EXPECT_EQ(s->isPlaying(), step.playing);
        EXPECT_EQ(s->isPaused(), step.paused);
        EXPECT_EQ(Actions(), step.reported);
    }
}

TEST_F(AudioTest, RequestsCarryTheWholeStateOfTheSource) {
    AudioSource* s = MakeSource();
    AudioClipRef clip = MakeAudioClip("zap", 2);
    s->SetClip(clip);
    s->SetVolume(0.3f);
    s->SetPitch(1.25f);
    s->SetLoop(true);
    s->SetPanStereo(-0.5f);
    // Settings made while the source is silent are not sent one by one. They travel with the Play
    // request that follows.
    EXPECT_TRUE(log().requests.empty()) << "a silent source has nothing to tell the backend";

    s->Play();
    ASSERT_EQ(log().requests.size(), 1u);
    // This refers to an entry in the recording's own list, so it is read in full before the later
    // SetVolume adds another request.
    const AudioRequest& r = log().requests[0];
    EXPECT_EQ(r.action, AudioAction::Play);
    EXPECT_EQ(r.clip, clip);
    EXPECT_EQ(r.ClipName(), "zap");
    EXPECT_FLOAT_EQ(r.volume, 0.3f);
    EXPECT_FLOAT_EQ(r.pitch, 1.25f);
    EXPECT_TRUE(r.loop);
    EXPECT_FLOAT_EQ(r.panStereo, -0.5f);
    EXPECT_FLOAT_EQ(r.time, 0);
    EXPECT_EQ(r.source, s->SourceId());

    // A sounding source reports every change, so a real backend can follow it.
    s->SetVolume(0.9f);
    ASSERT_EQ(log().requests.size(), 2u);
    EXPECT_EQ(log().requests[1].action, AudioAction::Change);
    EXPECT_FLOAT_EQ(log().requests[1].volume, 0.9f);

    AudioSource* other = MakeSource("Other");
    EXPECT_NE(other->SourceId(), s->SourceId());
}

TEST_F(AudioTest, SettingsAreClampedToWhatASourceCanDo) {
    // One input goes to all three settings, which have different ranges: volume 0 to 1, pan -1 to
    // 1, pitch between its two constants. So -0.2 turns into volume 0 but stays -0.2 as pitch and
    // pan.
    struct Case {
        float in, volume, pitch, pan;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f},
        {1.5f, 1.0f, 1.5f, 1.0f},
        {-0.2f, 0.0f, -0.2f, -0.2f},
        {5.0f, 1.0f, AudioSource::kMaxPitch, 1.0f},
        {-7.0f, 0.0f, AudioSource::kMinPitch, -1.0f},
    };
    AudioSource* s = MakeSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        s->SetVolume(c.in);
        s->SetPitch(c.in);
        s->SetPanStereo(c.in);
        EXPECT_FLOAT_EQ(s->volume(), c.volume);
        EXPECT_FLOAT_EQ(s->pitch(), c.pitch);
        EXPECT_FLOAT_EQ(s->panStereo(), c.pan);
    }
}

TEST_F(AudioTest, PlayWithoutAClipDoesNothingAndANewClipStopsTheOldSound) {
    AudioSource* s = MakeSource();
    // With no clip there is nothing to sound, so Play neither changes the state nor sends a
    // request.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log().requests.empty());

    AudioClipRef first = MakeAudioClip("first", 5), second = MakeAudioClip("second", 5);
    s->SetClip(first);
    s->Play();
    log().Clear();
    s->SetClip(second);
    EXPECT_FALSE(s->isPlaying());
    ASSERT_EQ(log().requests.size(), 1u);
    // The Stop request names the old clip, so a backend can tell which sound has ended even though
    // the source is being given another one.
    EXPECT_EQ(log().requests[0].action, AudioAction::Stop);
    EXPECT_EQ(log().requests[0].ClipName(), "first");
}

// ---------------------------------------------------------------------------------------------
// Clips run out

TEST_F(AudioTest, NonLoopingSourceEndsWhenItsClipRunsOut) {
    // The frame count is length / pitch x 60, with a minimum of one. For example 0.5 s at pitch 2
    // lasts 0.25 s, or 15 frames, and 0.25 s at pitch 0.5 lasts 0.5 s, or 30 frames.
    struct Case {
        float length, pitch;
        int frames;  // frames of 1/60 s until the sound has ended
    };
    const Case cases[] = {
        {0.5f, 1.0f, 30}, {0.0f, 1.0f, 1},  // a zero-length clip sounds for one frame
        {0.5f, 2.0f, 15}, {0.25f, 0.5f, 30}, {1.0f / 60.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " pitch " << c.pitch);
        AudioSource* s = MakeSource();
        s->SetClip(MakeAudioClip("blip", c.length));
        s->SetPitch(c.pitch);
        s->Play();
        log().Clear();
        // Stops one frame short of the end, so the next single frame pins the exact moment. For
        // the one-frame cases this runs zero frames and checks the state straight after Play.
        Frames(c.frames - 1);
        EXPECT_TRUE(s->isPlaying()) << "ended early";
        EXPECT_EQ(log().Count(AudioAction::End), 0u);
        Frames(1);
        EXPECT_FALSE(s->isPlaying()) << "still playing";
        ASSERT_EQ(log().Count(AudioAction::End), 1u);
        EXPECT_FLOAT_EQ(s->time(), 0) << "an ended source is back at the start";
        Frames(5);
        EXPECT_EQ(log().Count(AudioAction::End), 1u) << "ends once";
        // Each case uses a source of its own, which is removed so that it takes no part in the
        // next one.
        scene().Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, LoopingSourceWrapsAroundAndNeverEnds) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("loop", 0.5f));
    s->SetLoop(true);
    s->Play();
    // 1.25 s on a 0.5 s clip is two full rounds plus 0.25 s, the position expected below. The
    // tolerance allows for rounding as frame times add up.
    RunSeconds(1.25);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3);
    EXPECT_EQ(log().Count(AudioAction::End), 0u);
}

TEST_F(AudioTest, ASoundStartedDuringAFrameIsHeardUntilTheNextOne) {
    // Started from the fixed step, before the frame's per-frame callbacks.
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("tick", 0));
    bool started = false;
    // A frame may pass without a fixed step, hence the loop below that runs until the callback has
    // fired. The flag keeps later fixed steps from starting the clip again. With a zero-length
    // clip, an end check later in the starting frame would silence the sound at once if it counted
    // that frame.
    engine().onFixedStep = [&] {
        if (!started) s->Play();
        started = true;
    };
    while (!started) Frames(1);
    EXPECT_TRUE(s->isPlaying());
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PauseHoldsThePositionAndTimeScaleDoesNotStretchSound) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("tune", 1.0f));
    s->Play();
    RunSeconds(0.25);
    s->Pause();
    // Two seconds is longer than the whole clip, so the sound would be over if the pause let its
    // position move.
    RunSeconds(2);
    EXPECT_TRUE(s->isPaused());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3);

    engine().time().timeScale = 0;  // a paused game still plays its sounds in real time
    s->UnPause();
    // The position goes from 0.25 to 0.95 of a 1 s clip, still sounding, and the next 0.05 s
    // brings it to the end. With time scale 0 applied to audio it would never get there.
    RunSeconds(0.7);
    EXPECT_TRUE(s->isPlaying());
    RunSeconds(0.05);
    EXPECT_FALSE(s->isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Lifetime and copies

TEST_F(AudioTest, DestroyingAPlayingSourceTellsTheBackend) {
    AudioSource* playing = MakeSource("Playing");
    playing->SetClip(MakeAudioClip("a", 5));
    playing->Play();
    AudioSource* silent = MakeSource("Silent");
    silent->SetClip(MakeAudioClip("b", 5));
    // The id is copied first because the source cannot be asked once it is destroyed. Clearing the
    // log afterwards drops the Play request, so the one entry left must come from the destruction.
    // The silent source adds none.
    const uint64_t id = playing->SourceId();
    log().Clear();
    scene().Destroy(playing->gameObject());
    scene().Destroy(silent->gameObject());
    Frames(1);
    ASSERT_EQ(log().requests.size(), 1u);
    EXPECT_EQ(log().requests[0].action, AudioAction::Stop);
    EXPECT_EQ(log().requests[0].source, id);
}

TEST_F(AudioTest, ACopyKeepsTheSettingsButNotThePlayback) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("hum", 5));
    s->SetVolume(0.4f);
    s->SetLoop(true);
    s->Play();
    // The original is playing when it is copied, so a copy that took over the playback state would
    // show. The id must differ too, or the backend could not tell the two sources apart.
    GameObject* copy = scene().Instantiate(s->gameObject());
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->clip(), s->clip());
    EXPECT_FLOAT_EQ(c->volume(), 0.4f);
    EXPECT_TRUE(c->loop());
    EXPECT_FALSE(c->isPlaying());
    EXPECT_NE(c->SourceId(), s->SourceId());
}

// ---------------------------------------------------------------------------------------------
// The backend

class CountingBackend : public AudioBackend {
  public:
    // The counter belongs to the caller and must outlive the backend, which keeps only the
    // pointer.
    explicit CountingBackend(int* count) : count_(count) {}
    void Submit(const AudioRequest&) override { ++*count_; }

  private:
    int* count_;
};

TEST_F(AudioTest, BackendIsReplaceableAndEveryNewEngineStartsWithAFreshRecording) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("a", 5));
    s->Play();
    EXPECT_EQ(log().requests.size(), 1u);

    int heard = 0;
    SetAudioBackend(std::make_unique<CountingBackend>(&heard));
    // No recording exists while another backend is installed, so the fixture's log() cannot be
    // used from here until the recorder is back.
    EXPECT_EQ(AudioRecording(), nullptr);
    // The source was created and started under the old backend, yet its Stop reaches the new one,
    // so the backend is looked up when a request is sent.
    s->Stop();
    EXPECT_EQ(heard, 1);

    // Passing null installs a new, empty recorder. It does not leave the engine without a backend.
    SetAudioBackend(nullptr);
    ASSERT_NE(AudioRecording(), nullptr);
    EXPECT_TRUE(AudioRecording()->requests.empty());

    // Installs a foreign backend again so that the new engine has something to replace. Otherwise
    // the recorder from the previous step would satisfy the check.
    SetAudioBackend(std::make_unique<CountingBackend>(&heard));
    {
        // Declared before the engine, so the folder is removed only after the engine that uses it
        // is gone.
        test::TempFolder folder;
        Engine::Config config;
        config.dataFolder = folder.path();
        Engine next(config);
        ASSERT_NE(AudioRecording(), nullptr) << "a new engine must not inherit the old backend";
        EXPECT_TRUE(AudioRecording()->requests.empty());
    }
}

}  // namespace
}  // namespace eng
