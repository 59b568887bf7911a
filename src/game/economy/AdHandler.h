#pragma once
// Everything that in a casual game of this kind goes with advertising, without any advertisement:
// the pacing timer for interstitials (the request always answers that none was shown), and the
// end screen's reward, where a cursor sweeps over a multiplier bar until the player taps the
// reward button, which pays the multiplied part of the level's money at once.

#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class UIGiftController;

class AdHandler : public BaseUpdate {
    ENGINE_COMPONENT(AdHandler)
  public:
    // Multiplier bands of the cursor's distance from the bar's middle (anchored x).
    static constexpr float kDoubleBand = 67.5f;    // up to here: ×2
    static constexpr float kOneAndHalfBand = 200;  // up to here: ×1.5; beyond: ×1

    bool isStopCursor = false;  // the reward button was tapped: the cursor stays where it is
    bool movingRight = true;    // flips at each end of the track
    bool isReadyForInterstitial = false;
    float minX = -315;  // the cursor's track, in anchored x
    float maxX = 315;
    float moveSpeed = 750;               // track units per second
    float edgeSlowdownRange = 100;       // how far from either end the cursor is slowed
    eng::Vec3 startPosition{0, -90, 0};  // anchored position of the track's origin (x and y)
    float nowMultiple = 1;
    float maxInterstitialInterval = 40;
    float nowInterstitialInterval = 0;
    // Maps closeness to an end (0 at the end, 1 from edgeSlowdownRange inwards) to how much of the
    // way to its ping-pong position the cursor moves each step (scene).
    eng::FloatCurve slowdownCurve = eng::FloatCurve::Constant(1);
    eng::Handle<eng::Button> RewardedAdButton;
    eng::Handle<eng::RectTransform> RewardCursorRectTrans;
    // The end screen's multiplier bar (scene); hidden on reset and after a won level, shown by
    // the game-end event after a win.
    eng::Handle<eng::GameObject> RVMultiplierObj;
    eng::Handle<eng::Text> RVMResultMoneyText;  // the money earned in the current level
    int FinalLevelRewardingGem = 0;
    // The gift box now standing on an empty merge slot, or none; and its template (scene).
    eng::Handle<UIGiftController> NowUIGiftController;
    eng::Handle<eng::GameObject> UIGiftTemplate;

    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    void UpdateThis() override;
    void DoCursorMove();
    void DoInterstitialCount();
    void DoReadyInterstitial() { isReadyForInterstitial = true; }
    void DoResetInterstitial();
    bool DoStartInterstitial() { return false; }
    void DoGrantFinalLevelRewardingGem(int amount);
    // The reward button's two actions: freeze the cursor and fix the multiplier; the direct one
    // pays at once as well.
    void OnRewardedButtonClicked();
    void DoDirectRewardedButtonClicked();
    void DoSendPlayerReward();
    void OnResetGame(eng::GameObject* sender);
    // After a win, the result screen offers the reward.
    void OnGameEnd(eng::GameObject* sender);

    // A gift box on the first empty merge slot, linked with it both ways; nothing when the board
    // is full or there is no template. Returns the new gift.
    UIGiftController* DoCreateNewUIGift();
    // Takes the current gift away, if there is one.
    void DoSkipNowUIGift();
    // Opens the current gift and summons a character onto the first empty slot. Without a current
    // gift (one already opened, say) nothing happens.
    void DoSendPlayerGiftReward();

    // The multiplier for a cursor at anchored x.
    static float MultipleForCursor(float anchoredX);
    // w − |repeat(t, 2w) − w|: back and forth over 0..w.
    static float PingPong(float t, float length);
    // The reward's extra money: multiple × earned, truncated, less what was already earned.
    static int ExtraReward(float multiple, int earned);

  private:
    void StopCursorAndPick();
    double GameTimeNow() const;
};
