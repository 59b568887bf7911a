// A claimed bonus on the result screen, seen: the panel's "gems this level" counts up to what the
// level paid in all, and the bonus's gems fly over the result screen to its money counter, which
// ends on the money the record holds. Driven through the real start-up scene and a won level.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestSupport.h"
#include "economy/AdHandler.h"
#include "presentation/GUIHandler.h"
#include "scene/Autoplay.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

class ResultRewardTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        gui_ = gs_->GetGUIHandler();
        ads_ = gs_->GetAdHandler();
        scene::Autoplayer player(1);
        for (long frame = 0; frame < 60L * 60 * 10 && !player.Done(); ++frame) {
            player.Tick(engine(), game_);
            engine().Frame(1.0 / 60.0);
        }
        ASSERT_TRUE(player.Done());
        ASSERT_FALSE(gs_->isGameEndFailed);
        RunSeconds(2);  // past the win's slow motion
        ASSERT_EQ(engine().time().timeScale, 1);
    }
    int Money() { return TechHandler::DatastoreHandler()->GameDatabase().GamingMoney; }
    static int Number(const eng::Handle<eng::Text>& t) { return std::stoi(t.Get()->text); }

    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    GUIHandler* gui_ = nullptr;
    AdHandler* ads_ = nullptr;
};

TEST_F(ResultRewardTest, AClaimCountsTheLevelsGemsUpAndFliesTheBonusToTheResultMoney) {
    ASSERT_TRUE(gui_->ResultUIGroup.Get()->activeInHierarchy());
    const int earned = ads_->FinalLevelRewardingGem;
    const int before = Money();
    ASSERT_GT(earned, 0);
    EXPECT_EQ(Number(ads_->RVMResultMoneyText), earned);
    EXPECT_EQ(Number(gui_->ResultMoneyText), before) << "the result screen shows the money as it is";
    // The gems' layer is the result screen's last child: it draws over the bonus panel.
    eng::GameObject* layer = gui_->ResultGemParentObj.Get();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gui_->ResultUIGroup.Get()->children().back(), layer);
    EXPECT_TRUE(layer->children().empty());

    // The cursor on the middle band as the button is pressed (input comes before the cursor's move).
    eng::RectTransform* cursor = ads_->RewardCursorRectTrans.Get();
    cursor->SetAnchoredPosition({0, cursor->anchoredPosition().y});
    engine().input().QueueButtonPress("Rewarded Ad Button");
    Frames(1);
    const int extra = Money() - before;
    ASSERT_GT(extra, 0);
    ASSERT_EQ(ads_->nowMultiple, 2);
    ASSERT_EQ(extra, AdHandler::ExtraReward(2, earned));
    EXPECT_EQ(static_cast<int>(layer->children().size()), std::min(extra, GUIHandler::kMaxRewardGemsShown));

    // Part way, both counters are between where they started and where they end, and move on.
    RunSeconds(1.0);
    const int panelMid = Number(ads_->RVMResultMoneyText), moneyMid = Number(gui_->ResultMoneyText);
    EXPECT_GT(panelMid, earned);
    EXPECT_LT(panelMid, earned + extra);
    EXPECT_GT(moneyMid, before);
    EXPECT_LT(moneyMid, before + extra);

    RunSeconds(2.0);
    EXPECT_EQ(Number(ads_->RVMResultMoneyText), earned + extra) << "what the level paid in all";
    EXPECT_EQ(Number(gui_->ResultMoneyText), Money()) << "the money paid";
    EXPECT_TRUE(layer->children().empty()) << "every gem landed and went";

    // The next level starts the panel from nothing again.
    engine().input().QueueButtonPress("Result Next Level Button");
    Frames(1);
    EXPECT_EQ(ads_->RVMResultMoneyText.Get()->text, "0");
    RunSeconds(2);
    EXPECT_EQ(ads_->RVMResultMoneyText.Get()->text, "0");
}

}  // namespace
