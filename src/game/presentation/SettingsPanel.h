#pragma once
// The player's settings: a panel opened from the home and in-game screens with switches for sound
// effects, music and vibration, and a way to start the level being played over.
//
// The switches are remembered across runs: the two sound switches in the settings store (keys
// below, "true" or "false"), vibration in the player's record (`GamingEnableVibrate`). A fresh
// install has sound effects and vibration on and music off.

#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class AudiosHandler;
class GameSaver;

class SettingsPanel : public BaseGameScript {
    ENGINE_COMPONENT(SettingsPanel)
  public:
    static constexpr std::string_view kSoundEffectsKey = "SettingsSoundEffectsEnabled";
    static constexpr std::string_view kMusicKey = "SettingsMusicEnabled";
    static constexpr const char* kOnText = "On";
    static constexpr const char* kOffText = "Off";

    // One switch as drawn: its button's picture and the word on it.
    struct SwitchView {
        eng::Handle<eng::Image> Image;
        eng::Handle<eng::Text> StateText;
    };

    SettingsPanel() { WantCallbacks(eng::kCallbackStart | eng::kCallbackUpdate); }

    // Set in the scene.
    eng::Handle<eng::GameObject> PanelObj;               // the whole panel with its backdrop
    eng::Handle<eng::GameObject> RestartLevelButtonObj;  // shown only while a level is being played
    SwitchView SoundEffectsSwitch;
    SwitchView MusicSwitch;
    SwitchView VibrationSwitch;
    eng::Rgba SwitchOnColor{0.10f, 0.50f, 0.25f, 1};
    eng::Rgba SwitchOffColor{0.36f, 0.38f, 0.44f, 1};

    bool isPanelOut = false;

    // Reads the remembered switches and applies them to the sound and the record, once the game
    // has started up (the audio pool and the record exist by then).
    void Start() override;
    void Init() override;
    // While the panel is out, the restart button follows the game: a level starting or ending
    // under it shows or hides the button.
    void Update() override;

    void DoOpenPanel();
    void DoClosePanel();
    void DoToggleSoundEffects();
    void DoToggleMusic();
    void DoToggleVibration();
    // The same reset and ready as the tap after a lost level: the level starts over from its
    // home screen. Does nothing unless a level is being played.
    void DoRestartLevel();

    bool IsSoundEffectsOn() const;
    bool IsMusicOn() const;
    bool IsVibrationOn() const;
    // A level is in play: started, its start animation over, not ended. Before that a start is
    // still under way (its delayed steps would land in the restarted round); after it the result
    // screen's own taps take over.
    bool CanRestartLevel() const;

    void OnResetGame(eng::GameObject* sender);

  private:
    AudiosHandler* Audio() const;
    void Refresh();
    void Remember(std::string_view key, bool on);
    bool ReadStored(std::string_view key, bool fallback) const;
    bool subscribed_ = false;
};
