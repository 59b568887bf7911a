#pragma once
// One goal card of the play screen: the picture of what the goal counts and the amount still
// needed. The game interface makes one per goal from the card template; the goal bookkeeping pops
// the amount on each count-down and greys the card out once the goal is met.

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Ui.h"
#include "puzzle/LevelTypes.h"
#include "shell/BaseGameScript.h"

class UIGoalController : public BaseGameScript {
    ENGINE_COMPONENT(UIGoalController)
  public:
    // The pop of the amount.
    static constexpr float kPopScale = 1.5f;
    static constexpr float kPopSeconds = 0.25f;
    static constexpr eng::Rgba kPopRed{1, 0, 0, 1};
    static constexpr eng::Rgba kPopGreen{0, 1, 0, 1};
    static constexpr eng::Rgba kAmountWhite{1, 1, 1, 1};
    // The look of a met goal, picture and amount alike.
    static constexpr eng::Rgba kDoneGrey{160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 160 / 255.0f};
    // The shake: the card swings about z through these angles (degrees), one swing each.
    static constexpr float kShakeAngles[] = {-30, 30, -30, 30, -30, 30, 0};
    static constexpr float kShakeSwingSeconds = 0.1f;
    static constexpr const char* kShakeRoutine = "DoGoalShakeAnimation";

    // Set in the card template. The pictures, in this order: red battery, blue battery, green
    // battery, battery base, wooden box, golden base.
    std::vector<std::string> GoalsSpriteList;
    eng::Handle<eng::Image> GoalTypeImage;
    eng::Handle<eng::Text> GoalAmountText;
    eng::Handle<eng::Image> TickImage;  // the done mark; the template starts it hidden

    // The picture of `type` in GoalsSpriteList, or -1 for a type without one (NONE).
    static int GoalPictureIndex(LevelGoalType type);

    // Shows the picture of `type`; NONE (or a picture missing from the list) leaves it as it was.
    void SetGoalType(LevelGoalType type);
    void SetGoalAmount(int amount);
    // Pops the amount: big and red (or green), shrinking back over a quarter second, then white.
    void DoFlashGoalAmount(bool isRed);
    // Greys the card, shows the tick and pops the amount; the card stays grey from then on.
    void DoGoalDone();
    void DoGoalShake();

    bool IsGoalDone() const { return isDone_; }

    void RemapReferences(const eng::CloneMap& map) override;

  private:
    eng::Routine DoGoalShakeAnimation();

    // Where the amount's colour settles once a pop ends: white, or grey once the goal is met.
    bool isDone_ = false;
};
