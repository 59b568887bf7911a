/*
 * Drives the engine's AudioSource components and then asks OpenAL itself what became of them. A
 * source passes its requests to the installed backend, which lends it an AL source while it holds
 * a sound and keeps one AL buffer for each clip. The tests turn engine ids and clips into AL names
 * through the backend, then query state, gain, position and buffers directly. The fixture must
 * choose the null driver before the backend opens a device; the last test builds its own engine,
 * because it needs a backend whose device cannot be opened.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "openal/OpenAlBackend.h"

namespace eng {
namespace {

// A clip with real samples: a quiet sine.
AudioClipRef MakeTone(const std::string& name, float seconds, int channels = 1) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->length = seconds;
    clip->sampleRate = 44100;
    clip->channels = channels;
    // Samples are interleaved, one value per channel in each frame: half a second of stereo is
    // 22050 frames and 44100 samples.
    const size_t frames = static_cast<size_t>(seconds * 44100);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            clip->samples.push_back(0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * double(i) / 44100)));
    return clip;
}

// Zero is none of the four AL states, so a query that fails and leaves the variable untouched
// cannot pass for a real state.
ALint StateOf(unsigned source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Gives states as words, so a failed comparison prints "paused" against "playing" and not two bare
// numbers.
const char* StateName(ALint state) {
    switch (state) {
        case AL_INITIAL:
            return "initial";
        case AL_PLAYING:
            return "playing";
        case AL_PAUSED:
            return "paused";
        case AL_STOPPED:
            return "stopped";
    }
    return "?";
}

// Every test runs on openal-soft's null output: a real device and mixer with no speakers, so
// sources really play (and their state can be read) on any machine, CI included.
class OpenAlBackendTest : public test::EngineTest {
  protected:
    void SetUp() override {
        // Read by openal-soft when the first device is opened, which none has been yet.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SetAudioBackend(CreateOpenAlBackend());
        // The tests need the AL handles, which belong to the concrete backend and not to the
        // engine's audio interface. If either assertion below fails, googletest skips the test
        // body, so the tests can use the pointer unchecked.
        backend_ = dynamic_cast<OpenAlBackend*>(&Audio());
        ASSERT_NE(backend_, nullptr);
        ASSERT_TRUE(backend_->HasDevice());
    }
    // Looping is the default so that a short clip cannot run out while a test is still looking at
    // its state.
    AudioSource* MakeSource(AudioClipRef clip, bool loop = true) {
        auto* s = scene().CreateObject("Speaker")->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        s->SetLoop(loop);
        return s;
    }
    // Goes from the engine's source id to the AL name, and gives 0 while the source holds none.
    // Look it up again after a stop, since the next play is a new loan.
    unsigned AlSource(const AudioSource* s) const { return backend_->SourceHandle(s->SourceId()); }

    OpenAlBackend* backend_ = nullptr;
};

TEST_F(OpenAlBackendTest, ASourcesControlsDriveItsAlSource) {
    AudioSource* s = MakeSource(MakeTone("hum", 1.0f));
    s->Play();
    const unsigned al = AlSource(s);
    ASSERT_NE(al, 0u);
    EXPECT_EQ(StateOf(al), AL_PLAYING);
    ALint buffer = 0;
    alGetSourcei(al, AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<unsigned>(buffer), backend_->BufferHandle(s->clip().get()));
    EXPECT_NE(buffer, 0);

    struct Step {
        const char* what;
        void (AudioSource::*call)();
        ALint state;
    };
    // The order matters: each step starts in the state the one before it left, so the last row is
    // a play on a source that is already playing.
    const Step steps[] = {
        {"pause", &AudioSource::Pause, AL_PAUSED},
        {"unpause", &AudioSource::UnPause, AL_PLAYING},
        {"pause again", &AudioSource::Pause, AL_PAUSED},
        {"play while paused resumes", &AudioSource::Play, AL_PLAYING},
        {"play while playing restarts", &AudioSource::Play, AL_PLAYING},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        (s->*step.call)();
        EXPECT_EQ(AlSource(s), al);  // the same AL source throughout
        EXPECT_STREQ(StateName(StateOf(al)), StateName(step.state));
    }

    // Stopping ends the loan, so the lookup gives 0. The old AL name is still queried below, which
    // works because the backend keeps the AL source for reuse and does not delete it.
    s->Stop();
    EXPECT_EQ(AlSource(s), 0u);
    const ALint stopped = StateOf(al);
    EXPECT_TRUE(stopped == AL_STOPPED || stopped == AL_INITIAL) << StateName(stopped);
    s->Play();
    EXPECT_EQ(StateOf(AlSource(s)), AL_PLAYING);
}

TEST_F(OpenAlBackendTest, SettingsReachTheAlSourceAtPlayAndOnEveryChange) {
    AudioSource* s = MakeSource(MakeTone("hum", 1.0f));
    s->SetVolume(0.4f);  // set while stopped: carried by the Play request
    s->SetPanStereo(1);
    s->Play();
    const unsigned al = AlSource(s);
    ASSERT_NE(al, 0u);

    // These readers ask OpenAL on each call and share the one AL name captured above, so they hold
    // only while the source keeps its AL source.
    auto gain = [&] {
        ALfloat v = 0;
        alGetSourcef(al, AL_GAIN, &v);
        return v;
    };
    auto pitch = [&] {
        ALfloat v = 0;
        alGetSourcef(al, AL_PITCH, &v);
        return v;
    };
    auto looping = [&] {
        ALint v = 0;
        alGetSourcei(al, AL_LOOPING, &v);
        return v == AL_TRUE;
    };
    auto position = [&] {
        ALfloat x = 0, y = 0, z = 0;
        alGetSource3f(al, AL_POSITION, &x, &y, &z);
        return std::vector<float>{x, y, z};
    };
    EXPECT_FLOAT_EQ(gain(), 0.4f);
    // Pan has no AL setting of its own here; it shows up as a position, and full right is one unit
    // along +x.
    EXPECT_NEAR(position()[0], 1, 1e-5);

    struct Case {
        const char* what;
        void (*change)(AudioSource*);
        float gain, pitch;
        bool loop;
        float x, z;  // where the pan puts the sound: right is +x, ahead is -z
    };
    // Changes add up, so each row lists the full expected state and not just what it changed. Pans
    // lie on a unit circle round the listener: 0.5 is 45 degrees to the right, giving x = sin 45 =
    // 0.7071 and z = -cos 45 = -0.7071, so the distance stays 1 at every pan.
    const Case cases[] = {
        {"volume", [](AudioSource* a) { a->SetVolume(0.75f); }, 0.75f, 1, true, 1, 0},
        {"pitch", [](AudioSource* a) { a->SetPitch(1.5f); }, 0.75f, 1.5f, true, 1, 0},
        {"negative pitch plays forward", [](AudioSource* a) { a->SetPitch(-2); }, 0.75f, 2, true, 1, 0},
        {"pan centre", [](AudioSource* a) { a->SetPanStereo(0); }, 0.75f, 2, true, 0, -1},
        {"pan hard left", [](AudioSource* a) { a->SetPanStereo(-1); }, 0.75f, 2, true, -1, 0},
        {"pan half right", [](AudioSource* a) { a->SetPanStereo(0.5f); }, 0.75f, 2, true, 0.70710678f,
         -0.70710678f},
        {"loop off", [](AudioSource* a) { a->SetLoop(false); }, 0.75f, 2, false, 0.70710678f, -0.70710678f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(s);
        EXPECT_FLOAT_EQ(gain(), c.gain);
        EXPECT_FLOAT_EQ(pitch(), c.pitch);
        EXPECT_EQ(looping(), c.loop);
        const std::vector<float> p = position();
        EXPECT_NEAR(p[0], c.x, 1e-5);
        EXPECT_NEAR(p[1], 0, 1e-5);
        EXPECT_NEAR(p[2], c.z, 1e-5);
    }
    // Changes reach a paused source too.
    s->SetLoop(true);
    s->Pause();
    s->SetVolume(0.1f);
    EXPECT_FLOAT_EQ(gain(), 0.1f);
    EXPECT_EQ(StateOf(al), AL_PAUSED);
}

TEST_F(OpenAlBackendTest, TheGameMovingThePositionSeeksTheAlSource) {
    AudioSource* s = MakeSource(MakeTone("long", 4.0f));
    s->Play();
    s->Pause();  // holds OpenAL's position still, so it can be compared exactly
    s->SetTime(3.0f);
    ALfloat at = 0;
    alGetSourcef(AlSource(s), AL_SEC_OFFSET, &at);
    EXPECT_NEAR(at, 3.0f, 1e-3f);
    s->UnPause();
    EXPECT_EQ(StateOf(AlSource(s)), AL_PLAYING);
}

TEST_F(OpenAlBackendTest, EachClipIsUploadedOnceAndSharedBySources) {
    const AudioClipRef hum = MakeTone("hum", 0.5f), chord = MakeTone("chord", 0.5f, 2);
    AudioSource* a = MakeSource(hum);
    AudioSource* b = MakeSource(hum);
    AudioSource* c = MakeSource(chord);
    a->Play();
    b->Play();
    c->Play();
    auto bufferOf = [](unsigned al) {
        ALint v = 0;
        alGetSourcei(al, AL_BUFFER, &v);
        return static_cast<unsigned>(v);
    };
    // Three sources play two clips, so there are two buffers: sources are separate, while the
    // sample data is shared.
    EXPECT_EQ(backend_->BufferCount(), 2u);
    EXPECT_NE(AlSource(a), AlSource(b));
    EXPECT_EQ(bufferOf(AlSource(a)), bufferOf(AlSource(b)));
    EXPECT_NE(bufferOf(AlSource(a)), bufferOf(AlSource(c)));
    EXPECT_EQ(StateOf(AlSource(c)), AL_PLAYING);  // stereo clips play too

    // The buffer must outlive its players: with both sources stopped the upload stays, and the
    // next play finds the same handle without a third buffer.
    const unsigned humBuffer = backend_->BufferHandle(hum.get());
    a->Stop();
    b->Stop();
    a->Play();
    EXPECT_EQ(backend_->BufferCount(), 2u);
    EXPECT_EQ(bufferOf(AlSource(a)), humBuffer);
}

// A clip whose samples come later sounds with them: made at its first play when nobody made them
// before, uploaded once, and as long as they are (a seek lands where the game put it).
TEST_F(OpenAlBackendTest, ADeferredClipPlaysWithTheSamplesMadeForIt) {
    int renders = 0;
    const AudioClipRef later = MakeDeferredAudioClip("later", 0.5f, [&renders] {
        ++renders;
        return MakeTone("later", 0.5f, 2);
    });
    AudioSource* s = MakeSource(later);
    s->Play();
    EXPECT_EQ(renders, 1);
    ASSERT_NE(AlSource(s), 0u);
    EXPECT_EQ(StateOf(AlSource(s)), AL_PLAYING);
    const unsigned buffer = backend_->BufferHandle(later.get());
    ASSERT_NE(buffer, 0u);
    ALint bytes = 0, channels = 0;
    alGetBufferi(buffer, AL_SIZE, &bytes);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    EXPECT_EQ(channels, 2);
    // The float samples are uploaded as 16-bit integers: half a second of stereo is 44100 samples,
    // so 88200 bytes.
    EXPECT_EQ(static_cast<size_t>(bytes), later->Rendered().samples.size() * sizeof(int16_t));
    s->SetTime(0.3f);
    ALfloat at = 0;
    alGetSourcef(AlSource(s), AL_SEC_OFFSET, &at);
    // This source is still playing when the offset is read, so a range is checked; the upper bound
    // leaves 0.15 seconds for the time that passes after the seek.
    EXPECT_GT(at, 0.25f);
    EXPECT_LT(at, 0.45f);
    // A second source on the same clip must neither run the factory again nor upload a second
    // buffer.
    MakeSource(later)->Play();
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(backend_->BufferCount(), 1u);
}

TEST_F(OpenAlBackendTest, AlSourcesAreHeldOnlyWhileASoundIsHeld) {
    const AudioClipRef hum = MakeTone("hum", 0.5f);
    // Sources that come and go, as objects are made and destroyed, reuse one AL source.
    unsigned first = 0;
    for (int i = 0; i < 40; ++i) {
        AudioSource* s = MakeSource(hum);
        s->Play();
        if (i == 0) first = AlSource(s);
        EXPECT_EQ(AlSource(s), first) << "source " << i;
        // The id is copied out before the object is destroyed, because the component must not be
        // touched afterwards. The frame lets the engine carry the destruction out before the
        // lookup.
        const uint64_t id = s->SourceId();
        scene().Destroy(s->gameObject());
        Frames(1);
        EXPECT_EQ(backend_->SourceHandle(id), 0u);
    }
    // The AL source still exists after the last round, waiting for reuse, but it must not go on
    // sounding.
    EXPECT_NE(StateOf(first), AL_PLAYING);

    // A one-shot that the engine ends gives its AL source back as well.
    AudioSource* once = MakeSource(MakeTone("blip", 0.1f), false);
    once->Play();
    ASSERT_NE(AlSource(once), 0u);
    // Three times the clip's length, so the engine has surely noticed the end of the sound. Nobody
    // calls Stop here; the AL source has to come back by itself.
    RunSeconds(0.3);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(AlSource(once), 0u);
}

// The clip has a length but no samples, so the engine can keep time with it while OpenAL has
// nothing to play. Every control must then pass without an AL source, a buffer or a log entry.
TEST_F(OpenAlBackendTest, AClipWithoutSamplesPlaysNothing) {
    LogRecorder log;
    AudioSource* s = MakeSource(MakeAudioClip("placeholder", 1.0f));
    s->Play();
    s->Pause();
    s->UnPause();
    s->SetVolume(0.5f);
    EXPECT_TRUE(s->isPlaying());  // the engine's state is the engine's
    EXPECT_EQ(AlSource(s), 0u);
    EXPECT_EQ(backend_->BufferCount(), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(OpenAlBackendNoDeviceTest, RunsSilentAndSaysSoOnce) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    test::TempFolder folder;
    Engine::Config config;
    config.dataFolder = folder.path();
    Engine engine(config);
    // The recorder is in place before the backend is made, so a warning given as early as that is
    // counted too.
    LogRecorder log;
    SetAudioBackend(CreateOpenAlBackend("voltaro: no such device"));
    auto* backend = dynamic_cast<OpenAlBackend*>(&Audio());
    ASSERT_NE(backend, nullptr);
    EXPECT_FALSE(backend->HasDevice());

    auto* s = engine.scene().CreateObject("Speaker")->AddComponent<AudioSource>();
    s->SetClip(MakeTone("hum", 0.5f));
    s->Play();
    s->SetVolume(0.2f);
    s->Pause();
    s->UnPause();
    engine.Frame(1.0 / 60);
    s->Stop();
    EXPECT_EQ(backend->SourceHandle(s->SourceId()), 0u);
    EXPECT_EQ(backend->BufferCount(), 0u);

    // One entry after a whole round of play, volume, pause and stop shows that the warning belongs
    // to the missing device and is not repeated for each request.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType::Warning);
    EXPECT_EQ(log.Entries()[0].message, "[Audio] no sound device; running silent");
}

}  // namespace
}  // namespace eng
