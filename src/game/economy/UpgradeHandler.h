#pragma once
// The single owner of the player's money and of the upgrade levels: the stored amount, income and
// spending, the three money labels with the in-game one's flash, and the upgrade page with one
// row per upgrade (level, price, whether it is affordable), where a level is bought.

#include <vector>

#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class UpgradeHandler : public BaseGameScript {
    ENGINE_COMPONENT(UpgradeHandler)
  public:
    // Past this level the price no longer fits the 32-bit money count; an upgrade stops there.
    static constexpr int kMaxUpgradeLevel = (2147483647 - 12) / 8;

    bool IsShopMenuOut = false;  // the upgrade page is shown
    // One entry per upgrade row (scene); the buttons' count is the number of upgrades.
    std::vector<eng::Handle<eng::Text>> UpgradesNowLevelTextList;
    std::vector<eng::Handle<eng::Text>> UpgradesNowMoneyTextList;
    std::vector<eng::Handle<eng::GameObject>> UpgradesBannerObjList;  // shown while affordable
    std::vector<eng::Handle<eng::Button>> UpgradesButtonList;
    eng::Handle<eng::GameObject> HomeUpgradePageObj;
    // The page's line that says why a press bought nothing (scene).
    eng::Handle<eng::Text> RefusalText;
    eng::Handle<eng::Text> NowMoneyText;           // flashes on income and spending
    eng::Handle<eng::Text> GamingMoneyAmountText;  // the in-game screen's
    eng::Handle<eng::Text> HomeMoneyAmountText;    // the home screen's
    // Recomputed from upgrades 0, 1 and 2 after every money or level change.
    float ExtraBallPower = 0;
    int ExtraGemAmount = 0;
    float ExtraFireSize = 0;

    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    void SetMoney(int money);
    void DoGrantMoneyAmount(int amount);
    void DoDeductMoneyAmount(int amount);
    bool DoCheckMoneyEnough(int amount) const;
    // The price of raising an upgrade that stands at `nowLevel`.
    static int DoCalculateUpgradeNeededMoney(int nowLevel);
    void DoUpgrade(int index);
    void DoToggleUpgradeMenu();
    void OnResetGame(eng::GameObject* sender);
    void DoTuneUpgradesParameter();
    void DoRefreshUpgrade();
    // Grows the stored level list to one entry per buy button, new upgrades at level 1, and puts
    // levels that no play could have produced (below 1, or past kMaxUpgradeLevel) back in range.
    void DoInitUpgradeDatabase();
    // Pops NowMoneyText: big and red (spending) or green (income), shrinking back over 0.25 s,
    // then white.
    void DoFlashMoneyAmount(bool isRed);

  private:
    static int StoredMoney();
    static int StoredLevel(size_t index);
    void ShowPage(bool shown);
};
