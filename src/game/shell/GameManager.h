#pragma once
// The state machine of one play-through: reset, ready (home screen), start (after a tap), play,
// end (won or lost) and back to reset. Its state lives in the registry's flags; it raises the
// lifecycle and input events, turns the puzzle's scores into score, money, goal progress and fever
// charge, and decides when a level is won.

#include <functional>

#include "puzzle/LevelTypes.h"
#include "puzzle/PuzzleViews.h"
#include "shell/BaseGameScript.h"

class GameSaver;
class GUIHandler;

class GameManager : public BaseGameManager, public PuzzleFlow {
    ENGINE_COMPONENT(GameManager)
  public:
    static constexpr float kStartAnimationSeconds = 4.0f;
    static constexpr float kWinEndSeconds = 7.0f;
    static constexpr float kLossEndSeconds = 1.5f;
    static constexpr const char* kHeartBeatRoutine = "DoFeverHeartBeat";

    void Init() override;
    void UpdateThis() override {}

    void DoResetGame() override;
    void DoReadyGame() override;
    void DoStartGame();
    void StartGame();
    void DoEndGame(bool succeed) override;
    // The result screen's next-level action.
    void DoFirstGame() override;

    void DoScored(eng::GameObject* sender, int score, bool isFeverSkill, LevelGoalType goalType) override;
    void DoDeductGoal(int amount, LevelGoalType goalType);
    void DoIncreaseFeverTimeCount(int count);
    void DoFeverTimeEnable();
    void DoFeverTimeDisable() override;

    // Bound in the scene to the play screen's touch surface.
    void DoInputEvent();
    void DoInputDownEvent();
    void DoInputUpEvent();

    void OnInput(eng::GameObject* sender) override;
    void OnInputDown(eng::GameObject* sender) override;
    void OnInputUp(eng::GameObject* sender) override;

    // Which play-through is running: every reset starts a new one. Work scheduled for one
    // play-through (the phase delays) checks it, so nothing of an abandoned round acts in the next.
    int nowRound() const { return nowRound_; }

  private:
    GameSaver* Saver() const;
    GUIHandler* Gui() const;
    void SetFeverIconScale(float scale);
    void EndCompletion(bool succeed);
    void RunWinSlowMotion();
    eng::Routine HeartBeat();
    int NowLevel() const;
    // A phase delay of the running play-through: `fn` runs after `seconds` unless a reset came first.
    void RoundDelayedCall(float seconds, std::function<void(GameSaver&, GameManager&)> fn);

    eng::Handle<GameSaver> gameSaver;
    int nowRound_ = 0;
};
