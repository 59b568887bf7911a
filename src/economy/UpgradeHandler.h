#pragma once
// The single owner of the player's money (and, with the upgrade page, of the upgrade levels).
// So far the money side: the stored amount, income and spending, and the three money labels with
// the in-game one's flash. The upgrade page joins with the shop.

#include "platform/Object.h"
#include "platform/Ui.h"
#include "shell/BaseGameScript.h"

class UpgradeHandler : public BaseGameScript {
    ENGINE_COMPONENT(UpgradeHandler)
public:
    eng::Handle<eng::Text> NowMoneyText;           // flashes on income and spending
    eng::Handle<eng::Text> GamingMoneyAmountText;  // the in-game screen's
    eng::Handle<eng::Text> HomeMoneyAmountText;    // the home screen's

    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    void SetMoney(int money);
    void DoGrantMoneyAmount(int amount);
    void DoDeductMoneyAmount(int amount);
    bool DoCheckMoneyEnough(int amount) const;
    static int DoCalculateUpgradeNeededMoney(int nowLevel) { return nowLevel * 8 + 12; }
    void OnResetGame(eng::GameObject* sender);
    // Pops NowMoneyText: big and red (spending) or green (income), shrinking back over 0.25 s,
    // then white.
    void DoFlashMoneyAmount(bool isRed);

private:
    static int StoredMoney();
};
