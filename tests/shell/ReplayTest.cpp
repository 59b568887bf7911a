// A long session must not pile up: a level played again starts with exactly what it held the
// first time (scene objects and their components, tweens, routines), so an hour of play holds no
// more than its first levels did.

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

struct Start {
    int level = 0;
    eng::LiveCounts held;
};

class ReplayTest : public test::EngineTest {
  protected:
    // Lets the built-in player play from `level` on until `count` levels have started, noting what
    // the engine holds at each start (the tap that starts it: the last round's effects are gone
    // and nothing of the new one has begun). With `lose`, every play is left one move, so the
    // player's first exchange loses it and the level is played again (dealt anew).
    std::vector<Start> Starts(int level, size_t count, bool lose = false) {
        GameHandler* game = scene::BuildStartupScene(engine(), {false, level});
        engine().RunStarts();
        GameSaver* saver = game->GetGameSaver();
        scene::Autoplayer player(static_cast<int>(count));
        std::vector<Start> starts;
        bool wasPlaying = false;
        for (long frame = 0; frame < 60L * 60 * 30 && starts.size() < count; ++frame) {
            player.Tick(engine(), game);
            engine().Frame(1.0 / 60.0);
            if (saver->isGameStart && !wasPlaying) {
                starts.push_back({saver->GetLevelSaver()->GetNowLevel(), engine().Counts()});
                if (lose) saver->GetLevelSaver()->SetNowMoveSteps(1);
            }
            wasPlaying = saver->isGameStart;
        }
        return starts;
    }
};

TEST_F(ReplayTest, ALevelPlayedAgainStartsWithWhatItHeldTheFirstTime) {
    // Level 2 lost twice: two whole plays and a third start. Each is dealt anew, on the same layout
    // (a level without covers, whose lids would move as the colours say).
    const std::vector<Start> starts = Starts(2, 3, true);
    ASSERT_EQ(starts.size(), 3u);
    for (const Start& s : starts) ASSERT_EQ(s.level, 2) << "each play should have been lost";
    const eng::LiveCounts& first = starts.front().held;
    EXPECT_GT(first.objects, 0u);
    EXPECT_GT(first.components, first.objects / 2);
    EXPECT_GT(first.tweens, 0u);
    EXPECT_GT(first.routines, 0u);
    for (size_t i = 1; i < starts.size(); ++i) {
        const eng::LiveCounts& again = starts[i].held;
        EXPECT_EQ(again.objects, first.objects) << "start " << i + 1;
        EXPECT_EQ(again.components, first.components) << "start " << i + 1;
        EXPECT_EQ(again.tweens, first.tweens) << "start " << i + 1;
        EXPECT_EQ(again.routines, first.routines) << "start " << i + 1;
    }
}

}  // namespace
