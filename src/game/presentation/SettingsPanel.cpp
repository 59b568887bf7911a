#include "presentation/SettingsPanel.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "presentation/AudiosHandler.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleViews.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";
}  // namespace

AudiosHandler* SettingsPanel::Audio() const {
    GameSaver* gs = Registry::Saver();
    return gs ? gs->GetAudiosHandler() : nullptr;
}

void SettingsPanel::Start() {
    Init();
}

void SettingsPanel::Init() {
    if (AudiosHandler* audio = Audio()) {
        audio->EnabledSfx(ReadStored(kSoundEffectsKey, true));
        // Off on a fresh install: the game plays no music until the player asks for it.
        audio->SetMusicOn(ReadStored(kMusicKey, false));
    }
    if (!subscribed_) {
        subscribed_ = true;
        EventHandler::GameResetEvent.Add(
            EventHandler::Bind<EventHandler::GameDelegate>(this, &SettingsPanel::OnResetGame));
    }
    DoClosePanel();
    // No start-up trace line: the panel is not one of the registry's components, and the trace of
    // the start-up sequence stays as it was.
}

bool SettingsPanel::ReadStored(std::string_view key, bool fallback) const {
    eng::SettingsStore& store = eng::Engine::Current().settings();
    if (!store.HasKey(key)) return fallback;
    std::string value = store.GetString(key);
    if (value == kTrue) return true;
    if (value == kFalse) return false;
    eng::Log::Warning("SettingsPanel: stored \"" + std::string(key) + "\" is neither true nor false; using " +
                      (fallback ? kTrue : kFalse));
    return fallback;
}

void SettingsPanel::Remember(std::string_view key, bool on) {
    eng::Engine::Current().settings().SetString(key, on ? kTrue : kFalse);
    // Written through as a purchase is: the record goes to the store, and the store to disk when
    // its write interval allows (the app going to the background commits it in any case).
    if (auto* ds = TechHandler::DatastoreHandler()) ds->SaveGameDbToDiskIfOk();
}

void SettingsPanel::Update() {
    if (!isPanelOut) return;
    if (eng::GameObject* restart = RestartLevelButtonObj.Get())
        if (restart->activeSelf() != CanRestartLevel()) restart->SetActive(CanRestartLevel());
}

void SettingsPanel::DoOpenPanel() {
    isPanelOut = true;
    if (eng::GameObject* panel = PanelObj.Get()) panel->SetActive(true);
    Refresh();
}

void SettingsPanel::DoClosePanel() {
    isPanelOut = false;
    if (eng::GameObject* panel = PanelObj.Get()) panel->SetActive(false);
}

bool SettingsPanel::IsSoundEffectsOn() const {
    AudiosHandler* audio = Audio();
    return audio && audio->isSfxEnabled();
}

bool SettingsPanel::IsMusicOn() const {
    AudiosHandler* audio = Audio();
    return audio && audio->isBgmEnabled();
}

bool SettingsPanel::IsVibrationOn() const {
    return GameHandler::IsVibrationOn();
}

void SettingsPanel::DoToggleSoundEffects() {
    AudiosHandler* audio = Audio();
    if (!audio) return;
    audio->EnabledSfx(!audio->isSfxEnabled());
    Remember(kSoundEffectsKey, audio->isSfxEnabled());
    Refresh();
}

void SettingsPanel::DoToggleMusic() {
    AudiosHandler* audio = Audio();
    if (!audio) return;
    audio->SetMusicOn(!audio->isBgmEnabled());
    Remember(kMusicKey, audio->isBgmEnabled());
    Refresh();
}

void SettingsPanel::DoToggleVibration() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    bool on = !ds->GameDatabase().GamingEnableVibrate;
    ds->GameDatabase().GamingEnableVibrate = on;
    ds->SaveGameDbToDiskIfOk();
    // Switching on answers with a pulse, so the player feels what they chose.
    if (on) GameHandler::DoHaptic(eng::HapticType::Selection);
    Refresh();
}

bool SettingsPanel::CanRestartLevel() const {
    GameSaver* gs = Registry::Saver();
    return gs && gs->isGameStart && !gs->isGameStartAnimating && !gs->isGameEnd;
}

void SettingsPanel::DoRestartLevel() {
    if (!CanRestartLevel()) return;
    GameSaver* gs = Registry::Saver();
    PuzzleFlow* gm = gs ? ViewOf<PuzzleFlow>(gs->GameManager) : nullptr;
    if (!gm) return;
    DoClosePanel();
    // Given up: the level is dealt anew, and the count reaches the disk before the new deal shows.
    if (LevelSaver* ls = gs->GetLevelSaver()) {
        ls->DoEndLevelAttempt(false);
        if (auto* ds = TechHandler::DatastoreHandler()) ds->SaveGameDbToDiskIfOk();
    }
    gm->DoResetGame();
    gm->DoReadyGame();
}

void SettingsPanel::OnResetGame(eng::GameObject*) {
    DoClosePanel();
}

void SettingsPanel::Refresh() {
    auto show = [this](const SwitchView& view, bool on) {
        if (eng::Image* img = view.Image.Get()) img->color = on ? SwitchOnColor : SwitchOffColor;
        if (eng::Text* text = view.StateText.Get()) text->text = on ? kOnText : kOffText;
    };
    show(SoundEffectsSwitch, IsSoundEffectsOn());
    show(MusicSwitch, IsMusicOn());
    show(VibrationSwitch, IsVibrationOn());
    if (eng::GameObject* restart = RestartLevelButtonObj.Get()) restart->SetActive(CanRestartLevel());
}
