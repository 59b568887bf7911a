/*
 * Tests the handler that plays a game's music and effects through a small pool of audio sources.
 * Source 0 carries the music and the later ones carry effects. A request picks a source, applies
 * its options and starts it, unless the matching switch is off. Init has to build the pool before
 * anything can sound, though switches and volumes set earlier are kept. The tests check which
 * sources are playing, which clip they hold and what the recording backend received, and they let
 * engine time run to make clips end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "presentation/AudiosHandler.h"

namespace {

using eng::AudioAction;
using eng::AudioClipRef;
using eng::AudioSource;

class AudiosHandlerTest : public test::EngineTest {
  public:  // the table-driven cases below reach in through lambdas
    // Leaves Init to the tests, since some of them look at the handler before its pool exists. The
    // clip lengths matter: after 1 s a 0.5 s effect is over, while SuccessLightOn with its 2 s
    // still sounds. The position away from the origin lets a test tell local from world space.
    AudiosHandlerTest() {
        eng::GameObject* obj = scene().CreateObject("AudiosHandler");
        obj->SetPosition({3, 4, 5});
        audios = obj->AddComponent<AudiosHandler>();
        audios->SuccessLightOn = MakeClip("SuccessLightOn", 2);
        audios->FitBattery = MakeClip("FitBattery", 0.5f);
        audios->PopOutBattery = MakeClip("PopOutBattery", 0.5f);
        audios->BoxBreak = MakeClip("BoxBreak", 0.5f);
        audios->BGM = MakeClip("BGM", 30);
    }
    static AudioClipRef MakeClip(const char* name, float seconds) {
        return eng::MakeAudioClip(name, seconds);
    }
    eng::RecordingAudioBackend& log() { return *eng::AudioRecording(); }
    // Usable with an index inside the pool, so only after Init.
    AudioSource* Source(size_t i) { return audios->GetSource(i); }
    void Wait(double seconds) { RunSeconds(seconds); }
    // Which sources are playing, as a string of 0/1 from source 0 up.
    std::string Playing() {
        // Reads as the music source first, then the effect sources: "1010" would be music plus the
        // second effect channel. A paused source counts as 0, just like a stopped one.
        std::string out;
        for (size_t i = 0; i < audios->AudioSources.size(); ++i) out += Source(i)->isPlaying() ? '1' : '0';
        return out;
    }
    // Tells which clip a source holds, not whether it sounds. A source keeps its clip after the
    // sound has ended, so tests pair this with the playing state.
    std::string ClipOn(size_t i) {
        const AudioClipRef& c = Source(i)->clip();
        return c ? c->name : "";
    }

    AudiosHandler* audios = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The pool

TEST_F(AudiosHandlerTest, InitBuildsFourSilentSourcesOnAChildInTheHandlersSpace) {
    EXPECT_TRUE(audios->AudioSources.empty());
    audios->Init();
    eng::GameObject* holder = audios->gameObject()->FindChild("Audio Sources");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->localPosition(), eng::Vec3::Zero());
    // The handler stands at (3, 4, 5), so a child left at the world origin would fail here, while
    // one placed at the handler's position in local terms would fail the check before.
    EXPECT_EQ(holder->position(), audios->gameObject()->position());

    std::vector<AudioSource*> onHolder = holder->GetComponents<AudioSource>();
    ASSERT_EQ(audios->AudioSources.size(), 4u);
    ASSERT_EQ(onHolder.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(audios->AudioSources[i].Get(), onHolder[i]) << "stored in order";
        // Sources start at volume 0 and get an audible one later, from a request or from a volume
        // setter.
        EXPECT_FLOAT_EQ(onHolder[i]->volume(), 0);
        EXPECT_FALSE(onHolder[i]->isPlaying());
    }

    // A second Init keeps the pool it has.
    auto before = audios->AudioSources;
    audios->Init();
    EXPECT_EQ(audios->AudioSources, before);
    // Running a frame before counting makes sure the single child is the settled state and not one
    // about to change.
    Frames(1);
    EXPECT_EQ(audios->gameObject()->children().size(), 1u);
}

TEST_F(AudiosHandlerTest, PoolSizeFollowsTheSceneValue) {
    // Has to be set before Init, which reads the size once and then keeps the pool it built.
    audios->m_maxAudioCount = 6;
    audios->Init();
    EXPECT_EQ(audios->AudioSources.size(), 6u);
    // Five requests with no time passing in between fill sources 1 to 5 one after another, and
    // source 0 must stay free for music.
    for (int i = 0; i < 5; ++i) audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
    EXPECT_EQ(Playing(), "011111") << "five effect channels, music left alone";
}

// ---------------------------------------------------------------------------------------------
// Options

TEST_F(AudiosHandlerTest, OptionsSetUpTheEffectSource) {
    // The expected warnings count the refused options, one for each bad entry, so two bad entries
    // in one request give 2.
    struct Case {
        const char* what;
        AudioOptions options;
        float pitch, volume;
        bool loop;
        float pan;
        int warnings;
    };
    // Options apply in order, so a repeated key overwrites the earlier value. An entry of the
    // wrong type or with an unknown key is dropped on its own and the others still count: {"loop",
    // 1} is refused while the volume 0.3 beside it is used. Keys are case-sensitive, so "Volume"
    // is unknown.
    const Case cases[] = {
        {"none: pitch 1, the effects volume, no loop, centre", {}, 1, 0.35f, false, 0, 0},
        {"volume", {{"volume", 0.2}}, 1, 0.2f, false, 0, 0},
        {"the level-end lights", {{"volume", 0.2}, {"loop", true}}, 1, 0.2f, true, 0, 0},
        {"pitch and pan", {{"pitch", 1.5}, {"pan", -1.0}}, 1.5f, 0.35f, false, -1, 0},
        {"whole numbers count as numbers", {{"pitch", 2}, {"volume", 1}}, 2, 1, false, 0, 0},
        {"all four",
         {{"pan", 0.25f}, {"loop", false}, {"pitch", 0.5}, {"volume", 0.05}},
         0.5f,
         0.05f,
         false,
         0.25f,
         0},
        {"a later key wins", {{"volume", 0.2}, {"volume", 0.6}}, 1, 0.6f, false, 0, 0},
        {"a flag is no volume", {{"volume", true}}, 1, 0.35f, false, 0, 1},
        {"a number is no loop flag", {{"loop", 1}, {"volume", 0.3}}, 1, 0.3f, false, 0, 1},
        {"a text is no pan", {{"pan", "left"}, {"pitch", "high"}}, 1, 0.35f, false, 0, 2},
        {"unknown keys are ignored", {{"speed", 3.0}, {"Volume", 0.9}}, 1, 0.35f, false, 0, 2},
    };
    audios->Init();
    // This is the volume a request falls back to. No row asks for 0.35 itself, so a result of 0.35
    // shows that the fallback was taken.
    audios->SetSFXVolume(0.35f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Frees the effect channels so that the request lands on source 1 in every round. The log
        // is cleared after the stop, so the Stop request is not mixed with the Play under test.
        audios->StopAllSfx();
        log().Clear();
        eng::LogRecorder logs;
        audios->PlaySfx(audios->FitBattery, c.options);
        AudioSource* s = Source(1);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_FLOAT_EQ(s->pitch(), c.pitch);
        EXPECT_FLOAT_EQ(s->volume(), c.volume);
        EXPECT_EQ(s->loop(), c.loop);
        EXPECT_FLOAT_EQ(s->panStereo(), c.pan);
        int warnings = 0;
        for (const auto& e : logs.Entries()) warnings += e.type == eng::LogType::Warning;
        EXPECT_EQ(warnings, c.warnings);
        // The backend hears the request as set up.
        auto plays = log().Of(AudioAction::Play);
        // Settings must be in place before the source starts. If they were applied afterwards, the
        // Play request would carry the old values.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].ClipName(), "FitBattery");
        EXPECT_FLOAT_EQ(plays[0].volume, c.volume);
        EXPECT_FLOAT_EQ(plays[0].pitch, c.pitch);
        EXPECT_EQ(plays[0].loop, c.loop);
        EXPECT_FLOAT_EQ(plays[0].panStereo, c.pan);
    }
}

TEST_F(AudiosHandlerTest, FlatOptionListsPairKeysWithValues) {
    // A flat list holds key, value, key, value. The expected keys show which pairs survive the
    // conversion.
    struct Case {
        const char* what;
        std::vector<AudioOptionValue> items;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"two pairs", {"volume", 0.2, "loop", true}, {"volume", "loop"}},
        {"odd length trusts nothing", {"volume", 0.2, "loop"}, {}},
        {"a single item", {"volume"}, {}},
        {"a key that is not a text is skipped", {1.0, 0.2, "pan", 0.5}, {"pan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An odd number of items drops the whole list, because one missing item could shift all
        // later pairs. In an even list just the pair with a non-text key goes: {1.0, 0.2, "pan",
        // 0.5} keeps pan.
        AudioOptions options = AudioOptionsFromList(c.items);
        std::vector<std::string> keys;
        for (const AudioOption& o : options) keys.push_back(o.key);
        EXPECT_EQ(keys, c.keys);
    }
    // The odd list falls back to every default.
    SfxSettings s = ReadSfxOptions(AudioOptionsFromList({"volume", 0.2, "loop", true, "pan"}), 0.4f);
    EXPECT_FLOAT_EQ(s.volume, 0.4f);
    EXPECT_FALSE(s.loop);
    SfxSettings t = ReadSfxOptions(AudioOptionsFromList({"volume", 0.2, "loop", true}), 0.4f);
    EXPECT_FLOAT_EQ(t.volume, 0.2f);
    EXPECT_TRUE(t.loop);
}

// ---------------------------------------------------------------------------------------------
// Choosing the effect source

TEST_F(AudiosHandlerTest, EffectsTakeTheFirstFreeChannelAndCutOffChannelOneWhenAllAreBusy) {
    audios->Init();
    audios->PlayBgm(audios->BGM);
    // No time passes between the requests, so the sounds overlap and take channels 1, 2 and 3 in
    // turn.
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    audios->PlaySfx(audios->PopOutBattery, {{"volume", 0.15}});
    EXPECT_EQ(Playing(), "1111");
    EXPECT_EQ(ClipOn(1), "SuccessLightOn");
    EXPECT_EQ(ClipOn(2), "FitBattery");
    EXPECT_EQ(ClipOn(3), "PopOutBattery");

    log().Clear();
    // With every effect channel busy, the newcomer takes channel 1. The music source is not an
    // option, and the other two effects go on undisturbed.
    audios->PlaySfx(audios->BoxBreak, {{"volume", 0.2}});
    EXPECT_EQ(ClipOn(1), "BoxBreak");
    EXPECT_EQ(ClipOn(2), "FitBattery");
    EXPECT_EQ(ClipOn(3), "PopOutBattery");
    EXPECT_EQ(ClipOn(0), "BGM");
    EXPECT_EQ(Playing(), "1111");
    // The cut-off sound stops and the new one starts, both on channel 1.
    ASSERT_EQ(log().Count(AudioAction::Stop), 1u);
    EXPECT_EQ(log().Of(AudioAction::Stop)[0].ClipName(), "SuccessLightOn");
    // Comparing source ids, and not just clip names, proves that the stop and the new start
    // happened on the same channel.
    EXPECT_EQ(log().Of(AudioAction::Stop)[0].source, Source(1)->SourceId());
    ASSERT_EQ(log().Count(AudioAction::Play), 1u);
    EXPECT_EQ(log().Of(AudioAction::Play)[0].source, Source(1)->SourceId());
    EXPECT_FLOAT_EQ(Source(1)->volume(), 0.2f);
}

TEST_F(AudiosHandlerTest, AFinishedOrPausedChannelIsFreeAgain) {
    // The function pointer accepts only lambdas without captures, so each one receives the fixture
    // as its argument.
    struct Case {
        const char* what;
        void (*free)(AudiosHandlerTest&);
        size_t expected;
    };
    const Case cases[] = {
        {"channel 2's short sound has ended",
         [](AudiosHandlerTest& t) { t.Wait(1); },  // FitBattery lasts 0.5 s, the others 2 s
         2},
        {"channel 3 is paused", [](AudiosHandlerTest& t) { t.Source(3)->Pause(); }, 3},
        {"channel 2 was stopped", [](AudiosHandlerTest& t) { t.audios->StopSFX(t.audios->FitBattery); }, 2},
    };
    audios->Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left playing, so that the three requests below fill
        // channels 1, 2 and 3 again.
        audios->StopAll();
        audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
        audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
        audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
        c.free(*this);
        audios->PlaySfx(audios->BoxBreak, {{"volume", 0.2}});
        EXPECT_EQ(ClipOn(c.expected), "BoxBreak");
        EXPECT_TRUE(Source(c.expected)->isPlaying());
        // Channel 1 still holding its first clip shows that the free channel was found and the
        // fallback of cutting off channel 1 was not used.
        EXPECT_EQ(ClipOn(1), "SuccessLightOn");
        EXPECT_FALSE(Source(0)->isPlaying()) << "effects never use the music channel";
    }
}

TEST_F(AudiosHandlerTest, ANewRequestStartsItsClipFromTheTop) {
    audios->Init();
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
    RunSeconds(0.5);
    // A paused source keeps its position, 0.5 s here, and a plain Play on it would resume from
    // there. The handler must therefore reset the source before starting the new request.
    audios->PauseSfx(audios->SuccessLightOn);
    ASSERT_NEAR(Source(1)->time(), 0.5f, 1e-3);
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});  // channel 1 is paused, so free
    EXPECT_TRUE(Source(1)->isPlaying());
    EXPECT_FLOAT_EQ(Source(1)->time(), 0);
}

// ---------------------------------------------------------------------------------------------
// Switches and stopping

TEST_F(AudiosHandlerTest, EffectsSwitchedOffStopEffectsOnlyAndSilenceLaterRequests) {
    audios->Init();
    audios->PlayBgm(audios->BGM);
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    // Switching effects off stops the looping one as well, since no later request could be relied
    // on to end it. The music is left alone.
    audios->EnabledSfx(false);
    EXPECT_FALSE(audios->isSfxEnabled());
    EXPECT_EQ(Playing(), "1000");

    log().Clear();
    // A request made while effects are off still chooses a source and sets clip, volume and pitch.
    // Only the start is left out, which is why no Play is recorded.
    audios->PlaySfx(audios->BoxBreak, {{"volume", 0.25}, {"pitch", 1.2}});
    EXPECT_EQ(Playing(), "1000");
    EXPECT_EQ(ClipOn(1), "BoxBreak") << "the source is still set up";
    EXPECT_FLOAT_EQ(Source(1)->volume(), 0.25f);
    EXPECT_FLOAT_EQ(Source(1)->pitch(), 1.2f);
    EXPECT_EQ(log().Count(AudioAction::Play), 0u);

    audios->EnabledSfx(true);
    EXPECT_EQ(Playing(), "1000") << "switching on starts nothing by itself";
    // The earlier request was not queued, so a new one is needed, and it takes channel 1 because
    // nothing is sounding there.
    audios->PlaySfx(audios->BoxBreak, {{"volume", 0.25}});
    EXPECT_EQ(Playing(), "1100");
}

TEST_F(AudiosHandlerTest, ALoopingEffectPlaysUntilStopped) {
    using Stopper = void (*)(AudiosHandler&);
    struct Case {
        const char* what;
        Stopper stop;
    };
    const Case cases[] = {
        {"StopAllSfx (a reset)", [](AudiosHandler& a) { a.StopAllSfx(); }},
        {"StopSFX for its clip", [](AudiosHandler& a) { a.StopSFX(a.SuccessLightOn); }},
    };
    audios->Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Music runs alongside, so the check at the end can show that neither way of stopping an
        // effect touches channel 0.
        audios->PlayBgm(audios->BGM);
        audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
        RunSeconds(5);  // far past the clip's 2 s
        EXPECT_TRUE(Source(1)->isPlaying());
        // A loop wraps around instead of ending. The log is not cleared between the cases, so this
        // covers all the time run so far.
        EXPECT_EQ(log().Count(AudioAction::End, "SuccessLightOn"), 0u);
        c.stop(*audios);
        EXPECT_FALSE(Source(1)->isPlaying());
        EXPECT_TRUE(Source(0)->isPlaying()) << "music is not an effect";
    }
}

TEST_F(AudiosHandlerTest, StopAllSfxStopsEveryEffectChannel) {
    audios->Init();
    audios->PlayBgm(audios->BGM);
    // Three requests fill the whole effect part of a four-source pool, so a stop that missed the
    // first or last channel would leave a 1 in the string.
    for (int i = 0; i < 3; ++i) audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}});
    audios->StopAllSfx();
    EXPECT_EQ(Playing(), "1000");
}

TEST_F(AudiosHandlerTest, PerClipControlsFindTheSourceThatHoldsTheClip) {
    audios->Init();
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});

    log().Clear();
    // A clip that no source holds, or a null clip, matches nothing and must not fall back to some
    // other source.
    audios->StopSFX(audios->BoxBreak);  // nobody holds it
    audios->PauseSfx(audios->BoxBreak);
    audios->ResumeSfx(audios->BoxBreak);
    audios->StopSFX(nullptr);
    EXPECT_TRUE(log().requests.empty());
    EXPECT_EQ(Playing(), "0110");

    // Only the source that holds the clip reacts. Channel 1 keeps looping through the pause,
    // resume and stop of channel 2.
    audios->PauseSfx(audios->FitBattery);
    EXPECT_TRUE(Source(2)->isPaused());
    EXPECT_TRUE(Source(1)->isPlaying());
    audios->ResumeSfx(audios->FitBattery);
    EXPECT_TRUE(Source(2)->isPlaying());
    audios->StopSFX(audios->FitBattery);
    EXPECT_EQ(Playing(), "0100");

    // The music channel is part of the search.
    audios->PlayBgm(audios->BGM);
    // A per-clip stop also looks at source 0, unlike StopAllSfx, which leaves the music alone.
    audios->StopSFX(audios->BGM);
    EXPECT_FALSE(Source(0)->isPlaying());
}

TEST_F(AudiosHandlerTest, AChannelThatMerelyStillNamesTheClipDoesNotHideOneSoundingIt) {
    audios->Init();
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});                  // channel 1, 0.5 s
    // The first sound is still playing at this point, so the same clip lands on channel 2.
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}, {"loop", true}});  // channel 2, for good
    RunSeconds(1);
    ASSERT_EQ(ClipOn(1), "FitBattery");
    ASSERT_EQ(Playing(), "0010") << "channel 1 is over but still holds the clip";

    // Taking the first source that holds the clip would pick channel 1, which has ended, and the
    // loop on channel 2 would go on. The search has to prefer a source that is sounding.
    audios->PauseSfx(audios->FitBattery);
    EXPECT_TRUE(Source(2)->isPaused());
    // Now neither source is playing, so the search for a resume must find the paused one on
    // channel 2 and pass over the ended one on channel 1.
    audios->ResumeSfx(audios->FitBattery);
    EXPECT_TRUE(Source(2)->isPlaying());
    audios->StopSFX(audios->FitBattery);
    EXPECT_EQ(Playing(), "0000") << "the looping sound must not outlive its stop";

    // With two sounding it, only the first one is stopped.
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}, {"loop", true}});  // channel 1
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}, {"loop", true}});  // channel 2
    // Both loops hold the clip and both are sounding. Channel 1 comes first and is stopped, so a
    // caller that started two needs two stops.
    audios->StopSFX(audios->FitBattery);
    EXPECT_EQ(Playing(), "0010");
}

TEST_F(AudiosHandlerTest, PauseSfxActsOnlyWithEffectsOnAndResumeNeverReplaysAFinishedSound) {
    audios->Init();
    audios->PlayBgm(audios->BGM);
    audios->EnabledSfx(false);
    // The effects switch decides whether PauseSfx acts at all, even when the clip is the music.
    // The music itself plays on, as it follows its own switch.
    audios->PauseSfx(audios->BGM);
    EXPECT_TRUE(Source(0)->isPlaying()) << "effects are off: PauseSfx does nothing";
    audios->EnabledSfx(true);
    audios->PauseSfx(audios->BGM);
    EXPECT_TRUE(Source(0)->isPaused());
    audios->ResumeSfx(audios->BGM);
    EXPECT_TRUE(Source(0)->isPlaying());

    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    RunSeconds(1);
    ASSERT_FALSE(Source(1)->isPlaying());
    log().Clear();
    // Channel 1 still holds the finished clip, so the search can find it. It is not paused,
    // though, and a resume must act on paused sources only, or old effects would play again.
    audios->ResumeSfx(audios->FitBattery);
    audios->ResumeAll();
    EXPECT_FALSE(Source(1)->isPlaying()) << "a resume is not a new request";
    EXPECT_EQ(log().Count(AudioAction::Play), 0u);
}

// ---------------------------------------------------------------------------------------------
// Music

TEST_F(AudiosHandlerTest, MusicPlaysOnChannelZeroWithItsOwnVolumeAndSwitch) {
    audios->Init();
    // The music volume is 0.1 before anything sets it, and PlayBgm applies it to the source.
    EXPECT_FLOAT_EQ(audios->GetBGMVolume(), 0.1f);
    audios->PlayBgm(audios->BGM);
    AudioSource* m = Source(0);
    EXPECT_TRUE(m->isPlaying());
    // Music loops unless the caller passes false as the second argument, as happens further down.
    EXPECT_TRUE(m->loop());
    EXPECT_FLOAT_EQ(m->pitch(), 1);
    EXPECT_FLOAT_EQ(m->volume(), 0.1f);

    audios->PauseBgm();
    EXPECT_TRUE(m->isPaused());
    audios->ResumeBgm();
    EXPECT_TRUE(m->isPlaying());
    audios->StopBgm();
    EXPECT_FALSE(m->isPlaying());
    // Stopped and paused differ here: a pause keeps something to go on with, while a stop gives up
    // the position and needs a new PlayBgm.
    audios->ResumeBgm();
    EXPECT_FALSE(m->isPlaying()) << "resume goes on with paused music, it does not restart stopped music";

    audios->PlayBgm(audios->BGM, false);
    EXPECT_FALSE(m->loop());

    // The switch stops the music at once and stays in force: neither PlayBgm nor ResumeBgm gets
    // past it. Switching it back on starts the music by itself, which the effects switch does not
    // do for effects.
    audios->EnabledBgm(false);
    EXPECT_FALSE(audios->isBgmEnabled());
    EXPECT_FALSE(m->isPlaying());
    audios->PlayBgm(audios->BGM);
    EXPECT_FALSE(m->isPlaying()) << "music is switched off";
    audios->ResumeBgm();
    EXPECT_FALSE(m->isPlaying()) << "nor does a resume get round the switch";
    audios->EnabledBgm(true);
    EXPECT_TRUE(m->isPlaying());

    // Switching on again does not start the track over.
    RunSeconds(1);
    log().Clear();
    // The music is already on and playing, so this call must leave it alone. A restart would
    // record a Play and put the position back to 0 instead of 1 s.
    audios->EnabledBgm(true);
    EXPECT_EQ(log().Count(AudioAction::Play), 0u);
    EXPECT_NEAR(m->time(), 1.0f, 1e-3);
}

TEST_F(AudiosHandlerTest, VolumesReachOnlyTheirOwnChannels) {
    audios->Init();
    audios->SetBGMVolume(0.7f);
    EXPECT_FLOAT_EQ(Source(0)->volume(), 0.7f);
    // The effect sources still have volume 0 from Init, so a music volume that leaked into them
    // would show.
    for (size_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(Source(i)->volume(), 0);

    audios->SetSFXVolume(0.4f);
    EXPECT_FLOAT_EQ(audios->GetSFXVolume(), 0.4f);
    EXPECT_FLOAT_EQ(Source(0)->volume(), 0.7f);
    for (size_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(Source(i)->volume(), 0.4f);

    audios->PlayBgm(audios->BGM);
    // Starting the music applies the stored music volume again, so it must still be 0.7 and not
    // the effects volume set in between.
    EXPECT_FLOAT_EQ(Source(0)->volume(), 0.7f);
    audios->PlaySfx(audios->FitBattery);
    EXPECT_FLOAT_EQ(Source(1)->volume(), 0.4f) << "a request without a volume takes the effects volume";
}

// ---------------------------------------------------------------------------------------------
// Every channel

TEST_F(AudiosHandlerTest, AllChannelOperations) {
    audios->Init();
    audios->PlayBgm(audios->BGM);
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    RunSeconds(1);  // FitBattery has ended
    EXPECT_EQ(Playing(), "1100");

    audios->PauseAll();
    EXPECT_TRUE(Source(0)->isPaused());
    EXPECT_TRUE(Source(1)->isPaused());
    // The clip passed here is held by no source, yet both paused sources resume, so the argument
    // does not narrow down which ones go on.
    audios->ResumeAll(audios->BoxBreak);
    EXPECT_EQ(Playing(), "1100") << "paused ones go on; the ended FitBattery stays quiet";

    audios->StopAll();
    EXPECT_EQ(Playing(), "0000");

    audios->PlayBgm(audios->BGM);
    audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
    // Turns both switches off, which also stops what is playing. After switching on, the two sides
    // differ: the music starts again, while the looping effect stays silent until it is requested
    // anew.
    audios->EnabledAll(false);
    EXPECT_FALSE(audios->isSfxEnabled());
    EXPECT_FALSE(audios->isBgmEnabled());
    EXPECT_EQ(Playing(), "0000");
    audios->EnabledAll(true);
    EXPECT_TRUE(audios->isSfxEnabled());
    EXPECT_TRUE(audios->isBgmEnabled());
    EXPECT_EQ(Playing(), "1000") << "music comes back on; effects wait for the next request";
}

// ---------------------------------------------------------------------------------------------
// Before the pool exists

TEST_F(AudiosHandlerTest, EverythingIsHarmlessBeforeInit) {
    eng::LogRecorder logs;
    // With an empty pool there is no source to pick, so an effect request is dropped with a log
    // message. The other calls must get by without touching a source.
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    audios->PauseSfx(audios->FitBattery);
    audios->ResumeSfx(audios->FitBattery);
    audios->StopSFX(audios->FitBattery);
    audios->StopAllSfx();
    audios->PlayBgm(audios->BGM);
    audios->PauseBgm();
    audios->ResumeBgm();
    audios->StopBgm();
    // The value is stored even though no source exists yet. It reaches source 0 later, as the last
    // check shows with 0.5.
    audios->SetBGMVolume(0.5f);
    audios->SetSFXVolume(0.5f);
    audios->PauseAll();
    audios->ResumeAll();
    audios->StopAll();
    audios->EnabledBgm(false);
    EXPECT_TRUE(log().requests.empty());
    EXPECT_TRUE(logs.Contains("no effect source")) << "a lost effect is reported";
    // The switch is kept even without a pool to act on.
    EXPECT_FALSE(audios->isBgmEnabled());
    audios->Init();
    // The switch turned off before Init still holds, so the source is set up with its volume but
    // does not start.
    audios->PlayBgm(audios->BGM);
    EXPECT_FALSE(Source(0)->isPlaying());
    EXPECT_FLOAT_EQ(Source(0)->volume(), 0.5f);
}

TEST_F(AudiosHandlerTest, APoolTooSmallForEffectsPlaysMusicOnly) {
    // Source 0 is reserved for music, so a pool of one has no effect channels. Effects are then
    // dropped with the same message as without a pool, and are not played on the music source.
    audios->m_maxAudioCount = 1;
    audios->Init();
    eng::LogRecorder logs;
    audios->PlaySfx(audios->FitBattery, {{"volume", 0.3}});
    audios->PlayBgm(audios->BGM);
    EXPECT_EQ(Playing(), "1");
    EXPECT_TRUE(logs.Contains("no effect source"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The puzzle's sounds, asked for by what happened

TEST_F(AudiosHandlerTest, EachPuzzleSoundPlaysItsOwnClipAtTheVolumeAsked) {
    using Sfx = PuzzleSounds::Sfx;
    struct Case {
        Sfx sfx;
        // A pointer to member lets one row name the handler's clip field, so the loop below can
        // fill the field and the test can ask for its sound.
        AudioClipRef AudiosHandler::*clip;
        const char* name;
    };
    const Case cases[] = {
        {Sfx::FitBattery, &AudiosHandler::FitBattery, "FitBattery"},
        {Sfx::PopOutBattery, &AudiosHandler::PopOutBattery, "PopOutBattery"},
        {Sfx::SuccessLightOn, &AudiosHandler::SuccessLightOn, "SuccessLightOn"},
        {Sfx::FitSuccessElectricityBattery, &AudiosHandler::FitSuccessElectricityBattery, "FitSuccess"},
        {Sfx::FitFailElectricityBattery, &AudiosHandler::FitFailElectricityBattery, "FitFail"},
        {Sfx::FullyFitElectricityBattery, &AudiosHandler::FullyFitElectricityBattery, "FullyFit"},
        {Sfx::BoxBreak, &AudiosHandler::BoxBreak, "BoxBreak"},
        {Sfx::CoverClose, &AudiosHandler::CoverClose, "CoverClose"},
        {Sfx::CoverOpen, &AudiosHandler::CoverOpen, "CoverOpen"},
        {Sfx::GoldenBaseRemoved, &AudiosHandler::GoldenBaseRemoved, "GoldenBaseRemoved"},
    };
    // Every clip its own name, so a sound mapped to another clip shows.
    for (const Case& c : cases) audios->*c.clip = MakeClip(c.name, 0.5f);
    audios->Init();
    // Calls go through the PuzzleSounds interface, which the handler implements, so the test
    // covers the path taken by callers that know only that interface.
    PuzzleSounds& sounds = *audios;
    for (bool loop : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (loop ? " looped" : " once"));
            // Stops the previous sound so that the next one goes to channel 1 again, then clears
            // the log so that exactly one Play is left to count.
            audios->StopAllSfx();
            log().Clear();
            sounds.PlayPuzzleSfx(c.sfx, 0.25, loop);
            auto plays = log().Of(AudioAction::Play);
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_EQ(plays[0].ClipName(), c.name);
            EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
            EXPECT_EQ(plays[0].loop, loop);
            EXPECT_EQ(ClipOn(1), c.name);
        }
    }
    // Stopping through the view stops what it started.
    sounds.StopAllSfx();
    EXPECT_EQ(Playing(), "0000");
}
