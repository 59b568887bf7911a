#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"

namespace {

class BackdoorTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        menu_ = game_->GetGameSaver()->GetBackdoorHandler();
    }
    static float Y(eng::GameObject* o) { return o->GetComponent<eng::RectTransform>()->anchoredPosition().y; }
    static eng::Vec3 Anchored(eng::GameObject* o) {
        return o->GetComponent<eng::RectTransform>()->anchoredPosition3D();
    }

    GameHandler* game_ = nullptr;
    BackdoorHandler* menu_ = nullptr;
};

TEST_F(BackdoorTest, PagesAndItemsStackDownInGapSteps) {
    eng::GameObject* p4 = menu_->DoCreatePage("Fifth");  // four pages exist already
    EXPECT_EQ(p4->name(), "Page 4 Fifth");
    EXPECT_EQ(Anchored(p4), (eng::Vec3{450, -300, 0}));
    EXPECT_EQ(p4->GetComponent<BackdoorPageController>()->PageIndex, 4);
    EXPECT_EQ(Anchored(menu_->pageObjsList[0].Get()), (eng::Vec3{450, 0, 0}));
    EXPECT_FLOAT_EQ(Y(menu_->pageObjsList[2].Get()), -150);

    menu_->DoAddButton(p4, "One", [] {});
    menu_->DoAddButton(p4, "Two");
    menu_->DoAddSpacing(p4);
    menu_->DoAddButton(p4, "Four", [] {});
    auto& items = p4->GetComponent<BackdoorPageController>()->ButtonObjsList;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Anchored(items[3].Get()), (eng::Vec3{650, -225, 0}));
    EXPECT_EQ(items[3]->name(), "Four Button");
    EXPECT_EQ(items[2]->GetComponent<eng::Button>(), nullptr);  // a spacing is only a place
    // Items are taller than a line of their labels and shorter than the gap, so none overlap.
    EXPECT_EQ(items[2]->GetComponent<eng::RectTransform>()->sizeDelta, (eng::Vec2{600, 64}));

    // Labels: black with an action, a dark grey without, at the smallest size a player reads.
    auto label = [](eng::GameObject* item) { return item->GetComponentInChildren<eng::Text>(true); };
    EXPECT_EQ(label(items[0].Get())->color, (eng::Rgba{0, 0, 0, 1}));
    EXPECT_EQ(label(items[1].Get())->color, (eng::Rgba{0.36f, 0.36f, 0.38f, 1}));
    EXPECT_EQ(label(items[0].Get())->fontSize, 40);
    EXPECT_EQ(label(items[1].Get())->fontSize, 40);
    EXPECT_EQ(label(items[0].Get())->gameObject()->name(), "One Text");
    // The page's own parts.
    EXPECT_NE(p4->FindChild("Fifth Buttons List"), nullptr);
    EXPECT_FALSE(p4->FindChild("Fifth Buttons List")->activeSelf());
    ASSERT_NE(p4->FindChild("Fifth Button"), nullptr);
    EXPECT_EQ(p4->FindChild("Fifth Button")->FindChild("Fifth Text")->GetComponent<eng::Text>()->text,
              "Fifth");
}

TEST_F(BackdoorTest, ButtonsReportThenAct) {
    eng::GameObject* page = menu_->DoCreatePage("Tools");
    eng::LogRecorder log;
    int calls = 0;
    menu_->DoAddButton(page, "Poke", [&] {
        EXPECT_TRUE(log.Contains("System info : Backdoor Handler : Poke Command Sent"));
        ++calls;
    });
    engine().input().QueueButtonPress("Poke Button");
    Frames(1);
    EXPECT_EQ(calls, 0);  // the page is not shown, so its buttons cannot be pressed
    menu_->DoChoosePage(page->GetComponent<BackdoorPageController>()->PageIndex);
    engine().input().QueueButtonPress("Poke Button");
    Frames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(BackdoorTest, OpeningClosingAndChoosingPages) {
    eng::GameObject* button = menu_->MenuButtonObj.Get();
    auto pagesX = [&] {
        return menu_->PagesListObj->GetComponent<eng::RectTransform>()->anchoredPosition().x;
    };
    auto shown = [&](int i) {
        return menu_->pageObjsList[i]->GetComponent<BackdoorPageController>()->ButtonsListObj->activeSelf();
    };
    EXPECT_FLOAT_EQ(button->localPosition().x, 500);
    engine().input().QueueButtonPress("Backdoor Menu Button");
    RunSeconds(0.25);
    EXPECT_TRUE(menu_->isMenuOut);
    EXPECT_FLOAT_EQ(button->localPosition().x, -175);

    // Choosing a page while another is shown hides the other first, then slides to -650.
    menu_->DoChoosePage(1);
    EXPECT_TRUE(shown(1));
    menu_->DoChoosePage(2);
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(2));
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(pagesX(), -650);

    // A touch on the game closes the menu and returns to the page list.
    engine().input().QueuePointerDown({200, 200});
    engine().input().QueuePointerUp({200, 200});
    Frames(1);
    EXPECT_FALSE(menu_->isMenuOut);
    EXPECT_FALSE(shown(2));
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(button->localPosition().x, 500);
    EXPECT_FLOAT_EQ(pagesX(), 0);

    // With the menu closed a touch does nothing to it.
    engine().input().QueuePointerDown({200, 200});
    engine().input().QueuePointerUp({200, 200});
    Frames(1);
    EXPECT_FALSE(menu_->isMenuOut);
    EXPECT_FALSE(engine().tweens().IsTweening(button));
}

TEST_F(BackdoorTest, PageButtonChoosesItsPage) {
    engine().input().QueueButtonPress("Backdoor Menu Button");
    Frames(1);
    engine().input().QueueButtonPress("[ Datastore ] Button");
    RunSeconds(0.3);
    EXPECT_TRUE(menu_->pageObjsList[1]->GetComponent<BackdoorPageController>()->ButtonsListObj->activeSelf());
    EXPECT_TRUE(menu_->myLog.find("Backdoor Handler : [ Datastore ] Command Sent") != std::string::npos);
}

TEST_F(BackdoorTest, LogCaptureKeepsTheLastHundred) {
    menu_->myLogQueue.clear();
    menu_->logCount = 0;
    for (int i = 1; i <= 101; ++i) eng::Log::Info("m" + std::to_string(i));
    ASSERT_EQ(menu_->myLogQueue.size(), 100u);
    EXPECT_EQ(menu_->myLogQueue.front(), "\n2. [Log] : m2");
    EXPECT_EQ(menu_->myLogQueue.back(), "\n101. [Log] : m101");

    // An exception adds its trace as an entry of its own; the oldest entries make room for both,
    // so a stream of exceptions never grows the queue.
    eng::Log::Exception("boom", "at somewhere");
    EXPECT_EQ(menu_->myLogQueue.size(), 100u);
    EXPECT_EQ(menu_->myLogQueue[98], "\n102. [Exception] : boom");
    EXPECT_EQ(menu_->myLogQueue[99], "\nat somewhere");
    for (int i = 0; i < 50; ++i) eng::Log::Exception("again", "trace");
    EXPECT_EQ(menu_->myLogQueue.size(), 100u);
    eng::Log::Warning("w");
    EXPECT_EQ(menu_->myLogQueue.size(), 100u);
    EXPECT_EQ(menu_->myLogQueue.back(), "\n153. [Warning] : w");
    EXPECT_EQ(menu_->LogText->text, menu_->myLog);
    EXPECT_EQ(menu_->myLog.rfind("\n153. [Warning] : w"),
              menu_->myLog.size() - std::string("\n153. [Warning] : w").size());
}

TEST_F(BackdoorTest, ResetReturnsToTheClosedMenu) {
    menu_->DoToggleMenu();
    menu_->DoChoosePage(0);
    menu_->OnResetGame(nullptr);
    EXPECT_FALSE(menu_->isMenuOut);
    EXPECT_FLOAT_EQ(menu_->MenuButtonObj->localPosition().x, 500);  // at once, no slide
    EXPECT_FALSE(
        menu_->pageObjsList[0]->GetComponent<BackdoorPageController>()->ButtonsListObj->activeSelf());
}

}  // namespace

namespace {

// Players do not see the tester's menu: its button (and with it the pages and the log it carries)
// is there only in test mode or when the game is started with the debug menu asked for.
TEST(BackdoorVisibilityTest, TheMenuButtonIsShownOnlyToTesters) {
    struct Case {
        bool testMode, debugMenu, shown;
    };
    for (Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true},
                   Case{true, true, true}}) {
        SCOPED_TRACE("test mode " + std::to_string(c.testMode) + ", debug menu " +
                     std::to_string(c.debugMenu));
        test::TempFolder folder;
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        eng::Engine engine(config);
        GameHandler* game =
            scene::BuildStartupScene(engine, {.testMode = c.testMode, .debugMenu = c.debugMenu});
        engine.RunStarts();
        engine.Frame(1.0 / 60.0);
        BackdoorHandler* menu = game->GetGameSaver()->GetBackdoorHandler();
        EXPECT_EQ(menu->MenuButtonObj.Get()->activeInHierarchy(), c.shown);
        EXPECT_EQ(menu->LogText.Get()->gameObject()->activeInHierarchy(), c.shown);
        // Pressing it by name works exactly when it is shown; a press where it sits reaches the
        // game instead when it is not.
        engine.input().QueueButtonPress("Backdoor Menu Button");
        engine.Frame(1.0 / 60.0);
        EXPECT_EQ(engine.missingButtons().empty(), c.shown);
        EXPECT_EQ(menu->isMenuOut, c.shown);
        // Re-initialising the game keeps it as it was.
        game->Init();
        EXPECT_EQ(menu->MenuButtonObj.Get()->activeInHierarchy(), c.shown);
    }
}

}  // namespace
