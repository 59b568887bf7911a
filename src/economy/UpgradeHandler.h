#pragma once
// The single owner of the player's money (and, with the upgrade page, of the upgrade levels).
// So far the money side: the stored amount, income and spending. The money labels, their flash
// and the upgrade page join when the screens are built.

#include "shell/BaseGameScript.h"

class UpgradeHandler : public BaseGameScript {
    ENGINE_COMPONENT(UpgradeHandler)
public:
    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    void SetMoney(int money);
    void DoGrantMoneyAmount(int amount);
    void DoDeductMoneyAmount(int amount);
    bool DoCheckMoneyEnough(int amount) const;
    static int DoCalculateUpgradeNeededMoney(int nowLevel) { return nowLevel * 8 + 12; }
    void OnResetGame(eng::GameObject* sender);

private:
    static int StoredMoney();
};
