#pragma once
// The player spawner, a saver with its manager on the same scene object. It loads one template
// per player kind at start-up, makes the level's player when the level is built and removes it on
// reset. Every level of this game asks for kind NONE, so each level gets one empty player object.
// The player saver also keeps the state of the player's choice of battery bases.

#include <map>
#include <vector>

#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "puzzle/LevelTypes.h"
#include "puzzle/SpawnTemplates.h"
#include "puzzle/SpawnTypes.h"
#include "shell/BaseGameScript.h"

class PlayerManager;
class PlayerController;
class BatteryBaseController;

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
