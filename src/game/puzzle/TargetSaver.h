#pragma once
// The target spawner, a saver with its manager on the same scene object. It loads one template per
// target kind at start-up, makes the level's targets when the level is built and removes them on
// reset. Every level of this game asks for kind NONE, so each level gets one empty target object.

#include <map>
#include <vector>

#include "engine/Object.h"
#include "puzzle/LevelTypes.h"
#include "puzzle/SpawnTypes.h"
#include "shell/BaseGameScript.h"

class TargetManager;

class TargetSaver : public BaseGameSaver {
    ENGINE_COMPONENT(TargetSaver)
  public:
    using TargetType = ::TargetType;
    struct TargetStatus {
        TargetType targetType = TargetType::NONE;
        eng::Handle<eng::GameObject> targetTemplate;
        int targetScore = 1;
        void SetTargetScore(int score) { targetScore = score; }
        int GetTargetScore() const { return targetScore; }
    };

    eng::Handle<eng::GameObject> TargetSpawnPointObj;
    std::vector<eng::Handle<eng::GameObject>> TargetRandomSpawnPointsList;
    eng::Handle<eng::GameObject> NowLockLookAtTargetObj;

    void Init() override;
    void InitAllLevels() override;
    void InitThisLevel() override;
    void ResetAllObjs() override;
    eng::GameObject* SpawnNewTarget(TargetType type);
    // A spawn point not yet used this level, or nullptr when none is left.
    eng::GameObject* GetRandomSpawnPoint();
    TargetType GetRandomTargetType() const;
    const std::map<TargetType, TargetStatus>& GetTargetStatusList() const { return targetStatusList; }
    TargetManager* GetTargetManager() const;
    eng::GameObject* GetTargetSpawnPointObj() const { return TargetSpawnPointObj.Get(); }
    int NowTargetCount() const { return nowTargetCount; }

  private:
    eng::Handle<TargetManager> targetManager;
    std::map<TargetType, TargetStatus> targetStatusList;
    std::vector<eng::Handle<eng::GameObject>> nowLeftTargetSpawnPointList;
    int nowTargetCount = 0;
    bool missingTemplatesReported_ = false;
};
