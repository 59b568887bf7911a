// A long session must not pile up: a level played again starts with exactly what it held the
// first time (scene objects and their components, tweens, routines), so an hour of play holds no
// more than its first levels did.

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/Engine.h"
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
    // and nothing of the new one has begun).
    std::vector<Start> Starts(int level, size_t count) {
        GameHandler* game = scene::BuildStartupScene(engine(), {false, level});
        engine().RunStarts();
        GameSaver* saver = game->GetGameSaver();
        scene::Autoplayer player(static_cast<int>(count), 1);
        std::vector<Start> starts;
        bool wasPlaying = false;
        for (long frame = 0; frame < 60L * 60 * 30 && starts.size() < count; ++frame) {
            player.Tick(engine(), game);
            engine().Frame(1.0 / 60.0);
            if (saver->isGameStart && !wasPlaying)
                starts.push_back({saver->GetLevelSaver()->GetNowLevel(), engine().Counts()});
            wasPlaying = saver->isGameStart;
        }
        return starts;
    }
};

TEST_F(ReplayTest, ALevelPlayedAgainStartsWithWhatItHeldTheFirstTime) {
    // The built-in player loses level 14 on seed 1, so it plays it again: two whole plays and a
    // third start.
    const std::vector<Start> starts = Starts(14, 3);
    ASSERT_EQ(starts.size(), 3u);
    for (const Start& s : starts)
        ASSERT_EQ(s.level, 14) << "the player won level 14; pick another level it loses on seed 1";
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
