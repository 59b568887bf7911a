#pragma once
// The screen interface: the home screen with its row of five level slots, the in-game display
// (score, stars, level, goal cards, moves, progress, fever bar, money), the result screen, and the
// overlay that is always there (progress circles, broadcast messages, hand and finger markers,
// tutorial hints, win confetti, flying gems). What it shows comes from the registry and the level
// saver; every element is a scene reference.

#include <map>
#include <string>
#include <vector>

#include "economy/EconomyViews.h"
#include "engine/Particles.h"
#include "engine/Routine.h"
#include "engine/Ui.h"
#include "puzzle/LevelTypes.h"
#include "puzzle/PuzzleViews.h"
#include "shell/BaseGameScript.h"

class GameSaver;
class UIGoalController;

class GUIHandler : public BaseGameScript, public PuzzleScreens, public EconomyScreens {
    ENGINE_COMPONENT(GUIHandler)
  public:
    template <class T>
    using H = eng::Handle<T>;
    using Obj = eng::Handle<eng::GameObject>;

    static constexpr const char* kStartAnimationRoutine = "DoReadyToStartGameAnimation";
    static constexpr const char* kEndAnimationRoutine = "DoStartToEndGameAnimation";
    static constexpr const char* kHomeSlotRoutine = "DoHomeLevelSlotAnimation";
    // Where flying gems land, in the gem parent's space: the money counter.
    static constexpr eng::Vec3 kGemTarget{405, 1165, 0};
    // The stats bar's resting height and where it grows from at the start.
    static constexpr float kStatsBarY = 1050;
    static constexpr float kStatsBarStartY = 250;
    // Goal cards sit this far apart, this far under the stats bar's origin.
    static constexpr float kGoalCardSpacing = 175;
    static constexpr float kGoalCardY = -115;
    static constexpr int kLevelSlotCount = 5;

    // Fields in declaration order (scene values).
    eng::Rgba GamingProgressBarBackgroundColor{1, 0.78f, 0.2f, 1};
    Obj HomeUIGroup, ResultUIGroup, GamingUIGroup, FixedUIGroup;
    H<eng::Text> HomeTapToStartText;
    H<eng::Text> HomeTitleText;
    std::vector<Obj> HomeLevelSlotObjsList;
    std::vector<H<eng::Image>> HomeLevelSlotImagesList;
    std::vector<H<eng::Text>> HomeLevelSlotTextsList;
    std::vector<Obj> HomeLevelMidCubeObjsList;
    std::vector<H<eng::Image>> HomeLevelMidCubeImagesList;
    eng::Rgba EnableLevelSlotColor{1, 1, 1, 1};
    eng::Rgba DisableLevelSlotColor{0.3f, 0.3f, 0.3f, 1};
    H<eng::Text> HomeNowLevelAmountText;
    H<eng::Text> HomeLeftGoalAmountText;  // not driven by code
    Obj HomeNoAdObj;                      // not driven by code
    H<eng::Button> HomeSummonButton;
    H<eng::Text> GamingScoreText;
    Obj GamingResetObj;  // not driven by code
    H<eng::Image> GamingStar001Image, GamingStar002Image, GamingStar003Image;
    H<eng::Text> GamingProgressText;
    H<eng::Image> GamingFeverTimeImage;
    std::vector<H<eng::Image>> GamingFeverTimeImagesList;
    H<eng::Text> GamingFeverTimeText;
    H<eng::Image> GamingFeverTimeIconImage;
    Obj GamingFeverTimeIconTemplate;  // an object template
    Obj GamingFeverTimeIconGhostParentObj;
    Obj GamingFeverTimeButtonObj;
    H<eng::Button> GamingFeverTimeButton;
    eng::Gradient GamingFeverGradient;
    Obj GamingFeverGroupObj;
    H<eng::Text> GamingNowLevelAmountText;
    H<eng::Text> GamingLeftGoalAmountText;  // not driven by code
    std::vector<H<eng::Image>> GamingProgressFillBarImagesList;
    Obj GamingUnfinishImageObj, GamingFinishedImageObj;
    Obj GamingAnimationGemParentObj;
    H<eng::Text> GamingNowMoveStepsText;
    Obj GamingLevelStatsBarObj;
    H<eng::Image> GamingMoneyBackgroundImage;
    Obj GamingMoneyObj;
    H<eng::Text> ResultScoreText, ResultBestText, ResultTapToRetryText, ResultGameOverText;
    H<eng::Image> ResultStar001Image, ResultStar002Image, ResultStar003Image;
    Obj ResultSuccessLightObj;
    H<eng::ParticleSystem> ResultFinishedPictureBackgroundParticle;
    Obj ResultNextLevelButtonObj;
    Obj ResultBlackBackgroundObj;
    H<eng::Image> FixedLeftCircleImage, FixedRightCircleImage;
    H<eng::Text> FixedLeftLevelText, FixedRightLevelText;
    H<eng::Image> FixedProgressBarImage;
    H<eng::ParticleSystem> FixedGameSuccessParticle001, FixedGameSuccessParticle002;
    H<eng::Image> FixedFingerImage;
    Obj FixedXRSafeAreaObj;
    Obj FixedProgressBarObj;
    H<eng::Image> FixedHandImage;
    H<eng::Image> FixedBroadcastBackgroundImage, FixedBroadcastImage;
    H<eng::Text> FixedBroadcastText;
    std::vector<Obj> FixedTutorialObjsList;
    H<eng::Text> GamingScoringText;  // not used by the game flow
    H<eng::Image> GamingGemImageTemplate;
    // Added to where a flying gem appears (in the gem parent's space), so the layout can keep it
    // off the score it is counted into.
    eng::Vec2 GamingGemStartOffset{};
    Obj GamingLeftGoalTemplate;  // an object template
    std::map<LevelGoalType, H<UIGoalController>> NowUIGoalControllersList;
    // The level map: three small stars under each home slot (slot i's at 3i .. 3i + 2), lit with
    // the best stars kept for its level; and each slot's button, which chooses its level.
    std::vector<H<eng::Image>> HomeLevelSlotStarImagesList;
    std::vector<H<eng::Button>> HomeLevelSlotButtonsList;
    // The result screen's money counter and the layer over the result screen that a claimed
    // bonus's gems fly in, to the counter.
    Obj ResultMoneyObj;
    H<eng::Text> ResultMoneyText;
    Obj ResultGemParentObj;

    // Lifecycle.
    void Init() override;
    void OnResetGame(eng::GameObject* sender);
    void OnGameReady(eng::GameObject* sender);
    void OnGameEnd(eng::GameObject* sender);
    void OnInputDown(eng::GameObject* sender);
    void OnInputUp(eng::GameObject* sender);

    // Phase animations.
    void DoReadyToStartGame();
    void DoStartToEndGame(bool succeed);

    // Display operations.
    void DoArrangeLevelSlots(int startLevel) override;
    void DoInitGoalList() override;
    void DoRefreshGoalList() override;
    void DoGood();
    void DoNoSpace() override;
    void DoNoMoney() override;
    // A save the browser refused: said in smaller letters, and left up longer, as it is longer.
    void DoCannotSave();
    inline static const std::string kCannotSaveText = "Progress cannot be saved in this browser";
    void DoBroadcastMessage(const std::string& message, bool isRed, float shownSeconds = 1.0f,
                            int fontSize = 42);
    void DoRewardingGemAnimation(eng::Vec2 anchoredPos);
    void DoSuccessParticle();
    void DoDisableAllTutorial();
    void SetFeverTimePercent(float percent) override;
    void SetProgressText(int nowAmount, int maxAmount);
    void SetStarAmount(int amount);
    // The score card's stars alone (what the moves left would earn now), and the result
    // screen's alone (0 shows none).
    void SetGamingStarAmount(int amount) override;
    eng::Text* MoveStepsText() const override { return GamingNowMoveStepsText.Get(); }
    eng::Image* FingerImage() const override { return FixedFingerImage.Get(); }
    eng::Button* FeverTimeButton() const override { return GamingFeverTimeButton.Get(); }
    eng::GameObject* FeverTimeButtonObj() const override { return GamingFeverTimeButtonObj.Get(); }
    eng::Button* SummonButton() const override { return HomeSummonButton.Get(); }
    void SetResultStarAmount(int amount);
    // A home slot tapped: its level is chosen (a level already won, or the stored one) and the
    // home screen is laid out again for it. Only while the home screen waits for the start tap.
    void DoChooseLevelSlot(int slotIndex);
    // The levels the home slots show now, left to right.
    const std::vector<int>& HomeSlotLevels() const { return homeSlotLevels_; }
    // A claimed bonus seen: `gems` gems fly over the result screen to its money counter, which
    // counts from `moneyBefore` to `moneyAfter` as they land.
    void DoResultRewardAnimation(int gems, int moneyBefore, int moneyAfter) override;
    static constexpr float kRewardCountSeconds = EconomyScreens::kRewardCountSeconds;
    static constexpr int kMaxRewardGemsShown = 24;
    void SetResultGameOver(bool isPassed);
    void SetResultScore(int nowScore, int maxScore);
    void SetProgressBarPercent(float percent);
    void SetProgressBarPercent(int nowAmount, int maxAmount);
    void SetNowScoreText(int score);
    void SetNowLevel(int beginStart, int nowAmount, int maxAmount);
    eng::Rgba GetFeverColorFromGradient(float value) const;

    // The tutorial hint a level shows as play starts (an index into FixedTutorialObjsList), or -1.
    static int TutorialIndexForLevel(int level);
    // The praise texts DoGood picks from.
    static const std::vector<std::string>& GoodTexts() { return fixedBroadcastGoodTextsList; }
    bool IsScoring() const { return isScoring; }

  private:
    int NowLevel() const;
    void SetMoneyCounterShown(bool shown);
    void ClearRoundEffects();
    eng::Routine StartAnimation();
    eng::Routine EndAnimation(bool succeed);
    eng::Routine HomeSlotAnimation(int slotIndex);

    bool isScoring = false;
    int goalTotal_ = 0;  // the sum of the level's goal counts as it was laid out
    std::vector<int> homeSlotLevels_;
    inline static const std::string gameOverText_Pass = "Level Completed!";
    inline static const std::string tapToRetryText_Pass = "Tap to Continue";
    inline static const std::string gameOverText_Fail = "Out of Moves";
    inline static const std::string tapToRetryText_Fail = "Tap to Restart";
    inline static const std::string fixedBroadcastNoMoneyText = "Out of money";
    inline static const std::vector<std::string> fixedBroadcastGoodTextsList = {
        "Good", "Awesome", "Cool", "Excellent", "Nice", "Outstanding", "Fantastic"};
    inline static const std::string fixedBroadcastNoSpaceText = "No space";
};
