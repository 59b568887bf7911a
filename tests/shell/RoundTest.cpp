// One play-through's work ends with it: effects spawned while playing leave the screen, and a
// reset in any phase leaves a clean home screen, with nothing of the abandoned round acting later.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "TestSupport.h"
#include "engine/Services.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"

namespace {

class RoundTest : public test::GameTest {
  protected:
    void SetUp() override {
        auto analytics = std::make_unique<eng::RecordingAnalytics>();
        analytics_ = analytics.get();
        engine().SetAnalytics(std::move(analytics));
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        gui_ = gs_->GetGUIHandler();
        RunSeconds(0.5);
    }

    bool Shown(const eng::Handle<eng::GameObject>& h) { return h.Get() && h.Get()->activeInHierarchy(); }

    // Flying gems and fever-icon ghosts still in their layers (the gem layer's own template and
    // scoring text do not count).
    int EffectClones() {
        const eng::GameObject* kept[] = {gui_->GamingGemImageTemplate.Get()->gameObject(),
                                         gui_->GamingScoringText.Get()->gameObject()};
        int n = 0;
        for (eng::GameObject* layer :
             {gui_->GamingAnimationGemParentObj.Get(), gui_->GamingFeverTimeIconGhostParentObj.Get()})
            for (eng::GameObject* o : layer->children())
                if (!o->IsDestroyed() && std::find(std::begin(kept), std::end(kept), o) == std::end(kept))
                    ++n;
        return n;
    }
    int Reports(const std::string& event) {
        return static_cast<int>(std::count_if(analytics_->reports.begin(), analytics_->reports.end(),
                                              [&](const auto& r) { return r.event == event; }));
    }
    bool AnyHintShown() {
        return std::any_of(gui_->FixedTutorialObjsList.begin(), gui_->FixedTutorialObjsList.end(),
                           [&](const auto& h) { return Shown(h); });
    }

    eng::RecordingAnalytics* analytics_ = nullptr;
    GUIHandler* gui_ = nullptr;
};

TEST_F(RoundTest, FiveAutoplayedLevelsStartWithNoEffectLeftOnScreen) {
    scene::Autoplayer player(5);
    int levels = 0, starts = 0, maxClones = 0;
    player.onLevel = [&](const scene::AutoplayResult&) { ++levels; };
    bool wasStarted = false;
    for (long frame = 0; frame < 60L * 60 * 20 && !player.Done(); ++frame) {
        player.Tick(engine(), game_);
        engine().Frame(1.0 / 60.0);
        maxClones = std::max(maxClones, EffectClones());
        if (gs_->isGameStart && !wasStarted) {
            ++starts;
            EXPECT_EQ(EffectClones(), 0) << "at the start of level " << starts;
        }
        wasStarted = gs_->isGameStart;
    }
    EXPECT_EQ(levels, 5);
    EXPECT_GE(starts, 5);
    EXPECT_GT(maxClones, 0) << "the levels should have flown gems at all";
    // The fever icon's ghosts go on behind the last result screen; the next level takes them away.
    gs_->GetGameManager()->DoFirstGame();
    Frames(1);
    EXPECT_EQ(EffectClones(), 0);
}

// Resets at a moment of each phase, the way the debug menu's "Reset all Game Data" does, and
// checks the home screen that follows, a few seconds on.
TEST_F(RoundTest, AResetInAnyPhaseLeavesACleanHomeScreenAndNoWorkOfTheOldRound) {
    struct Case {
        const char* phase;
        std::function<void()> reach;
        int startedReports;  // how many games had started by the reset
    };
    auto startLevel = [this] {
        Tap();
        RunSeconds(GameManager::kStartAnimationSeconds + 0.2);
    };
    auto scoreGem = [this] { gs_->GetGameManager()->DoScored(nullptr, 1, false, LevelGoalType::NONE); };
    const Case cases[] = {
        {"ready, before the home screen shows",
         [this] {
             gs_->GetGameManager()->DoFirstGame();
             RunSeconds(0.2);
         },
         0},
        {"start animation, 1.3 s in",
         [this] {
             Tap();
             RunSeconds(1.3);
         },
         0},
        {"start animation, waiting on the hint",
         [this] {
             Tap();
             RunSeconds(GameManager::kStartAnimationSeconds - 0.1);
         },
         0},
        {"play, gems in flight",
         [=, this] {
             startLevel();
             scoreGem();
             Frames(3);
         },
         1},
        {"win animation, 2 s in",
         [=, this] {
             startLevel();
             scoreGem();
             gs_->GetGameManager()->DoEndGame(true);
             RunSeconds(2);
         },
         1},
        {"win animation, in the light-bulb finale",
         [=, this] {
             startLevel();
             gs_->GetGameManager()->DoEndGame(true);
             RunSeconds(5.6);
         },
         1},
        {"loss animation",
         [=, this] {
             startLevel();
             gs_->GetGameManager()->DoEndGame(false);
             RunSeconds(0.7);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        engine_.reset();
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        SetUp();
        c.reach();
        const int finishedBefore = Reports("game_finished");
        game_->_ResetAllGameData();
        RunSeconds(8);  // longer than any phase delay or animation of the old round

        EXPECT_TRUE(Shown(gui_->HomeUIGroup));
        EXPECT_FALSE(Shown(gui_->GamingUIGroup));
        EXPECT_FALSE(Shown(gui_->ResultUIGroup));
        EXPECT_FALSE(AnyHintShown());
        EXPECT_FALSE(gs_->isGameTutorialing);
        EXPECT_TRUE(gs_->isGameReady);
        EXPECT_FALSE(gs_->isGameStart || gs_->isGameEnd);
        EXPECT_EQ(EffectClones(), 0);
        EXPECT_EQ(engine().time().timeScale, 1.0f);
        CameraHandler* cam = gs_->GetCameraHandler();
        EXPECT_FALSE(cam->MainCameraBlur.Get()->enabled());
        EXPECT_EQ(cam->GetNowCameraGroupIndex(), cam->StartCameraIndex);
        LevelSaver* ls = gs_->GetLevelSaver();
        EXPECT_FALSE(Shown(ls->EndingOnLightBulbObj));
        EXPECT_EQ(ls->GetNowLevel(), 1);
        EXPECT_EQ(Reports("game_started"), c.startedReports);
        EXPECT_EQ(Reports("game_finished"), finishedBefore);

        // The new round plays as a first one does.
        Tap();
        RunSeconds(GameManager::kStartAnimationSeconds + 0.2);
        EXPECT_TRUE(gs_->isGameStart);
        EXPECT_FALSE(gs_->isGameStartBlocked);
        EXPECT_EQ(Reports("game_started"), c.startedReports + 1);
    }
}

}  // namespace
