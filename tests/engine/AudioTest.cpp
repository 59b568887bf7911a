/*
 * Drives audio sources on a test scene and checks their state against the requests a recording
 * backend collects, so no sound device is involved. Most cases have the same shape: make a source,
 * give it a clip, clear the recording, act or run frames, then compare both sides. Frames advance
 * playback, so a case that runs none sees only what the calls themselves do. The last part works
 * without an engine: it has clips rendered on demand from several threads and from a background
 * preparer, with a helper that can hold a render halfway to fix the order of events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Engine.h"

namespace eng {
namespace {

// Fixture for the cases that need a scene. Sources live on objects of the fixture's scene, while
// the recording is reached through a global function, so whatever replaces the backend changes
// what log() finds.
class AudioTest : public test::EngineTest {
  protected:
    // Gives every source a game object of its own, so a case can destroy or copy one without
    // touching another.
    AudioSource* MakeSource(const char* name = "Speaker") {
        return scene().CreateObject(name)->AddComponent<AudioSource>();
    }
    // Looks the recorder up on each call instead of keeping it, because SetAudioBackend can
    // replace it. Usable only while the recording backend is installed; the backend test asks
    // AudioRecording() directly once it has swapped it.
    RecordingAudioBackend& log() {
        RecordingAudioBackend* r = AudioRecording();
        EXPECT_NE(r, nullptr);
        return *r;
    }
    // Reduces the recording to its actions, in the order they were submitted since the last Clear,
    // so a whole sequence compares in one check.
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
    // One call through a member pointer and the state expected right after it.
    struct Step {
        const char* what;
        void (AudioSource::*call)();
        bool playing, paused;
        std::vector<A> reported;  // by this step alone
    };
    // The rows form one continuous story on a single source: each starts in the state the row
    // before left, so their order matters. Play, for instance, reports UnPause after a pause but
    // Play when the source is already sounding.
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
        // Drops what earlier steps reported, so the comparison below sees this step alone and an
        // empty list proves silence.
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
    EXPECT_TRUE(log().requests.empty()) << "a silent source has nothing to tell the backend";

    s->Play();
    ASSERT_EQ(log().requests.size(), 1u);
    // This reference is used only until the next request is made, since adding to the list may
    // move its elements; the later checks index the list afresh.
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
    // The recording was not cleared, so the play request is still entry 0 and the change is entry
    // 1.
    ASSERT_EQ(log().requests.size(), 2u);
    EXPECT_EQ(log().requests[1].action, AudioAction::Change);
    EXPECT_FLOAT_EQ(log().requests[1].volume, 0.9f);

    AudioSource* other = MakeSource("Other");
    EXPECT_NE(other->SourceId(), s->SourceId());
}

// One input goes to all three settings to show their different ranges: volume 0 to 1, pan -1 to 1,
// pitch between its two constants. So -0.2 becomes volume 0 but stays -0.2 as pitch and pan,
// because a negative pitch is allowed.
TEST_F(AudioTest, SettingsAreClampedToWhatASourceCanDo) {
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
    EXPECT_EQ(log().requests[0].action, AudioAction::Stop);
    // The stop must name the clip that was sounding, so it has to be reported before the new clip
    // takes its place.
    EXPECT_EQ(log().requests[0].ClipName(), "first");
}

// ---------------------------------------------------------------------------------------------
// Clips run out

TEST_F(AudioTest, NonLoopingSourceEndsWhenItsClipRunsOut) {
    // The expected count is length / pitch * 60: 0.5 s at pitch 2 lasts 15 frames, and 0.25 s at
    // pitch 0.5 lasts 30. One frame is the least, even for length 0.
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
        // Stops one frame short to catch an early end. For the one-frame cases this runs no frame
        // at all and checks the state straight after Play.
        Frames(c.frames - 1);
        EXPECT_TRUE(s->isPlaying()) << "ended early";
        EXPECT_EQ(log().Count(AudioAction::End), 0u);
        Frames(1);
        EXPECT_FALSE(s->isPlaying()) << "still playing";
        ASSERT_EQ(log().Count(AudioAction::End), 1u);
        EXPECT_FLOAT_EQ(s->time(), 0) << "an ended source is back at the start";
        Frames(5);
        EXPECT_EQ(log().Count(AudioAction::End), 1u) << "ends once";
        // Removes this case's source before the next one is made; the frame after it lets the
        // destruction take effect.
        scene().Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, LoopingSourceWrapsAroundAndNeverEnds) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("loop", 0.5f));
    s->SetLoop(true);
    s->Play();
    // 1.25 s over a 0.5 s clip is two full turns and 0.25 s into the third, which is the position
    // expected below.
    RunSeconds(1.25);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3);
    EXPECT_EQ(log().Count(AudioAction::End), 0u);
}

TEST_F(AudioTest, ASoundStartedDuringAFrameIsHeardUntilTheNextOne) {
    // Started from the fixed step, before the frame's per-frame callbacks.
    AudioSource* s = MakeSource();
    // With length 0 the sound would be over at the first advance, so still playing after its
    // starting frame shows that this frame was not counted against it.
    s->SetClip(MakeAudioClip("tick", 0));
    bool started = false;
    engine().onFixedStep = [&] {
        // The flag limits the start to the first fixed step; a later step would restart the clip
        // and hide its end. The loop below runs frames until that step has come, as a frame need
        // not contain one.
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
    // Longer than the whole clip, so a pause that let time through would have ended the sound.
    RunSeconds(2);
    EXPECT_TRUE(s->isPaused());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3);

    engine().time().timeScale = 0;  // a paused game still plays its sounds in real time
    s->UnPause();
    // Resumes at 0.25 s: 0.7 s more reaches 0.95 s, still inside the 1 s clip, and the next 0.05 s
    // reaches its end. With a time scale of 0, scaled time would not have moved at all.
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
    // Read beforehand, because the source no longer exists once the frame has carried out the
    // destruction.
    const uint64_t id = playing->SourceId();
    log().Clear();
    scene().Destroy(playing->gameObject());
    scene().Destroy(silent->gameObject());
    Frames(1);
    // Exactly one request for two destroyed sources: the silent one has nothing to stop.
    ASSERT_EQ(log().requests.size(), 1u);
    EXPECT_EQ(log().requests[0].action, AudioAction::Stop);
    EXPECT_EQ(log().requests[0].source, id);
}

// The copy is taken while the original sounds, so a copied playback state would show. It shares
// the same clip object but has its own id, which keeps the requests of the two apart.
TEST_F(AudioTest, ACopyKeepsTheSettingsButNotThePlayback) {
    AudioSource* s = MakeSource();
    s->SetClip(MakeAudioClip("hum", 5));
    s->SetVolume(0.4f);
    s->SetLoop(true);
    s->Play();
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
    // The count lives with the test because the backend is handed over by unique_ptr and may be
    // destroyed on replacement; the integer must outlive it.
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
    EXPECT_EQ(AudioRecording(), nullptr);
    // The source started under the old backend, yet its stop goes to the one installed now.
    s->Stop();
    EXPECT_EQ(heard, 1);

    // Null brings back a recording backend, and a new one: the Play recorded at the start of the
    // test is not in it.
    SetAudioBackend(nullptr);
    ASSERT_NE(AudioRecording(), nullptr);
    EXPECT_TRUE(AudioRecording()->requests.empty());

    // Installed again so that the new engine below has a foreign backend to displace.
    SetAudioBackend(std::make_unique<CountingBackend>(&heard));
    {
        test::TempFolder folder;
        Engine::Config config;
        config.dataFolder = folder.path();
        Engine next(config);
        ASSERT_NE(AudioRecording(), nullptr) << "a new engine must not inherit the old backend";
        EXPECT_TRUE(AudioRecording()->requests.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Clips whose samples are made later

// A deferred clip whose render counts its runs, notes the thread it ran on, and can be held at
// its start until the test lets it go.
class Recipe {
  public:
    explicit Recipe(std::string name, bool held = false) : name_(std::move(name)), held_(held) {}
    // The render captures this recipe by pointer, so the recipe must outlive every render of the
    // clip. It announces its start before it waits, and the wait gives up the mutex, so
    // AwaitStart, Runs and Release can get in while it is held. The sample count is length * 8000:
    // 16000 for the default 2 s.
    AudioClipRef Clip(float length = 2) {
        return MakeDeferredAudioClip(name_, length, [this, length] {
            std::unique_lock lock(mutex_);
            ++runs_;
            madeOn_ = std::this_thread::get_id();
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
            auto made = std::make_shared<AudioClip>();
            made->name = name_;
            made->length = length;
            made->sampleRate = 8000;
            made->channels = 1;
            made->samples.assign(static_cast<size_t>(length * 8000), 0.25f);
            return AudioClipRef(made);
        });
    }
    // Returns at once if a render has already begun, since it waits on the run count and not on
    // the notification itself.
    void AwaitStart() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return runs_ > 0; });
    }
    // Renders and AwaitStart wait on the same condition variable, so all are woken and each checks
    // its own condition again.
    void Release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int Runs() {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    // Until a render has run this is the default id, which equals no running thread; after that it
    // is the thread of the latest run.
    std::thread::id MadeOn() {
        std::lock_guard lock(mutex_);
        return madeOn_;
    }

  private:
    std::string name_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_;
    int runs_ = 0;
    std::thread::id madeOn_;
};

TEST(DeferredAudioClipTest, NameAndLengthAtOnceSamplesOnceWhenFirstAskedFor) {
    Recipe recipe("chime");
    const AudioClipRef clip = recipe.Clip(1.5f);
    EXPECT_EQ(clip->name, "chime");
    EXPECT_FLOAT_EQ(clip->length, 1.5f);
    EXPECT_TRUE(clip->samples.empty());
    EXPECT_FALSE(clip->IsRendered());
    EXPECT_EQ(recipe.Runs(), 0);

    // Many players asking at once: one render, one result for all.
    std::vector<const AudioClip*> seen(8);
    std::vector<std::thread> askers;
    // Each thread writes its own element, so the vector needs no lock, and the index is copied
    // because the loop goes on changing it. The addresses are compared afterwards to prove that
    // all askers got the same object.
    for (size_t i = 0; i < seen.size(); ++i) askers.emplace_back([&, i] { seen[i] = &clip->Rendered(); });
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(recipe.Runs(), 1);
    EXPECT_TRUE(clip->IsRendered());
    for (const AudioClip* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(seen[0]->samples.size(), 12000u);
    EXPECT_EQ(&clip->Rendered(), seen[0]);
    EXPECT_EQ(recipe.Runs(), 1);

    // A clip given its samples is its own sound; a render that gives nothing leaves a silent clip.
    const AudioClipRef plain = MakeAudioClip("plain", 1);
    EXPECT_TRUE(plain->IsRendered());
    EXPECT_EQ(&plain->Rendered(), plain.get());
    const AudioClipRef empty = MakeDeferredAudioClip("empty", 0.5f, [] { return AudioClipRef(); });
    EXPECT_EQ(empty->Rendered().name, "empty");
    EXPECT_FLOAT_EQ(empty->Rendered().length, 0.5f);
    EXPECT_TRUE(empty->Rendered().samples.empty());
}

TEST(DeferredAudioClipTest, ThePreparerMakesClipsOffThisThreadAndAPlayMeanwhileMakesItsOwn) {
    // Declared before the preparer, so they are destroyed after it and its thread cannot reach a
    // recipe that is gone. Only the first is held, which pins the preparer there.
    Recipe first("first", /*held=*/true), second("second"), third("third");
    const AudioClipRef a = first.Clip(), b = second.Clip(), c = third.Clip();
    AudioClipPreparer preparer({a, b, c});
    first.AwaitStart();  // the preparer is held making the first clip
    // Played now: the second clip is made here, at once, rather than waiting behind the first.
    EXPECT_EQ(b->Rendered().samples.size(), 16000u);
    EXPECT_EQ(second.MadeOn(), std::this_thread::get_id());
    first.Release();
    // Has to follow the release: waiting while the first render is still held would block for
    // good.
    preparer.Wait();
    for (const AudioClipRef& clip : {a, b, c}) EXPECT_TRUE(clip->IsRendered()) << clip->name;
    EXPECT_NE(first.MadeOn(), std::this_thread::get_id());
    EXPECT_NE(third.MadeOn(), std::this_thread::get_id());
    // Nothing was made twice: the preparer passed over the clip already played.
    EXPECT_EQ(first.Runs() + second.Runs() + third.Runs(), 3);
}

TEST(DeferredAudioClipTest, ThePreparersEndWaitsForTheClipItIsMaking) {
    Recipe first("first", /*held=*/true), second("second");
    const AudioClipRef a = first.Clip(), b = second.Clip();
    // Declared outside the block so that it can still be joined after the preparer's destructor
    // has returned.
    std::thread releaser;
    {
        AudioClipPreparer preparer({a, b});
        first.AwaitStart();
        // The release has to come from another thread, as this one is about to block in the
        // preparer's destructor. The delay gives the destructor time to start waiting while the
        // clip is still unfinished.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            first.Release();
        });
    }
    // No thread is left inside a clip once the preparer is gone.
    EXPECT_TRUE(a->IsRendered());
    // A std::thread destroyed while still joinable ends the program, so the join is required even
    // though the release has already happened.
    releaser.join();
    // Whatever it left is made when first asked for.
    EXPECT_EQ(b->Rendered().samples.size(), 16000u);
    // One run in either case, whether the preparer got to the second clip or the request above
    // made it.
    EXPECT_EQ(second.Runs(), 1);
}

}  // namespace
}  // namespace eng
