// The settings panel in the real start-up scene: its buttons by name, what each switch changes in
// the sound and the haptic pulses, the switches remembered by a second run on the same data, and
// the restart of the level being played.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "presentation/AudiosHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/SettingsPanel.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

class SettingsPanelTest : public test::EngineTest {
  protected:
    void SetUp() override { Boot(); }
    // A run of the game on this test's data folder; a second call is the next launch.
    void Boot(int level = 0) {
        if (game_) {
            engine().ApplicationPause(true);  // the app leaves: records saved, store committed
            engine().settings().Flush();
            engine_.reset();
            engine_ = std::make_unique<eng::Engine>(MakeConfig());
        }
        game_ = scene::BuildStartupScene(engine(), {.testMode = false, .startLevel = level});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        audio_ = gs_->GetAudiosHandler();
        panel_ = scene().FindObjectOfType<SettingsPanel>();
        ASSERT_NE(panel_, nullptr);
        RunSeconds(0.6);  // the home screen is up
    }
    // Presses the active button whose object is `name`, as a script's `button` line does; false
    // when there was none.
    bool Press(const std::string& name) {
        engine().input().QueueButtonPress(name);
        Frames(1);
        for (auto& missing : engine().missingButtons())
            if (missing == name) return false;
        return true;
    }
    size_t Pulses() { return static_cast<eng::RecordingHaptics&>(engine().haptics()).played.size(); }
    eng::AudioSource* Music() { return audio_->GetSource(0); }
    bool MusicPlaying() { return Music()->isPlaying() && Music()->clip() == audio_->BGM; }
    bool Vibration() { return TechHandler::DatastoreHandler()->GameDatabase().GamingEnableVibrate; }
    void StartPlay() {
        engine().input().QueuePointerDown({562, 2330});
        engine().input().QueuePointerUp({562, 2330});
        RunSeconds(4.1);
        // Put away the first level's hint, if any.
        engine().input().QueuePointerDown({562, 2330});
        engine().input().QueuePointerUp({562, 2330});
        Frames(1);
    }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    AudiosHandler* audio_ = nullptr;
    SettingsPanel* panel_ = nullptr;
};

TEST_F(SettingsPanelTest, AFreshInstallHasEffectsAndVibrationOnAndNoMusic) {
    EXPECT_TRUE(panel_->IsSoundEffectsOn());
    EXPECT_FALSE(panel_->IsMusicOn());
    EXPECT_TRUE(panel_->IsVibrationOn());
    EXPECT_FALSE(Music()->isPlaying());
    EXPECT_EQ(Pulses(), 4u) << "the start-up's four pulses, vibration being on";
    EXPECT_FALSE(panel_->isPanelOut);
    EXPECT_FALSE(panel_->PanelObj.Get()->activeInHierarchy());
}

TEST_F(SettingsPanelTest, OpensFromHomeAndGameAndClosesByButtonOrBackdrop) {
    struct Case {
        bool inGame;
        const char* opener;
        const char* closer;
    };
    const Case cases[] = {{false, "Home Settings Button", "Settings Close Button"},
                          {false, "Home Settings Button", "Settings Backdrop"},
                          {true, "Gaming Settings Button", "Settings Close Button"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + " then " + c.closer);
        if (c.inGame && !gs_->isGameStart) StartPlay();
        ASSERT_TRUE(Press(c.opener));
        EXPECT_TRUE(panel_->isPanelOut);
        EXPECT_TRUE(panel_->PanelObj.Get()->activeInHierarchy());
        ASSERT_TRUE(Press(c.closer));
        EXPECT_FALSE(panel_->isPanelOut);
        EXPECT_FALSE(panel_->PanelObj.Get()->activeInHierarchy());
    }
}

TEST_F(SettingsPanelTest, APressOnTheOpenPanelNeverReachesTheGame) {
    ASSERT_TRUE(Press("Home Settings Button"));
    // A player's tap beside the panel closes it; the home screen does not take it as "start".
    engine().input().QueuePointerDown({562, 2330});
    engine().input().QueuePointerUp({562, 2330});
    Frames(1);
    EXPECT_FALSE(gs_->isGameStart);
    EXPECT_FALSE(panel_->isPanelOut);
    // A tap on the panel itself, between its rows, does nothing at all.
    ASSERT_TRUE(Press("Home Settings Button"));
    engine().input().QueuePointerDown({562, 1218 + 420});
    engine().input().QueuePointerUp({562, 1218 + 420});
    Frames(1);
    EXPECT_FALSE(gs_->isGameStart);
    EXPECT_TRUE(panel_->isPanelOut);
}

TEST_F(SettingsPanelTest, SwitchesChangeWhatPlaysAndVibrates) {
    ASSERT_TRUE(Press("Home Settings Button"));
    auto stateText = [](const SettingsPanel::SwitchView& v) { return v.StateText.Get()->text; };

    // Music on: the background clip loops on the music source; off again: it stops.
    ASSERT_TRUE(Press("Settings Music Button"));
    EXPECT_TRUE(MusicPlaying());
    EXPECT_TRUE(Music()->loop());
    EXPECT_FLOAT_EQ(Music()->volume(), audio_->GetBGMVolume());
    EXPECT_EQ(stateText(panel_->MusicSwitch), "On");
    ASSERT_TRUE(Press("Settings Music Button"));
    EXPECT_FALSE(Music()->isPlaying());
    EXPECT_EQ(stateText(panel_->MusicSwitch), "Off");

    // Effects off: a request sets up a source but nothing sounds, and the music channel is not
    // touched by the effects switch.
    ASSERT_TRUE(Press("Settings Music Button"));
    ASSERT_TRUE(Press("Settings Sound Effects Button"));
    EXPECT_EQ(stateText(panel_->SoundEffectsSwitch), "Off");
    audio_->PlaySfx(audio_->FitBattery, {{"volume", 0.3}});
    EXPECT_EQ(audio_->GetSource(1)->clip(), audio_->FitBattery);
    EXPECT_FALSE(audio_->GetSource(1)->isPlaying());
    EXPECT_TRUE(MusicPlaying());
    ASSERT_TRUE(Press("Settings Sound Effects Button"));
    audio_->PlaySfx(audio_->FitBattery, {{"volume", 0.3}});
    EXPECT_TRUE(audio_->GetSource(1)->isPlaying());

    // Vibration off: no pulse of the game gets out, whoever asks; on again: one pulse answers.
    ASSERT_TRUE(Press("Settings Vibration Button"));
    EXPECT_FALSE(Vibration());
    EXPECT_EQ(stateText(panel_->VibrationSwitch), "Off");
    size_t before = Pulses();
    game_->DoEnableVibrates();
    GameHandler::DoHaptic(eng::HapticType::HeavyImpact);
    EXPECT_EQ(Pulses(), before);
    ASSERT_TRUE(Press("Settings Vibration Button"));
    EXPECT_TRUE(Vibration());
    EXPECT_EQ(Pulses(), before + 1);
    GameHandler::DoHaptic(eng::HapticType::HeavyImpact);
    EXPECT_EQ(Pulses(), before + 2);
}

TEST_F(SettingsPanelTest, TheNextRunRemembersTheSwitches) {
    ASSERT_TRUE(Press("Home Settings Button"));
    for (const char* name :
         {"Settings Music Button", "Settings Sound Effects Button", "Settings Vibration Button"})
        ASSERT_TRUE(Press(name)) << name;
    Boot();
    EXPECT_TRUE(panel_->IsMusicOn());
    EXPECT_TRUE(MusicPlaying()) << "music plays from the start when it was left on";
    EXPECT_FALSE(panel_->IsSoundEffectsOn());
    EXPECT_FALSE(Vibration());
    EXPECT_EQ(Pulses(), 0u) << "no start-up pulses with vibration off";
    // And back: the run after that has the defaults' values again.
    ASSERT_TRUE(Press("Home Settings Button"));
    for (const char* name :
         {"Settings Music Button", "Settings Sound Effects Button", "Settings Vibration Button"})
        ASSERT_TRUE(Press(name)) << name;
    Boot();
    EXPECT_FALSE(panel_->IsMusicOn());
    EXPECT_FALSE(Music()->isPlaying());
    EXPECT_TRUE(panel_->IsSoundEffectsOn());
    EXPECT_TRUE(Vibration());
}

TEST_F(SettingsPanelTest, AStoredValueThatIsNotASwitchGivesTheDefaultAndAWarning) {
    engine().settings().SetString(SettingsPanel::kMusicKey, "loud");
    engine().settings().SetString(SettingsPanel::kSoundEffectsKey, "1");
    std::vector<std::string> warnings;
    int token = eng::Log::AddListener([&](const std::string& m, const std::string&, eng::LogType t) {
        if (t == eng::LogType::Warning) warnings.push_back(m);
    });
    Boot();
    eng::Log::RemoveListener(token);
    EXPECT_FALSE(panel_->IsMusicOn());
    EXPECT_TRUE(panel_->IsSoundEffectsOn());
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("SettingsSoundEffectsEnabled"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("SettingsMusicEnabled"), std::string::npos) << warnings[1];
}

TEST_F(SettingsPanelTest, RestartLevelStartsTheSameLevelOverOnlyDuringPlay) {
    Boot(3);
    LevelSaver* ls = gs_->GetLevelSaver();
    ASSERT_TRUE(Press("Home Settings Button"));
    EXPECT_FALSE(Press("Settings Restart Level Button")) << "nothing to restart on the home screen";
    ASSERT_TRUE(Press("Settings Close Button"));

    // During the start animation the restart is not offered yet.
    engine().input().QueuePointerDown({562, 2330});
    engine().input().QueuePointerUp({562, 2330});
    RunSeconds(1);
    ASSERT_TRUE(gs_->isGameStartAnimating);
    ASSERT_TRUE(Press("Gaming Settings Button"));
    EXPECT_FALSE(panel_->RestartLevelButtonObj.Get()->activeInHierarchy());
    // It comes up under the open panel once play runs.
    RunSeconds(3.2);
    ASSERT_FALSE(gs_->isGameStartAnimating);
    EXPECT_TRUE(panel_->RestartLevelButtonObj.Get()->activeInHierarchy());

    const int movesAtStart = ls->NowMoveSteps;
    ls->NowMoveSteps -= 5;  // as if moves had been spent
    ASSERT_TRUE(Press("Settings Restart Level Button"));
    EXPECT_FALSE(panel_->isPanelOut);
    EXPECT_FALSE(gs_->isGameStart);
    EXPECT_TRUE(gs_->isGameReady);
    RunSeconds(0.6);
    EXPECT_EQ(ls->GetNowLevel(), 3);
    EXPECT_EQ(TechHandler::DatastoreHandler()->GameDatabase().GamingFinalLevel, 3);
    EXPECT_TRUE(gs_->GetGUIHandler()->HomeUIGroup.Get()->activeInHierarchy());
    EXPECT_EQ(ls->NowMoveSteps, movesAtStart) << "the level starts over with all its moves";
    // And it plays again from its home screen.
    engine().input().QueuePointerDown({562, 2330});
    engine().input().QueuePointerUp({562, 2330});
    RunSeconds(4.1);
    EXPECT_TRUE(gs_->isGameStart);
    EXPECT_FALSE(gs_->isGameStartBlocked);

    // After the level has ended the result screen's taps take over.
    gs_->GetGameManager()->DoEndGame(false);
    panel_->DoOpenPanel();
    EXPECT_FALSE(panel_->RestartLevelButtonObj.Get()->activeInHierarchy());
    panel_->DoRestartLevel();
    EXPECT_TRUE(gs_->isGameEnd) << "no restart once the level is over";
}

}  // namespace
