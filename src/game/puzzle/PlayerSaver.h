#pragma once
// The player and target spawners, each a saver with its manager on the same scene object. They
// load one template per player and target kind at start-up, make the level's player and targets
// when the level is built and remove them on reset. Every level of this game asks for kind NONE
// of both, so each level gets one empty player object and one empty target object. The player
// saver also keeps the state of the player's choice of battery bases.

#include <map>
#include <vector>

#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "puzzle/LevelTypes.h"
#include "puzzle/SpawnTypes.h"
#include "shell/BaseGameScript.h"

class PlayerManager;
class TargetManager;
class PlayerController;
class BatteryBaseController;

// The name a new empty scene object starts with, as the engine would call it: the spawned NONE
// objects carry it after their "Init ..." prefix.
inline constexpr const char* kNewGameObjectName = "New Game Object";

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

class PlayerController : public BaseGameScript {
    ENGINE_COMPONENT(PlayerController)
  public:
    bool IsDeath = false;
    eng::Handle<eng::GameObject> ParentPlayerObj;
    eng::Handle<eng::Rigidbody> PlayerRigid;
    eng::Handle<eng::GameObject> PlayerMeshObj;
    eng::Handle<eng::MeshRenderer> PlayerMesh;
    eng::Handle<eng::SphereCollider> PlayerCollider;

    void DoDeath();
    void RemapReferences(const eng::CloneMap& map) override;
};

class PlayerSaver : public BaseGameSaver {
    ENGINE_COMPONENT(PlayerSaver)
  public:
    using PlayerType = ::PlayerType;
    struct PlayerStatus {
        PlayerType playerType = PlayerType::NONE;
        eng::Handle<eng::GameObject> playerTemplate;
    };

    float MaxMoveForwardSpeed = 4000;
    float MaxMoveHorizontalSpeed = 0.8f;
    float MoveForwardAccelerate = 500;
    int MaxFerverCount = 30;
    int NowFeverCount = 0;
    int NowMaxFeverCount = 0;
    int NowSizeIndex = 1, StartSizeIndex = 1;
    int MaxSizeIndex = 10;
    float MaxRigidVelocity = 20;
    float RotateMeshForwardSpeed = 500;
    float MaxDragRotateFaceSpeed = 90;
    float MaxRecoverRotateFaceSpeed = 40;
    eng::Handle<eng::GameObject> PlayerSpawnPointObj;
    eng::Handle<eng::GameObject> FixedPlayerObj;
    eng::Handle<eng::GameObject> FixedPlayerTrail001;
    eng::Handle<eng::GameObject> PlayerCameraObj;
    eng::Handle<eng::GameObject> PlayerLookAtNodeObj, PlayerLookAtObj;
    eng::Handle<eng::GameObject> PlayerTempObj;
    eng::Handle<eng::ParticleSystem> PlayerFeverSkillParticle;
    eng::Handle<eng::MeshRenderer> NowPlayerMeshRenderer;
    eng::Handle<eng::GameObject> PlayerMouseObj;
    // The merge board's and the fighting layer's current choices; those features are not started
    // by this game, so these stay empty.
    eng::Handle<eng::Component> NowChoiceUICharacterController;
    eng::Handle<eng::Component> NowChoiceUISlotController;
    eng::Handle<eng::Component> NowShootCharacter;
    eng::Handle<PlayerController> NowPlayerController;
    eng::Handle<BatteryBaseController> NowClickedBatteryBase, NowChooseBatteryBase;
    eng::Handle<eng::GameObject> PlayerScoreTextTemplate;
    eng::Handle<eng::GameObject> PlayerDecalTemplate;

    void Init() override;
    void InitAllLevels() override;
    void InitThisLevel() override;
    void ResetAllObjs() override;
    eng::GameObject* SpawnNewPlayer(PlayerType type);
    void SetNowPlayerObj(eng::GameObject* obj) { nowPlayerObj = obj; }
    eng::GameObject* GetNowPlayerObj() const { return nowPlayerObj.Get(); }
    PlayerManager* GetPlayerManager() const;
    const std::map<PlayerType, PlayerStatus>& GetPlayerStatusList() const { return playerStatusList; }

  private:
    eng::Handle<PlayerManager> playerManager;
    eng::Handle<eng::GameObject> nowPlayerObj;
    std::map<PlayerType, PlayerStatus> playerStatusList;
    bool missingTemplatesReported_ = false;
};
