/*
 * Plays each sound on one fixed list of sources that Init has to build first; until then lookups
 * give null and play requests start nothing. A play request picks a source, stops it, loads the
 * clip and its settings, and starts it only when that channel's switch is on. Effect options are
 * first folded into one SfxSettings. The per-clip calls search the list by clip and state, while
 * the channel-wide calls walk it by index, from 1 for effects and from 0 for everything.
 */
#include "presentation/AudiosHandler.h"

#include "engine/Engine.h"
#include "engine/Log.h"

// ---------------------------------------------------------------------------------------------
// Options

const std::string& AudioOptionValue::Text() const {
    // The result is a reference, so the fallback string has to outlive the call.
    static const std::string kEmpty;
    return IsText() ? std::get<std::string>(value_) : kEmpty;
}

const char* AudioOptionValue::KindName() const {
    if (IsNumber()) return "number";
    if (IsFlag()) return "flag";
    return "text";
}

AudioOptions AudioOptionsFromList(const std::vector<AudioOptionValue>& items) {
    AudioOptions out;
    if (items.size() % 2 != 0) return out;  // a value has lost its key: trust none of them
    // Pairs are judged one by one: "volume", 0.2, 5, true gives just volume 0.2, because the key 5
    // is not a text.
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i].IsText()) out.push_back({items[i].Text(), items[i + 1]});
    return out;
}

namespace {

void WarnOption(std::string_view key, const char* wanted, const AudioOptionValue& got) {
    eng::Log::Warning("AudiosHandler: option \"" + std::string(key) + "\" takes a " + wanted + ", not a " +
                      got.KindName() + "; ignored");
}

}  // namespace

SfxSettings ReadSfxOptions(const AudioOptions& options, float defaultVolume) {
    SfxSettings s;
    s.volume = defaultVolume;
    for (const AudioOption& o : options) {
        const AudioOptionValue& v = o.value;
        if (o.key == "pitch" || o.key == "volume" || o.key == "pan") {
            // A value of the wrong kind leaves the setting as it stands, so volume 0.2 followed by
            // volume "loud" still ends at 0.2.
            if (!v.IsNumber()) {
                WarnOption(o.key, "number", v);
                continue;
            }
            // Not clamped here: a volume of 3 goes on to the source as 3.
            const auto n = static_cast<float>(v.Number());
            (o.key == "pitch" ? s.pitch : o.key == "volume" ? s.volume : s.pan) = n;
        } else if (o.key == "loop") {
            if (!v.IsFlag()) {
                WarnOption(o.key, "flag", v);
                continue;
            }
            s.loop = v.Flag();
        } else {
            eng::Log::Warning("AudiosHandler: unknown option \"" + o.key + "\"; ignored");
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Pool

void AudiosHandler::Init() {
    // A whole pool is kept whatever m_maxAudioCount now says; a changed count takes effect only at
    // a rebuild.
    if (PoolIsWhole()) return;
    // A pool that lost a source (or its object) is rebuilt whole rather than patched.
    if (eng::GameObject* old = gameObject()->FindChild("Audio Sources")) gameObject()->scene().Destroy(old);
    // Indices carry meaning, so the old handles must go before new ones are appended; otherwise
    // slot 0 would still be a dead source and music would find nothing.
    AudioSources.clear();

    eng::GameObject* holder = gameObject()->scene().CreateObject("Audio Sources", gameObject());
    for (int i = 0; i < m_maxAudioCount; ++i) {
        auto* source = holder->AddComponent<eng::AudioSource>();
        // Silent until a request sets a volume of its own.
        source->SetVolume(0);
        AudioSources.emplace_back(source);
    }
}

// An empty list counts as not whole, which is what makes the first Init build the pool.
bool AudiosHandler::PoolIsWhole() const {
    if (AudioSources.empty()) return false;
    for (const auto& s : AudioSources)
        if (!s || s->gameObject()->IsDestroyed()) return false;
    return true;
}

// Playing, pausing and stopping reach sources only through here, so one null test covers a bad
// index, a lost handle and a destroyed object.
eng::AudioSource* AudiosHandler::GetSource(size_t index) const {
    if (index >= AudioSources.size()) return nullptr;
    eng::AudioSource* s = AudioSources[index].Get();
    return s && !s->gameObject()->IsDestroyed() ? s : nullptr;
}

void AudiosHandler::RemapReferences(const eng::CloneMap& map) {
    // A new handle member would need the same treatment here.
    for (auto& s : AudioSources) map.Fix(s);
}

// ---------------------------------------------------------------------------------------------
// Music

void AudiosHandler::PlayBgm(const eng::AudioClipRef& audio, bool isLooping) {
    eng::AudioSource* s = MusicSource();
    if (!s) return;
    s->Stop();  // a new request starts its track from the top, even one that was paused
    s->SetClip(audio);
    s->SetLoop(isLooping);
    s->SetPitch(1);
    s->SetVolume(m_bgmVolume);
    // With music off the track is still loaded, so a later EnabledBgm(true) can start it.
    if (m_bgmEnabled) s->Play();
}

void AudiosHandler::PauseBgm() {
    if (eng::AudioSource* s = MusicSource()) s->Pause();
}

void AudiosHandler::ResumeBgm() {
    // Only paused music goes on: a stopped track must not come back, least of all with the
    // music switched off (switching off stops the source, so it is never paused then).
    if (eng::AudioSource* s = MusicSource()) s->UnPause();
}

void AudiosHandler::StopBgm() {
    if (eng::AudioSource* s = MusicSource()) s->Stop();
}

void AudiosHandler::SetBGMVolume(float volume) {
    // Kept even when there is no source, for the next PlayBgm to apply.
    m_bgmVolume = volume;
    if (eng::AudioSource* s = MusicSource()) s->SetVolume(volume);
}

// Switching on starts whatever clip the source already holds, unlike SetMusicOn, which loads BGM.
void AudiosHandler::EnabledBgm(bool isEnabled) {
    m_bgmEnabled = isEnabled;
    eng::AudioSource* s = MusicSource();
    if (!s) return;
    if (!isEnabled)
        s->Stop();
    else if (!s->isPlaying())
        s->Play();  // music already playing carries on rather than starting over
}

void AudiosHandler::SetMusicOn(bool on) {
    if (!on) {
        EnabledBgm(false);
        return;
    }
    // Must be set before PlayBgm, which reads it to decide whether to start.
    m_bgmEnabled = true;
    eng::AudioSource* s = MusicSource();
    if (!s || !BGM) return;
    // Repeating the call does not restart the track, but a different clip on the source is
    // replaced by BGM.
    if (s->clip() == BGM && s->isPlaying()) return;
    PlayBgm(BGM, true);
}

// ---------------------------------------------------------------------------------------------
// Effects

eng::AudioSource* AudiosHandler::ChooseSfxSource() const {
    // Starts at 1 to leave the music alone. With four sources, if 1 and 2 are playing and 3 is
    // not, 3 is taken; if all three are playing, 1 is. A paused source counts as free.
    for (size_t i = 1; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i); s && !s->isPlaying()) return s;
    // Every effect channel is busy: the first one is cut off.
    return GetSource(1);
}

void AudiosHandler::PlaySfx(const eng::AudioClipRef& audio, const AudioOptions& options) {
    const SfxSettings settings = ReadSfxOptions(options, m_sfxVolume);
    eng::AudioSource* s = ChooseSfxSource();
    if (!s) {
        eng::Log::Warning("AudiosHandler: no effect source to play " +
                          (audio ? audio->name : std::string("nothing")) + " (the pool is not built)");
        return;
    }
    s->Stop();  // a paused source holding this very clip would otherwise resume mid-sound
    s->SetClip(audio);
    s->SetPitch(settings.pitch);
    s->SetVolume(settings.volume);
    s->SetLoop(settings.loop);
    s->SetPanStereo(settings.pan);
    // With effects off the request is dropped for good: EnabledSfx does not start it later.
    if (m_sfxEnabled) s->Play();
}

eng::AudioSource* AudiosHandler::FindSourceFor(const eng::AudioClipRef& audio, ClipAction action) const {
    if (!audio) return nullptr;
    // Slot 0 is searched too, so naming the clip the music is playing acts on the music. If
    // sources 2 and 3 both sound the clip, only 2 is affected.
    for (size_t i = 0; i < AudioSources.size(); ++i) {
        eng::AudioSource* s = GetSource(i);
        if (!s || s->clip() != audio) continue;
        // A source that merely still names the clip (its sound over) must not hide one that is
        // actually sounding it further along.
        const bool applies = action == ClipAction::Pause    ? s->isPlaying()
                             : action == ClipAction::Resume ? s->isPaused()
                                                            : s->isPlaying() || s->isPaused();
        if (applies) return s;
    }
    return nullptr;
}

void AudiosHandler::PauseSfx(const eng::AudioClipRef& audio) {
    // Only pausing depends on the switch; ResumeSfx and StopSFX work with effects off as well.
    if (!m_sfxEnabled) return;
    if (eng::AudioSource* s = FindSourceFor(audio, ClipAction::Pause)) s->Pause();
}

void AudiosHandler::ResumeSfx(const eng::AudioClipRef& audio) {
    if (eng::AudioSource* s = FindSourceFor(audio, ClipAction::Resume)) s->UnPause();
}

void AudiosHandler::StopSFX(const eng::AudioClipRef& audio) {
    if (eng::AudioSource* s = FindSourceFor(audio, ClipAction::Stop)) s->Stop();
}

void AudiosHandler::PlayPuzzleSfx(Sfx sfx, double volume, bool loop) {
    const eng::AudioClipRef* clip = nullptr;
    switch (sfx) {
        case Sfx::FitBattery:
            clip = &FitBattery;
            break;
        case Sfx::PopOutBattery:
            clip = &PopOutBattery;
            break;
        case Sfx::SuccessLightOn:
            clip = &SuccessLightOn;
            break;
        case Sfx::FitSuccessElectricityBattery:
            clip = &FitSuccessElectricityBattery;
            break;
        case Sfx::FitFailElectricityBattery:
            clip = &FitFailElectricityBattery;
            break;
        case Sfx::FullyFitElectricityBattery:
            clip = &FullyFitElectricityBattery;
            break;
        case Sfx::BoxBreak:
            clip = &BoxBreak;
            break;
        case Sfx::CoverClose:
            clip = &CoverClose;
            break;
        case Sfx::CoverOpen:
            clip = &CoverOpen;
            break;
        case Sfx::GoldenBaseRemoved:
            clip = &GoldenBaseRemoved;
            break;
    }
    // Null only for a value with no case above; a clip member left unset passes and reaches
    // PlaySfx empty.
    if (!clip) return;
    // The volume is passed each time, so m_sfxVolume does not set the starting level here; loop is
    // left out when false because that is the default.
    if (loop)
        PlaySfx(*clip, {{"volume", volume}, {"loop", true}});
    else
        PlaySfx(*clip, {{"volume", volume}});
}

void AudiosHandler::StopAllSfx() {
    for (size_t i = 1; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i)) s->Stop();
}

void AudiosHandler::SetSFXVolume(float volume) {
    m_sfxVolume = volume;
    // Overrides the level each effect was started with: one begun at 0.2 jumps to the new volume.
    for (size_t i = 1; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i)) s->SetVolume(volume);
}

void AudiosHandler::EnabledSfx(bool isEnabled) {
    m_sfxEnabled = isEnabled;
    if (!isEnabled) StopAllSfx();
}

// ---------------------------------------------------------------------------------------------
// All channels

void AudiosHandler::PauseAll() {
    // Effects paused here count as free, so a PlaySfx before ResumeAll can take over a slot, and
    // the sound it held does not come back.
    for (size_t i = 0; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i)) s->Pause();
}

void AudiosHandler::ResumeAll(const eng::AudioClipRef& /*audio*/) {
    // Resuming replays nothing that had already finished or been stopped.
    for (size_t i = 0; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i)) s->UnPause();
}

// The switches stay as they are, so the next request plays normally.
void AudiosHandler::StopAll() {
    for (size_t i = 0; i < AudioSources.size(); ++i)
        if (eng::AudioSource* s = GetSource(i)) s->Stop();
}

// Switching on can start the music again, but no effect.
void AudiosHandler::EnabledAll(bool isEnabled) {
    EnabledSfx(isEnabled);
    EnabledBgm(isEnabled);
}
