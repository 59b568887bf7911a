/*
 * Prepares one template per player kind at start-up, then gives each level its player and clears
 * it on reset. Init has to come first, because it fills the template map and finds the manager
 * that InitThisLevel asks to spawn. InitThisLevel settles on one object, remembers it in
 * nowPlayerObj, starts its controller and lines the followers up with it. ResetAllObjs uses that
 * same handle to destroy the player and empties the choice handles for the next level.
 */
#include "puzzle/PlayerSaver.h"

#include <array>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerController.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PuzzleKit.h"
#include "puzzle/PuzzleViews.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "utilities/Vesk2Library.h"

namespace {

using puzzle::LevelRoot;
using puzzle::Levels;
using puzzle::LoadTemplates;
using puzzle::SpawnFrom;

// NONE is listed for completeness, but LoadTemplates skips it, so playerStatusList holds no entry
// for it.
constexpr std::array<PlayerType, 3> kAllPlayerTypes = {PlayerType::TRAIL_DECAL, PlayerType::NORMAL,
                                                       PlayerType::NONE};

}  // namespace

void PlayerSaver::Init() {
    InitAllLevels();
    NowFeverCount = 0;
    // The cap in use starts from the configured MaxFerverCount, 30 by default.
    NowMaxFeverCount = MaxFerverCount;
    playerManager = GetComponent<PlayerManager>();
    // Without a manager the handle stays empty, and InitThisLevel then goes on without the spawn
    // step.
    if (PlayerManager* manager = playerManager.Get()) manager->Init();
    BaseGameScript::Init();
}

void PlayerSaver::InitAllLevels() {
    // LoadTemplates clears the map first, so calling this again rebuilds it. A kind whose template
    // is not found still gets an entry, with an empty handle.
    const std::string missing =
        LoadTemplates(kAllPlayerTypes, playerStatusList, [](PlayerType type, eng::GameObject* found) {
            return PlayerStatus{type, found};
        });
    if (!missing.empty() && !missingTemplatesReported_) {
        missingTemplatesReported_ = true;
        // No level of this game asks for these kinds, so this is a trace line, not a warning.
        eng::Log::Info("[PlayerSaver] No player template named " + missing + "; those kinds stay empty");
    }
}

void PlayerSaver::InitThisLevel() {
    if (eng::GameObject* trail = FixedPlayerTrail001.Get()) trail->SetActive(true);
    if (PlayerManager* manager = playerManager.Get()) manager->DoRandomSpawnPlayer();

    // Read after the manager's call, so that a player it puts into the level content is seen here.
    LevelSaver* ls = Levels();
    eng::GameObject* spawned = ls ? ls->NowLevelContentRef().playerObj.Get() : nullptr;
    // PlayerTempObj wins over the level's own player; with neither, player is null and the
    // controller and follower steps are skipped.
    eng::GameObject* player = PlayerTempObj.Get() ? PlayerTempObj.Get() : spawned;
    nowPlayerObj = player;
    NowPlayerController = player ? player->GetComponent<PlayerController>() : nullptr;
    if (PlayerController* controller = NowPlayerController.Get()) controller->Init();

    if (player) {
        for (eng::GameObject* follower : {FixedPlayerObj.Get(), PlayerCameraObj.Get()}) {
            if (!follower) continue;
            follower->SetPosition(player->position());
            follower->SetLocalRotation(player->localRotation());
        }
    }
    // The stored skin choice, on whatever wears it.
    if (GameHandler* gh = GameHandler::Instance())
        if (GameSaver* gs = gh->GetGameSaver())
            if (PuzzleShop* shop = ViewOf<PuzzleShop>(gs->ShopHandler))
                if (auto* ds = TechHandler::DatastoreHandler())
                    shop->DoChooseShopItem(ds->GameDatabase().ShopNowChooseItemIndex);
}

void PlayerSaver::ResetAllObjs() {
    if (eng::GameObject* trail = FixedPlayerTrail001.Get()) trail->SetActive(false);
    if (eng::GameObject* node = PlayerLookAtNodeObj.Get()) node->SetLocalRotation(eng::Quat::Identity());
    // A fixed player object belongs to the scene, not to the level: it stays.
    if (!PlayerTempObj.Get()) {
        // The handle is cleared along with the object, so a second reset finds nothing to destroy.
        if (eng::GameObject* player = nowPlayerObj.Get()) player->scene().Destroy(player);
        nowPlayerObj = nullptr;
    }
    NowChoiceUICharacterController = nullptr;
    NowChoiceUISlotController = nullptr;
    NowShootCharacter = nullptr;
    NowPlayerController = nullptr;
    NowClickedBatteryBase = nullptr;
    NowChooseBatteryBase = nullptr;
}

// NONE, a kind not in the map and a kind with an empty handle all leave the template null.
// SpawnFrom then makes an empty object, which ends up named "Init. New Game Object".
eng::GameObject* PlayerSaver::SpawnNewPlayer(PlayerType type) {
    eng::GameObject* playerTemplate = nullptr;
    if (type != PlayerType::NONE) {
        auto it = playerStatusList.find(type);
        if (it != playerStatusList.end()) playerTemplate = it->second.playerTemplate.Get();
    }
    eng::GameObject* obj = SpawnFrom(playerTemplate);
    obj->SetName("Init. " + obj->name());
    // LevelRoot is null while no level is built, so the spawn belongs after the level's root
    // exists.
    obj->SetParent(LevelRoot());
    return obj;
}

PlayerManager* PlayerSaver::GetPlayerManager() const {
    return playerManager.Get();
}
