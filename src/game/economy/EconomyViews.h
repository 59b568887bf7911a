#pragma once
// What the money, shop and reward components ask of the screens above them. Implemented by
// GUIHandler and reached with ViewOf through the registry's handle to it.

#include "engine/Ui.h"

class EconomyScreens {
  public:
    // How long the result screen counts money up; the reward's own counter runs as long.
    static constexpr float kRewardCountSeconds = 1.2f;

    virtual void DoResultRewardAnimation(int gems, int moneyBefore, int moneyAfter) = 0;
    virtual void DoNoSpace() = 0;
    virtual void DoNoMoney() = 0;
    virtual eng::Button* SummonButton() const = 0;

  protected:
    ~EconomyScreens() = default;
};
