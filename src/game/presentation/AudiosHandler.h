#pragma once
// The game's sound: a fixed pool of audio sources built once at start-up, source 0 for music and
// the rest for effects, with on/off switches and volumes for each channel (in memory only).
//
// Effects are asked for with a clip and a few named options:
//   audios->PlaySfx(audios->SuccessLightOn, {{"volume", 0.2}, {"loop", true}});
// The keys are "pitch" (number), "volume" (number, 0..1), "loop" (flag) and "pan" (number,
// -1 left .. 1 right). A value of the wrong kind for its key is ignored with a warning, so the
// default for that key applies; unknown keys are ignored the same way.

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/Audio.h"
#include "engine/Object.h"
#include "puzzle/PuzzleViews.h"

// One option value: a number, a flag or a text. Texts are never valid for any key; they exist
// so that a caller's mistake shows up as a warning instead of turning silently into a flag.
class AudioOptionValue {
  public:
    AudioOptionValue(bool flag) : value_(flag) {}  // NOLINT: implicit, so option lists read plainly
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) AudioOptionValue(T number)
        : value_(static_cast<double>(number)) {}                                   // NOLINT
    AudioOptionValue(const char* text) : value_(std::string(text ? text : "")) {}  // NOLINT
    AudioOptionValue(std::string text) : value_(std::move(text)) {}                // NOLINT

    bool IsNumber() const { return std::holds_alternative<double>(value_); }
    bool IsFlag() const { return std::holds_alternative<bool>(value_); }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }
    double Number() const { return IsNumber() ? std::get<double>(value_) : 0.0; }
    bool Flag() const { return IsFlag() && std::get<bool>(value_); }
    const std::string& Text() const;
    // "number", "flag" or "text", for messages.
    const char* KindName() const;

  private:
    std::variant<double, bool, std::string> value_;
};

struct AudioOption {
    std::string key;
    AudioOptionValue value;
};
using AudioOptions = std::vector<AudioOption>;

// Options given the old way, as one flat list of alternating keys and values ("volume", 0.2,
// "loop", true). A list of odd length counts as no options at all; a pair whose key is not a
// text is skipped.
AudioOptions AudioOptionsFromList(const std::vector<AudioOptionValue>& items);

// What an effect request sets on its source once its options are read.
struct SfxSettings {
    float pitch = 1;
    float volume = 0;
    bool loop = false;
    float pan = 0;
};
// Reads `options` over the defaults (pitch 1, `defaultVolume`, no loop, centred); a later entry
// for a key wins over an earlier one.
SfxSettings ReadSfxOptions(const AudioOptions& options, float defaultVolume);

class AudiosHandler : public eng::Component, public PuzzleSounds {
    ENGINE_COMPONENT(AudiosHandler)
  public:
    // Clips, set in the scene. BGM plays only while the player has music switched on (see
    // SetMusicOn); nothing plays ButtonDown.
    eng::AudioClipRef BGM;
    eng::AudioClipRef ButtonDown;
    eng::AudioClipRef FitBattery;
    eng::AudioClipRef PopOutBattery;
    eng::AudioClipRef SuccessLightOn;
    eng::AudioClipRef FitSuccessElectricityBattery;
    eng::AudioClipRef FitFailElectricityBattery;
    eng::AudioClipRef FullyFitElectricityBattery;
    eng::AudioClipRef BoxBreak;
    eng::AudioClipRef CoverClose;
    eng::AudioClipRef CoverOpen;
    eng::AudioClipRef GoldenBaseRemoved;

    // Built by Init: index 0 plays music, 1 and up play effects.
    std::vector<eng::Handle<eng::AudioSource>> AudioSources;
    // How many sources Init builds; set in the scene.
    int m_maxAudioCount = 4;

    // Builds the pool on a child object named "Audio Sources". Calling it again keeps a pool that
    // is still whole, so a re-initialisation of the game does not pile up sources.
    void Init();

    // Music, on source 0.
    void PlayBgm(const eng::AudioClipRef& audio, bool isLooping = true);
    void PauseBgm();
    // Goes on with paused music; stopped music stays stopped.
    void ResumeBgm();
    void StopBgm();
    void SetBGMVolume(float volume);
    void EnabledBgm(bool isEnabled);
    bool isBgmEnabled() const { return m_bgmEnabled; }
    // The player's music switch: on, the background clip BGM plays looped on the music source
    // (carrying on if it already does); off, the music stops.
    void SetMusicOn(bool on);
    float GetBGMVolume() const { return m_bgmVolume; }

    // Effects, on sources 1 and up.
    void PlaySfx(const eng::AudioClipRef& audio, const AudioOptions& options = {});
    // The per-clip operations act on the first source of the whole pool that holds `audio` and
    // can take the action (playing, for a pause; paused, for a resume; either, for a stop).
    void PauseSfx(const eng::AudioClipRef& audio);
    void ResumeSfx(const eng::AudioClipRef& audio);
    void StopSFX(const eng::AudioClipRef& audio);
    void StopAllSfx() override;
    void PlayPuzzleSfx(Sfx sfx, double volume, bool loop) override;
    void SetSFXVolume(float volume);
    void EnabledSfx(bool isEnabled);
    bool isSfxEnabled() const { return m_sfxEnabled; }
    float GetSFXVolume() const { return m_sfxVolume; }

    // Every source.
    void PauseAll();
    // Goes on with every paused source. The clip is not used.
    void ResumeAll(const eng::AudioClipRef& audio = nullptr);
    void StopAll();
    void EnabledAll(bool isEnabled);

    // Source `index` of the pool, or nullptr when there is none (before Init, or gone).
    eng::AudioSource* GetSource(size_t index) const;

    void RemapReferences(const eng::CloneMap& map) override;

  private:
    eng::AudioSource* MusicSource() const { return GetSource(0); }
    eng::AudioSource* ChooseSfxSource() const;
    enum class ClipAction { Pause, Resume, Stop };
    eng::AudioSource* FindSourceFor(const eng::AudioClipRef& audio, ClipAction action) const;
    bool PoolIsWhole() const;

    bool m_sfxEnabled = true;
    bool m_bgmEnabled = true;
    // Used when a request names no volume; every request of the game names one.
    float m_sfxVolume = 0;
    float m_bgmVolume = 0.1f;
};
