#pragma once
// The fixture of the tests that play the game itself: the start-up scene on a fresh engine, taps on
// the play surface, a level begun past its home screen, and exchanges on the board as it stands.

#include "TestSupport.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "rules/BoardModel.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace test {

class GameTest : public EngineTest {
  protected:
    // Builds the game with `o` and starts it (a fresh record unless the folder holds one); back at
    // the home screen once the first board's groups are there (at most two seconds).
    void StartGame(const scene::Options& o) {
        game_ = scene::BuildStartupScene(engine(), o);
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        for (int i = 0; i < 120 && Levels().NowTotalLevelGroupList.empty(); ++i) Frames(1);
    }
    // A tap on the play surface, and the frame that takes it.
    void Tap() {
        engine().input().QueuePointerDown({300, 300});
        engine().input().QueuePointerUp({300, 300});
        Frames(1);
    }
    // After `wait` seconds, a tap past the home screen; back once every battery of the board has
    // landed and the level is being played.
    void TapToPlay(double wait = 0) {
        RunSeconds(wait);
        Tap();
        RunSeconds(5);
        ASSERT_TRUE(gs_->isGameStart);
        ASSERT_FALSE(gs_->isGameStartBlocked);
    }
    // Frames until the board has settled as the board model leaves it (or the level ended).
    void Settle() {
        for (int i = 0; i < 60 * 30 && !gs_->isGameEnd && !puzzle::IsSettled(puzzle::ReadBoard(*gs_).board);
             ++i)
            Frames(1);
    }
    // The player's exchange of the two bases of `m` on the board as it stands.
    void Exchange(const puzzle::BoardMove& m) {
        const puzzle::SceneBoard now = puzzle::ReadBoard(*gs_);
        gs_->GetPlayerSaver()->GetPlayerManager()->DoExchangeBattery(now.BaseOf(m.from).Get(),
                                                                     now.BaseOf(m.to).Get());
    }
    LevelSaver& Levels() { return *gs_->GetLevelSaver(); }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
};

}  // namespace test
