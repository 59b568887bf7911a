// Money, upgrades, the skin shop and the end-of-level reward, driven through the real start-up
// scene: the pages' buttons by name, the pointer at screen points, the built-in player for a win.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/PurchaseRefusal.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "presentation/GUIHandler.h"
#include "puzzle/LevelSaver.h"
#include "scene/Autoplay.h"
#include "scene/EconomyScreens.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

// Drives the built start-up scene through queued button presses, canvas taps and direct handler
// calls, then compares the stored database, the label texts and the state of the page objects.
// SetUp builds the scene and keeps pointers to the handlers; Db() is the store that tests both
// seed and read back. A test that writes the store by hand calls a handler's init or refresh
// before it looks at the screen. Input is queued, so the helpers run a frame to have it taken. The
// arithmetic rules of the reward are tested apart, without a scene.
class EconomyTest : public test::EngineTest {
  protected:
    void SetUp() override {
        game_ = scene::BuildStartupScene(engine(), {false});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        money_ = gs_->GetUpgradeHandler();
        shop_ = gs_->GetShopHandler();
        ads_ = gs_->GetAdHandler();
        RunSeconds(0.6);  // the home screen is up
    }
    // Returns a reference, so a write lands in the live database. A test that needs a snapshot
    // copies it into a GameDatabase value.
    GameDatabase& Db() { return TechHandler::DatastoreHandler()->GameDatabase(); }
    // Sets the stored money and shows it, as a grant would.
    void SetMoney(int amount) {
        // Written straight to the store, so the amount is exact and may go down as well as up. The
        // two calls after it redraw the money labels, the upgrade rows and the shop buttons. None
        // of this saves: the test with 19 money still finds no GameDatabase key.
        Db().GamingMoney = amount;
        money_->OnResetGame(nullptr);
        shop_->DoRefreshShop();
    }
    // Fails the test if the frame could not find the named button. One that is found but not
    // interactable passes, which the tests of refused presses rely on; a hidden one counts as
    // missing.
    void Press(const std::string& name) {
        engine().input().QueueButtonPress(name);
        Frames(1);
        EXPECT_TRUE(engine().missingButtons().empty()) << name;
    }
    void TapCanvas(eng::Vec2 referencePoint) {
        // Reference space has its origin at the centre; the screen's is at the bottom-left.
        eng::Vec2 canvas{referencePoint.x + eng::Canvas::kReferenceResolution.x / 2,
                         referencePoint.y + eng::Canvas::kReferenceResolution.y / 2};
        eng::Vec2 screen = engine().canvasScaler().CanvasToScreen(canvas);
        // Down and up at one point within the same frame make a tap with no drag.
        engine().input().QueuePointerDown(screen);
        engine().input().QueuePointerUp(screen);
        Frames(1);
    }
    // Plays one level with the built-in player, up to its result screen.
    void WinALevel() {
        // The cap is 36,000 frames, ten minutes of play at 60 per second, so a player that gets
        // stuck fails the ASSERT instead of hanging the run. Tick comes before Frame so that its
        // input is there for that frame. A failed ASSERT leaves only this helper, not the calling
        // test.
        scene::Autoplayer player(1);
        for (long frame = 0; frame < 60L * 60 * 10 && !player.Done(); ++frame) {
            player.Tick(engine(), game_);
            engine().Frame(1.0 / 60.0);
        }
        ASSERT_TRUE(player.Done());
        ASSERT_FALSE(gs_->isGameEndFailed);
    }
    // Asks the whole parent chain, and null counts as not shown. An object whose own flag is on
    // inside a closed page is therefore not shown; tests that care about the object's own flag use
    // activeSelf().
    static bool Shown(const eng::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    static bool Shown(const eng::Handle<eng::GameObject>& h) {
        return h.Get() && h.Get()->activeInHierarchy();
    }
    std::vector<std::string> MoneyTexts() {
        return {money_->NowMoneyText.Get()->text, money_->HomeMoneyAmountText.Get()->text,
                money_->GamingMoneyAmountText.Get()->text};
    }
    // Counts since the log was last cleared, so tests that run several cases clear it before each.
    int Warnings(const std::string& fragment) {
        int n = 0;
        for (auto& e : log_.Entries())
            if (e.type == eng::LogType::Warning && e.message.find(fragment) != std::string::npos) ++n;
        return n;
    }

    eng::LogRecorder log_;
    // Borrowed pointers into the built scene, set in SetUp and not deleted here.
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    UpgradeHandler* money_ = nullptr;
    ShopHandler* shop_ = nullptr;
    AdHandler* ads_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Money and upgrades

TEST_F(EconomyTest, AFreshInstallShowsLevelOneRowsTheFirstSkinAndTenMoney) {
    EXPECT_EQ(Db().UpgradesNowLevelList, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(MoneyTexts(), (std::vector<std::string>{"10", "10", "10"}));
    // 10 money against a price of 20: no row can be bought, so banner and button are off in all
    // three.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(money_->UpgradesNowLevelTextList[i].Get()->text, "Lvl. 1");
        EXPECT_EQ(money_->UpgradesNowMoneyTextList[i].Get()->text, "20");
        EXPECT_FALSE(money_->UpgradesBannerObjList[i].Get()->activeSelf());
        EXPECT_FALSE(money_->UpgradesButtonList[i].Get()->interactable);
    }
    EXPECT_EQ(Db().ShopItemsUnlockedList, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 0);
    // Skin 0 is owned and chosen, the other three are the exact opposite. The shop page is closed
    // at this point, so the checks read each object's own flag.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        bool first = i == 0;
        EXPECT_EQ(shop_->ShopItemsUnlockedImageList[i].Get()->gameObject()->activeSelf(), first);
        EXPECT_EQ(shop_->ShopItemsLockedImageList[i].Get()->gameObject()->activeSelf(), !first);
        EXPECT_EQ(shop_->ShopItemsChooseButtonList[i].Get()->interactable, first);
        EXPECT_EQ(shop_->ShopItemsChooseImageList[i].Get()->gameObject()->activeSelf(), first);
        EXPECT_EQ(shop_->ShopItemsButtonList[i].Get()->gameObject()->activeSelf(), !first);
        EXPECT_FALSE(shop_->ShopItemsButtonList[i].Get()->interactable);
    }
    EXPECT_FALSE(money_->IsShopMenuOut);
    EXPECT_FALSE(shop_->IsShopMenuOut);
}

TEST_F(EconomyTest, BuyingRowOneWithTwentyMoneySpendsItRaisesTheLevelAndSaves) {
    // Exactly the price of level 1, so the purchase must succeed at equality and leave 0.
    SetMoney(20);
    Press("Home Upgrade Button");
    ASSERT_TRUE(money_->IsShopMenuOut);
    ASSERT_TRUE(money_->UpgradesButtonList[0].Get()->interactable);
    EXPECT_TRUE(money_->UpgradesBannerObjList[0].Get()->activeSelf());
    Press("Upgrade Buy Button 1");

    EXPECT_EQ(Db().GamingMoney, 0);
    EXPECT_EQ(Db().UpgradesNowLevelList, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(money_->UpgradesNowMoneyTextList[0].Get()->text, "28");
    EXPECT_EQ(money_->UpgradesNowLevelTextList[0].Get()->text, "Lvl. 2");
    // Each level above the first adds 0.05, so level 2 gives 0.05.
    EXPECT_FLOAT_EQ(money_->ExtraBallPower, 0.05f);
    EXPECT_EQ(MoneyTexts(), (std::vector<std::string>{"0", "0", "0"}));
    eng::Text* flash = money_->NowMoneyText.Get();
    // Spending flashes the label red, with green at 0, and enlarges it. Green tells red from
    // white, so it is the channel checked again after the flash.
    EXPECT_EQ(flash->color.r, 1);
    EXPECT_EQ(flash->color.g, 0);
    EXPECT_GT(flash->gameObject()->localScale().x, 1.0f);
    RunSeconds(0.3);
    EXPECT_EQ(flash->color.g, 1) << "white once the flash is over";
    // Saved at once: the store holds the new level.
    std::string stored = engine().settings().GetString("GameDatabase");
    // Matched as text, so it depends on the saved JSON having no spaces after colons or commas.
    EXPECT_NE(stored.find("\"UpgradesNowLevelList\":[2,1,1]"), std::string::npos) << stored;
    // With nothing left, row 1 at 28 and the other rows at 20 are all out of reach.
    for (auto& b : money_->UpgradesButtonList) EXPECT_FALSE(b.Get()->interactable);
}

TEST_F(EconomyTest, TooLittleMoneyLeavesTheBuyButtonsDisabledAndPressingThemChangesNothing) {
    // One short of the price of 20, the nearest amount that must be refused.
    SetMoney(19);
    Press("Home Upgrade Button");
    for (int k = 1; k <= 3; ++k) Press("Upgrade Buy Button " + std::to_string(k));
    // Row indices start at 0 while button names start at 1, so this is the row of "Upgrade Buy
    // Button 2". The call skips the disabled button, so DoUpgrade has to check the money itself.
    money_->DoUpgrade(1);  // even called directly
    EXPECT_EQ(Db().GamingMoney, 19);
    EXPECT_EQ(Db().UpgradesNowLevelList, (std::vector<int32_t>{1, 1, 1}));
    // A refused purchase does not save, so the key has never been written.
    EXPECT_FALSE(engine().settings().HasKey("GameDatabase"));
}

TEST_F(EconomyTest, PricesAndDerivedValuesFollowTheLevels) {
    // The prices follow 20 + 8 * (level - 1): level 10 costs 20 + 72 = 92. The top level is the
    // last whose price fits an int: 268435454 costs 2147483644, and one level more would add 8 and
    // pass INT_MAX.
    const struct {
        int level, price;
    } prices[] = {{1, 20}, {2, 28}, {3, 36}, {10, 92}, {UpgradeHandler::kMaxUpgradeLevel, 2147483644}};
    for (auto& c : prices)
        EXPECT_EQ(UpgradeHandler::DoCalculateUpgradeNeededMoney(c.level), c.price) << c.level;

    // Levels set by hand change the derived values only once they are tuned again. Each counts
    // from level 1: 2 * 0.05 = 0.1 for level 3, 4 - 1 = 3 gems, and 4 * 0.05 = 0.2 for level 5.
    Db().UpgradesNowLevelList = {3, 4, 5};
    money_->DoTuneUpgradesParameter();
    EXPECT_FLOAT_EQ(money_->ExtraBallPower, 0.1f);
    EXPECT_EQ(money_->ExtraGemAmount, 3);
    EXPECT_FLOAT_EQ(money_->ExtraFireSize, 0.2f);
}

TEST_F(EconomyTest, IncomeShowsTheShortFormOnAllThreeLabelsFlashesGreenAndResetsTheSummonPrice) {
    MergeHandler* merge = gs_->GetMergeHandler();
    // Any value other than 100 would do; it makes the reset by the grant visible.
    merge->NowSummonPrice = 350;
    // Added to the 10 of a fresh install, giving 1244. The short form drops the remainder, so the
    // labels read 1K.
    money_->DoGrantMoneyAmount(1234);
    EXPECT_EQ(Db().GamingMoney, 1244);
    EXPECT_EQ(MoneyTexts(), (std::vector<std::string>{"1K", "1K", "1K"}));
    EXPECT_EQ(money_->NowMoneyText.Get()->color.r, 0);
    EXPECT_EQ(money_->NowMoneyText.Get()->color.g, 1);
    EXPECT_EQ(merge->NowSummonPrice, 100);
    EXPECT_EQ(merge->SummonPriceText.Get()->text, "100");
    EXPECT_TRUE(gs_->GetGUIHandler()->HomeSummonButton.Get()->interactable);
    // The shop follows: every skin is affordable now.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(shop_->ShopItemsButtonList[i].Get()->interactable);
}

TEST_F(EconomyTest, StoredLevelsOutsideTheSaneRangeAreMendedWithOneWarningEach) {
    // low and high count warnings for the whole list, not for each entry: 0 and -5 are both raised
    // to 1 with a single warning. 268435455 is one above the top level, so it is cut as INT_MAX
    // is. The last case has a fourth entry, which is kept.
    const struct {
        std::vector<int32_t> stored, mended;
        int low, high;
    } cases[] = {
        {{0, -5, 2}, {1, 1, 2}, 1, 0},
        {{INT_MAX, 1, 268435455},
         {UpgradeHandler::kMaxUpgradeLevel, 1, UpgradeHandler::kMaxUpgradeLevel},
         0,
         1},
        {{INT_MIN, INT_MAX, 1, 7}, {1, UpgradeHandler::kMaxUpgradeLevel, 1, 7}, 1, 1},
    };
    for (auto& c : cases) {
        log_.Clear();
        Db().UpgradesNowLevelList = c.stored;
        // As much money as an int holds. Even the top level's price of 2147483644 is covered, so
        // only the level limit can stop a row there from being raised.
        Db().GamingMoney = INT_MAX;
        // Mending comes first, because the refresh writes the price labels from the stored levels.
        money_->DoInitUpgradeDatabase();
        money_->DoRefreshUpgrade();
        EXPECT_EQ(Db().UpgradesNowLevelList, c.mended);
        EXPECT_EQ(Warnings("below 1"), c.low);
        EXPECT_EQ(Warnings("above"), c.high);
        for (size_t i = 0; i < 3; ++i) {
            int price = UpgradeHandler::DoCalculateUpgradeNeededMoney(Db().UpgradesNowLevelList[i]);
            EXPECT_GE(price, 20);
            // A price that had wrapped round would show a minus sign.
            EXPECT_EQ(money_->UpgradesNowMoneyTextList[i].Get()->text.front() == '-', false);
        }
        // A row at the top level cannot be raised past it, however much money there is.
        for (int i = 0; i < 3; ++i) money_->DoUpgrade(i);
        for (int32_t level : Db().UpgradesNowLevelList) EXPECT_LE(level, UpgradeHandler::kMaxUpgradeLevel);
    }
}

TEST_F(EconomyTest, TheDumpShowsThePagesAsThePlayerSeesThem) {
    // Chosen so that 1000 is left after the upgrade costs 20: still 1K on the labels, enough for
    // row 2's next price of 28, and just enough for a skin.
    SetMoney(1020);
    Press("Home Upgrade Button");
    Press("Upgrade Buy Button 2");
    nlohmann::ordered_json e = scene::BuildStateDump(game_)["economy"];
    EXPECT_EQ(e["NowMoneyText"], "1K");
    EXPECT_EQ(e["HomeMoneyAmountText"], "1K");
    EXPECT_EQ(e["upgradePage"]["shown"], true);
    // An ordered_json object compares its keys in order too, so the dump must write these fields
    // in this sequence.
    EXPECT_EQ(e["upgradePage"]["rows"][1],
              (nlohmann::ordered_json{
                  {"level", "Lvl. 2"}, {"price", "28"}, {"banner", true}, {"interactable", true}}));
    EXPECT_EQ(e["ExtraGemAmount"], 1);
    EXPECT_EQ(e["shopPage"]["shown"], false);
    EXPECT_EQ(
        e["shopPage"]["skins"][0],
        (nlohmann::ordered_json{{"owned", true}, {"buyable", false}, {"choosable", true}, {"marker", true}}));
    EXPECT_EQ(e["shopPage"]["skins"][1]["buyable"], true);
    EXPECT_EQ(e["reward"]["bar"], false);
    EXPECT_EQ(e["reward"]["nowMultiple"], 1.0);
    // Still the full 40 although the scene has been running, as no level has started.
    EXPECT_EQ(e["interstitial"]["nowInterstitialInterval"], 40.0);
}

// ---------------------------------------------------------------------------------------------
// Skins

TEST_F(EconomyTest, ASkinIsBoughtThenChosenAndTheFingerPointerWearsIt) {
    // A skin costs 1000, so one purchase leaves 500 and the remaining buy buttons must go dead.
    SetMoney(1500);
    Press("Home Shop Button");
    ASSERT_TRUE(shop_->IsShopMenuOut);
    Press("Shop Buy Button 3");
    EXPECT_EQ(Db().GamingMoney, 500);
    EXPECT_EQ(Db().ShopItemsUnlockedList, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 0) << "buying does not choose";
    EXPECT_FALSE(shop_->ShopItemsButtonList[1].Get()->interactable);
    EXPECT_FALSE(shop_->ShopItemsButtonList[3].Get()->interactable);
    EXPECT_FALSE(shop_->ShopItemsButtonList[2].Get()->gameObject()->activeSelf());
    EXPECT_TRUE(shop_->ShopItemsChooseButtonList[2].Get()->interactable);
    EXPECT_NE(engine()
                  .settings()
                  .GetString("GameDatabase")
                  .find("\"ShopItemsUnlockedList\":[true,false,true,false]"),
              std::string::npos);

    // A locked skin cannot be chosen, by its button or directly.
    Press("Shop Choose Button 2");
    // Index 3 is the fourth skin, still locked. The direct call shows that the handler refuses by
    // itself, not only through a disabled button.
    shop_->DoChooseShopItem(3);
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 0);

    Press("Shop Choose Button 3");
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 2);
    EXPECT_FALSE(shop_->ShopItemsChooseImageList[0].Get()->gameObject()->activeSelf());
    EXPECT_TRUE(shop_->ShopItemsChooseImageList[2].Get()->gameObject()->activeSelf());
    eng::SpriteRenderer* spot = shop_->FingerPointerSkinRenderer.Get();
    ASSERT_NE(spot, nullptr);
    // Compared with the shop's own picture, so the test holds whatever art the skin has.
    EXPECT_EQ(spot->sprite, shop_->ShopItemsUnlockedImageList[2].Get()->sprite);
    EXPECT_FLOAT_EQ(spot->color.g, shop_->ShopItemsUnlockedImageList[2].Get()->color.g);

    // The next level's set-up applies the stored choice again.
    spot->sprite = "circle";
    gs_->GetGameManager()->DoFirstGame();
    RunSeconds(0.6);
    EXPECT_EQ(spot->sprite, shop_->ShopItemsUnlockedImageList[2].Get()->sprite);
}

TEST_F(EconomyTest, BuyingASkinAlreadyOwnedChargesNothing) {
    SetMoney(1500);
    shop_->DoBuyShopItem(0);
    EXPECT_EQ(Db().GamingMoney, 1500);
    EXPECT_EQ(Warnings("already owned"), 1);
    // The first call pays 1000 and the second nothing. By then only 500 is left, yet the warning
    // is still the one about owning it, so ownership is answered even when the money is short.
    shop_->DoBuyShopItem(1);
    shop_->DoBuyShopItem(1);
    EXPECT_EQ(Db().GamingMoney, 500);
    EXPECT_EQ(Warnings("already owned"), 2);
    // One below the range, one past its end and a huge index: each must be refused without a
    // charge.
    for (int bad : {-1, 4, INT_MAX}) shop_->DoBuyShopItem(bad);
    EXPECT_EQ(Db().GamingMoney, 500);
}

TEST_F(EconomyTest, StoredSkinListsAndChoicesOutsideTheSkinsAreMended) {
    // An empty list is a new database and is filled in silently. A short list is padded with
    // locked skins, and a long one keeps its extra entries, each with a warning. A choice outside
    // 0 to 3 falls back to 0; the third case's choice of 3 is locked but in range, so it stays.
    const struct {
        std::vector<bool> stored;
        int chosen;
        std::vector<bool> after;
        int chosenAfter;
        const char* warning;  // nullptr: none
    } cases[] = {
        {{}, 0, {true, false, false, false}, 0, nullptr},
        {{true, true}, 1, {true, true, false, false}, 1, "missing skins"},
        {{true, false, true, false, true, true},
         3,
         {true, false, true, false, true, true},
         3,
         "extra entries"},
        {{true, false, false, false}, 4, {true, false, false, false}, 0, "not one of"},
        {{true, false, false, false}, -2, {true, false, false, false}, 0, "not one of"},
    };
    for (auto& c : cases) {
        log_.Clear();
        Db().ShopItemsUnlockedList = c.stored;
        Db().ShopNowChooseItemIndex = c.chosen;
        shop_->DoInitShopDatabase();
        EXPECT_EQ(Db().ShopItemsUnlockedList, c.after);
        EXPECT_EQ(Db().ShopNowChooseItemIndex, c.chosenAfter);
        // Counts all warnings as well as the expected one, so an unrelated extra warning also
        // fails the case.
        int warnings = 0;
        for (auto& e : log_.Entries()) warnings += e.type == eng::LogType::Warning;
        EXPECT_EQ(warnings, c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_EQ(Warnings(c.warning), 1);
        }
        shop_->DoRefreshShop();
        // Choosing the skin that is already stored must leave exactly one marker. In the third
        // case the skin is locked and the call is refused, but the marker stays on it.
        shop_->DoChooseShopItem(c.chosenAfter);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(shop_->ShopItemsChooseImageList[i].Get()->gameObject()->activeSelf(),
                      i == c.chosenAfter);
    }
}

TEST_F(EconomyTest, AStoredChoiceOfALockedSkinKeepsItsMarkerAndCannotBeChosenAgain) {
    // Skin 2 is locked on a fresh install. The marker follows the stored index, not ownership,
    // while choosing checks ownership and so leaves the pointer's sprite alone.
    Db().ShopNowChooseItemIndex = 2;
    shop_->DoRefreshShop();
    EXPECT_TRUE(shop_->ShopItemsChooseImageList[2].Get()->gameObject()->activeSelf());
    std::string before = shop_->FingerPointerSkinRenderer.Get()->sprite;
    shop_->DoChooseShopItem(2);
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 2);
    EXPECT_EQ(shop_->FingerPointerSkinRenderer.Get()->sprite, before);
}

TEST_F(EconomyTest, MergeBoardCharactersWearTheChosenSkin) {
    // The game never puts a character on the board; one made here shows what the redraw does.
    eng::GameObject* obj = scene().CreateObject("Character");
    auto* character = obj->AddComponent<UICharacterController>();
    character->CharacterMesh = obj->AddComponent<eng::MeshRenderer>();
    // Three meshes serve skins 1 to 3, each at index skin - 1; skin 0 is the character's own mesh.
    // Skin 2 thus turns CharacterMesh off and shows entry 1 alone.
    for (int i = 0; i < 3; ++i)
        character->SkinMeshsList.push_back(
            scene().CreateObject("Skin", obj)->AddComponent<eng::MeshRenderer>());
    gs_->GetMergeHandler()->NowAllUICharactersList.push_back(character);
    // All four are owned here, since choosing a locked skin would be refused and redraw nothing.
    Db().ShopItemsUnlockedList = {true, true, true, true};
    // Goes back to skin 0 between two others, so the character's own mesh is switched off, on and
    // off again.
    for (int skin : {2, 0, 3}) {
        shop_->DoChooseShopItem(skin);
        EXPECT_EQ(character->CharacterMesh.Get()->enabled(), skin == 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(character->SkinMeshsList[i].Get()->gameObject()->activeSelf(), i == skin - 1)
                << skin << " " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Pages over the play surface

TEST_F(EconomyTest, ATapOnAnOpenPageLeavesTheLevelUnstartedAndAResetClosesBothPages) {
    // A point on the pages' backdrop, between their rows.
    const eng::Vec2 onPage{scene::EconomyLayout::kPage.x, scene::EconomyLayout::kPage.y + 500};
    Press("Home Upgrade Button");
    TapCanvas(onPage);
    // The same button toggles, so this press closes the upgrade page and leaves only the shop
    // under the next tap.
    Press("Home Upgrade Button");
    Press("Home Shop Button");
    TapCanvas(onPage);
    RunSeconds(0.2);
    EXPECT_FALSE(gs_->isGameStart);
    // The shop is still open, so both pages are now open together for the reset to close.
    Press("Home Upgrade Button");
    EXPECT_TRUE(money_->IsShopMenuOut && shop_->IsShopMenuOut);

    gs_->GetGameManager()->DoFirstGame();
    EXPECT_FALSE(money_->IsShopMenuOut || shop_->IsShopMenuOut);
    EXPECT_FALSE(money_->HomeUpgradePageObj.Get()->activeSelf());
    EXPECT_FALSE(shop_->HomeShopPageObj.Get()->activeSelf());
    RunSeconds(0.6);
    TapCanvas(onPage);  // the same spot with the pages closed is the play surface
    EXPECT_TRUE(gs_->isGameStart);
}

// ---------------------------------------------------------------------------------------------
// The end-of-level reward

TEST_F(EconomyTest, AWonLevelOffersTheRewardAndPressingItPaysTheCursorsBandOnce) {
    WinALevel();
    ASSERT_TRUE(Shown(ads_->RVMultiplierObj));
    ASSERT_TRUE(Shown(ads_->RewardedAdButton.Get()));
    // Kept in a local because going to the next level sets the field back to 0.
    const int earned = ads_->FinalLevelRewardingGem;
    ASSERT_GT(earned, 0);
    EXPECT_EQ(ads_->RVMResultMoneyText.Get()->text, std::to_string(earned));
    Frames(7);  // somewhere along the track
    const int before = Db().GamingMoney;

    Press("Rewarded Ad Button");
    // Read after the press. The cursor has stopped, so this is the position from which the
    // multiple was taken.
    const float x = ads_->RewardCursorRectTrans.Get()->anchoredPosition().x;
    EXPECT_TRUE(ads_->isStopCursor);
    EXPECT_EQ(ads_->nowMultiple, AdHandler::MultipleForCursor(x));
    // ExtraReward is only the part above a multiple of 1: at 2 with 100 earned it adds 100, and at
    // 1 it adds nothing.
    EXPECT_EQ(Db().GamingMoney, before + AdHandler::ExtraReward(ads_->nowMultiple, earned));
    EXPECT_FALSE(Shown(ads_->RewardedAdButton.Get()));
    EXPECT_EQ(ads_->nowInterstitialInterval, ads_->maxInterstitialInterval);
    Frames(30);
    EXPECT_EQ(ads_->RewardCursorRectTrans.Get()->anchoredPosition().x, x) << "the cursor stays frozen";
    // Queued without Press, which would fail on the missing button that is expected here.
    engine().input().QueueButtonPress("Rewarded Ad Button");
    Frames(1);
    EXPECT_EQ(engine().missingButtons().size(), 1u) << "no second claim";

    Press("Result Next Level Button");
    EXPECT_EQ(ads_->nowMultiple, 1);
    EXPECT_FALSE(ads_->isStopCursor);
    EXPECT_FALSE(Shown(ads_->RVMultiplierObj));
    EXPECT_TRUE(ads_->RewardedAdButton.Get()->gameObject()->activeSelf());
    EXPECT_TRUE(ads_->RewardedAdButton.Get()->interactable);
    EXPECT_EQ(ads_->FinalLevelRewardingGem, 0);
    EXPECT_EQ(ads_->RVMResultMoneyText.Get()->text, "0");
}

TEST_F(EconomyTest, WithAFlatCurveTheCursorIsThePingPongExactly) {
    // A curve fixed at 1 takes the cursor all the way to its track position on each step, so the
    // position depends on time alone.
    ads_->slowdownCurve = eng::FloatCurve::Constant(1);
    gs_->isGameEnd = true;
    int checked = 0;
    for (int i = 0; i < 60; ++i) {
        // The cursor moves on physics steps, and a frame may pass without one. Such frames are
        // skipped.
        const double stepBefore = engine().time().fixedTime;
        Frames(1);
        if (engine().time().fixedTime == stepBefore) continue;  // no physics step this frame
        ++checked;
        const double t = engine().time().fixedTime * ads_->moveSpeed;
        // Back and forth over the 630-unit track, by hand.
        double phase = std::fmod(t, 1260.0);
        // The way out takes 630 units and the way back another 630, so the motion repeats every
        // 1260. A phase of 945 is on the way back, at 1260 - 945 = 315.
        double expected = ads_->startPosition.x + ads_->minX + (phase <= 630 ? phase : 1260 - phase);
        ASSERT_NEAR(ads_->RewardCursorRectTrans.Get()->anchoredPosition().x, expected, 1e-2) << i;
        ASSERT_FLOAT_EQ(ads_->RewardCursorRectTrans.Get()->anchoredPosition().y, ads_->startPosition.y);
    }
    // Keeps the test from passing with nearly every frame skipped.
    EXPECT_GE(checked, 40);
    gs_->isGameEnd = false;
}

TEST_F(EconomyTest, ASlowedCursorMovesThatFractionOfTheWayToItsTrackPosition) {
    // A curve fixed at 0.25 covers a quarter of the remaining distance per step. From x = 0, a
    // track position of 200 would put the cursor at 50.
    ads_->slowdownCurve = eng::FloatCurve::Constant(0.25f);
    eng::RectTransform* cursor = ads_->RewardCursorRectTrans.Get();
    cursor->SetAnchoredPosition({0, ads_->startPosition.y});
    // Called directly with no frame in between, so the fixed time used below is the one the move
    // used.
    ads_->DoCursorMove();
    const float x =
        ads_->minX + AdHandler::PingPong(static_cast<float>(engine().time().fixedTime) * 750, 630);
    EXPECT_NEAR(cursor->anchoredPosition().x, x * 0.25f, 1e-3);
}

TEST(AdHandlerRules, PingPongBandsAndPayouts) {
    // Past 630 the value runs back: 945 gives 315, 1260 gives 0, and 1575 is 315 into the next
    // round. A negative time is mirrored, so -315 gives 315.
    const struct {
        float t, expected;
    } pingPong[] = {{0, 0}, {315, 315}, {630, 630}, {945, 315}, {1260, 0}, {1575, 315}, {-315, 315}};
    for (auto& c : pingPong) EXPECT_FLOAT_EQ(AdHandler::PingPong(c.t, 630), c.expected) << c.t;

    // The bands are symmetric about 0 and include their outer edge: up to 67.5 pays 2, up to 200
    // pays 1.5, and beyond that 1.
    const struct {
        float x, multiple;
    } bands[] = {{0, 2},       {67.5f, 2},  {-67.5f, 2},  {67.51f, 1.5f}, {200, 1.5f},
                 {-200, 1.5f}, {200.5f, 1}, {-200.5f, 1}, {315, 1}};
    for (auto& c : bands) EXPECT_EQ(AdHandler::MultipleForCursor(c.x), c.multiple) << c.x;

    // Fractions are dropped: half of 7 is 3.5 and pays 3, half of 101 pays 50. Doubling INT_MAX
    // would not fit an int, and the extra expected is 0, not a wrapped number.
    const struct {
        float multiple;
        int earned, extra;
    } payouts[] = {{2, 0, 0}, {1.5f, 7, 3}, {2, 100, 100}, {1, 50, 0}, {1.5f, 101, 50}, {2, INT_MAX, 0}};
    for (auto& c : payouts)
        EXPECT_EQ(AdHandler::ExtraReward(c.multiple, c.earned), c.extra) << c.multiple << "×" << c.earned;
}

TEST_F(EconomyTest, NothingEarnedPaysNothingAndFliesNoGem) {
    // A bonus's gems fly over the result screen.
    eng::GameObject* gems = gs_->GetGUIHandler()->ResultGemParentObj.Get();
    ASSERT_NE(gems, nullptr);
    const size_t children = gems->children().size();
    ads_->FinalLevelRewardingGem = 0;
    ads_->nowMultiple = 2;
    const int before = Db().GamingMoney;
    ads_->DoSendPlayerReward();
    EXPECT_EQ(Db().GamingMoney, before);
    EXPECT_EQ(gems->children().size(), children);
    // 7 at 1.5 pays 3 extra, and the result screen gets one new gem object for each.
    ads_->FinalLevelRewardingGem = 7;
    ads_->nowMultiple = 1.5f;
    ads_->DoSendPlayerReward();
    EXPECT_EQ(Db().GamingMoney, before + 3);
    EXPECT_EQ(gems->children().size(), children + 3);
}

TEST_F(EconomyTest, FortySecondsOfPlayReadyAnInterstitialAndAPayoutRestartsTheTimer) {
    TapCanvas({0, 1100});
    ASSERT_TRUE(gs_->isGameStart);
    // Starting from 40, 30 seconds leave 10; the tolerance allows for the length of a frame.
    RunSeconds(30);
    EXPECT_FALSE(ads_->isReadyForInterstitial);
    EXPECT_NEAR(ads_->nowInterstitialInterval, 10, 0.05);
    // The extra 0.1 carries the timer past the end whatever the frame rounding. It must stop at
    // exactly 0 and not go negative.
    RunSeconds(10.1);
    EXPECT_TRUE(ads_->isReadyForInterstitial);
    EXPECT_EQ(ads_->nowInterstitialInterval, 0);
    // A reset leaves it alone; a payout sets it back.
    gs_->GetGameManager()->DoFirstGame();
    EXPECT_TRUE(ads_->isReadyForInterstitial);
    ads_->DoSendPlayerReward();
    EXPECT_FALSE(ads_->isReadyForInterstitial);
    EXPECT_EQ(ads_->nowInterstitialInterval, 40);
}

}  // namespace

namespace {

// A press that cannot buy or choose says why on its page and shakes the button pressed; the
// money, the owned skins and the choice stay as they were, and the reason fades again.
TEST_F(EconomyTest, ARefusedPressSaysWhyAndShakesTheButton) {
    struct Case {
        const char* what;
        int money;
        const char* button;
        bool shopPage;
        const char* reason;
    };
    // 5 is under the row's 20 and 50 is under the skin's 1000. The last case has ample money, so
    // the lock is the only reason left to refuse.
    const Case cases[] = {
        {"an upgrade short of gems", 5, "Upgrade Buy Button 1", false, purchase_refusal::kNotEnoughGems},
        {"a skin short of gems", 50, "Shop Buy Button 2", true, purchase_refusal::kNotEnoughGems},
        {"USE on a locked skin", 5000, "Shop Choose Button 3", true, purchase_refusal::kSkinLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMoney(c.money);
        if (c.shopPage)
            shop_->DoToggleShopMenu();
        else
            money_->DoToggleUpgradeMenu();
        // A copy, not a reference; otherwise the checks after the press would compare the database
        // with itself.
        const GameDatabase before = Db();
        eng::Text* why = (c.shopPage ? shop_->RefusalText : money_->RefusalText).Get();
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->color.a, 0.0f);  // nothing to say before the press
        eng::GameObject* button = engine().scene().Find(c.button);
        ASSERT_NE(button, nullptr);
        Press(c.button);
        // Gives the shake time to turn the button away from upright.
        Frames(2);
        EXPECT_EQ(why->text, c.reason);
        EXPECT_EQ(why->color.a, 1.0f);
        EXPECT_NE(button->localEulerAngles().z, 0.0f) << "the button shakes";
        EXPECT_EQ(Db().GamingMoney, before.GamingMoney);
        EXPECT_EQ(Db().ShopItemsUnlockedList, before.ShopItemsUnlockedList);
        EXPECT_EQ(Db().ShopNowChooseItemIndex, before.ShopNowChooseItemIndex);
        EXPECT_EQ(Db().UpgradesNowLevelList, before.UpgradesNowLevelList);
        // The full time shown, the fade and a small margin. The next case on the same page needs
        // the text at alpha 0 again before its press.
        RunSeconds(purchase_refusal::kShownSeconds + purchase_refusal::kFadeSeconds + 0.2f);
        EXPECT_EQ(why->color.a, 0.0f) << "the reason has faded";
        // Brings the angle into the range around 0, since a hair below upright may be stored near
        // 360: 359.9995 becomes -0.0005 and passes.
        const float z = std::fmod(button->localEulerAngles().z + 180.0f, 360.0f) - 180.0f;
        EXPECT_NEAR(z, 0.0f, 1e-3f) << "upright again";
        // Toggles the page shut again, so the next case's toggle opens its own.
        if (c.shopPage)
            shop_->DoToggleShopMenu();
        else
            money_->DoToggleUpgradeMenu();
    }
}

// The same presses with the gems there go through: the refusal is only for what cannot be done.
TEST_F(EconomyTest, AnAffordablePressBuysAndSaysNothing) {
    // Enough for the skin at 1000 with plenty left, so neither the purchase nor the choice after
    // it has a reason to be refused.
    SetMoney(5000);
    shop_->DoToggleShopMenu();
    Press("Shop Buy Button 2");
    EXPECT_TRUE(Db().ShopItemsUnlockedList[1]);
    Press("Shop Choose Button 2");
    EXPECT_EQ(Db().ShopNowChooseItemIndex, 1);
    EXPECT_EQ(shop_->RefusalText.Get()->color.a, 0.0f);
    // The finger's mark on the board wears it.
    EXPECT_EQ(shop_->FingerPointerSkinRenderer.Get()->sprite, "bolt");
}

}  // namespace
