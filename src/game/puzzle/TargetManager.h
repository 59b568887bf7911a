#pragma once
// The target saver's manager: spawns the level's targets and removes them on reset.

#include "engine/Object.h"
#include "puzzle/LevelTypes.h"
#include "shell/BaseGameScript.h"

class TargetSaver;

class TargetManager : public BaseGameManager {
    ENGINE_COMPONENT(TargetManager)
  public:
    void Init() override;
    void UpdateThis() override {}
    void DoRandomSpawnTarget();
    LevelContent DoSpawnTarget(LevelContent content);
    void OnGameReset(eng::GameObject* sender) override;

  private:
    eng::Handle<TargetSaver> targetSaver;
};
