#pragma once
// The level side of the level saver's pair: builds the current level when the game becomes ready,
// clears it on reset, keeps the move counter and ends the level as lost when the moves run out,
// lays out the grid of battery groups, and plays the light-bulb finale after a win.

#include "engine/Routine.h"
#include "puzzle/LevelTypes.h"
#include "shell/BaseGameScript.h"

class LevelSaver;
class GameSaver;

class LevelManager : public BaseGameManager {
    ENGINE_COMPONENT(LevelManager)
  public:
    static constexpr const char* kEndingRoutine = "DoLevelEndingAnimation";

    eng::Handle<::LevelSaver> levelSaver;

    void Init() override;
    void UpdateThis() override;
    void OnGameReady(eng::GameObject* sender) override;
    void OnGameReset(eng::GameObject* sender) override;

    void DoLevelLeftProgress();
    void DoRandomSpawnLevel();
    void DoSpawnNewLevel();
    void DoSpawnLevelBatteryBases(int widthSize, int heightSize);
    void DoSpawnNewGroup(int positionX, int positionY, bool isEmpty);
    // Spends moves; false (and the level lost, when it is being played) when they run out. When
    // a fitted group has yet to count its boxed neighbours down, the loss waits for that count:
    // the box it breaks may meet the last goal.
    bool DoDecreaseMoves(int stepsAmount);
    // Ends the level as lost when it is out of moves and no box count is still to come; called
    // once a fitted group has counted its neighbours.
    void DoCheckOutOfMoves();
    // Whether a fitted group next to a wooden box has not yet counted it down.
    bool IsBoxCountPending() const;
    void DoResetAllBases();
    void DoLevelEnding();
    LevelType DoGetRandomLevelType(int level);

  private:
    eng::Routine DoLevelEndingAnimation();
};
