#include "puzzle/PlayerSaver.h"

#include <array>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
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

using puzzle::Levels;

constexpr std::array<TargetType, 3> kAllTargetTypes = {TargetType::ENEMY_HUMAN, TargetType::NORMAL,
                                                       TargetType::NONE};
constexpr std::array<PlayerType, 3> kAllPlayerTypes = {PlayerType::TRAIL_DECAL, PlayerType::NORMAL,
                                                       PlayerType::NONE};

// The current level's root, where every spawned object hangs; nullptr while no level is built.
eng::GameObject* LevelRoot() {
    LevelSaver* ls = Levels();
    return ls ? ls->NowLevelContentRef().levelObj.Get() : nullptr;
}

// A new empty object, or a copy of the template when there is one. A kind whose template the scene
// lacks gets an empty object too, so a level asking for it still has its object.
eng::GameObject* SpawnFrom(eng::GameObject* objectTemplate) {
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* obj = objectTemplate ? scene.Instantiate(objectTemplate) : nullptr;
    return obj ? obj : scene.CreateObject(kNewGameObjectName);
}

// Looks every kind except NONE up in the scene's templates by its display text. A missing one is
// kept with an empty handle; the names of those are returned, quoted and comma-separated.
template <class Type, size_t N, class Status, class MakeStatus>
std::string LoadTemplates(const std::array<Type, N>& types, std::map<Type, Status>& statuses,
                          MakeStatus make) {
    eng::Scene& scene = eng::Engine::Current().scene();
    std::string missing;
    statuses.clear();
    for (Type type : types) {
        if (type == Type::NONE) continue;
        const std::string name = Vesk2Library::GetEnumDescription(type);
        eng::GameObject* found = scene.FindTemplate(name);
        if (!found) missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
        statuses[type] = make(type, found);
    }
    return missing;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TargetSaver

void TargetSaver::Init() {
    InitAllLevels();
    targetManager = GetComponent<TargetManager>();
    if (TargetManager* manager = targetManager.Get()) manager->Init();
    BaseGameScript::Init();
}

void TargetSaver::InitAllLevels() {
    const std::string missing =
        LoadTemplates(kAllTargetTypes, targetStatusList, [](TargetType type, eng::GameObject* found) {
            TargetStatus status{type, found};
            status.SetTargetScore(1);
            return status;
        });
    // Said once a run, not on every re-initialisation: this game's levels only ask for NONE.
    if (!missing.empty() && !missingTemplatesReported_) {
        missingTemplatesReported_ = true;
        // No level of this game asks for these kinds, so this is a trace line, not a warning.
        eng::Log::Info("[TargetSaver] No target template named " + missing + "; those kinds stay empty");
    }
}

void TargetSaver::InitThisLevel() {
    nowLeftTargetSpawnPointList = TargetRandomSpawnPointsList;
    if (TargetManager* manager = targetManager.Get()) manager->DoRandomSpawnTarget();
}

void TargetSaver::ResetAllObjs() {
    nowTargetCount = 0;
    nowLeftTargetSpawnPointList = TargetRandomSpawnPointsList;
}

eng::GameObject* TargetSaver::SpawnNewTarget(TargetType type) {
    eng::GameObject* targetTemplate = nullptr;
    if (type != TargetType::NONE) {
        auto it = targetStatusList.find(type);
        if (it != targetStatusList.end()) targetTemplate = it->second.targetTemplate.Get();
    }
    eng::GameObject* obj = SpawnFrom(targetTemplate);
    obj->SetName("Init " + std::to_string(nowTargetCount) + ". " + obj->name());
    obj->SetParent(LevelRoot());
    ++nowTargetCount;
    return obj;
}

eng::GameObject* TargetSaver::GetRandomSpawnPoint() {
    // Points removed from the scene since the list was filled cannot be used; drop them first so
    // the draw is uniform over the ones that are left.
    std::erase_if(nowLeftTargetSpawnPointList,
                  [](const eng::Handle<eng::GameObject>& h) { return !h.Get(); });
    if (nowLeftTargetSpawnPointList.empty()) return nullptr;
    // Part of the level's set-up, so from the level's own stream.
    LevelSaver* ls = Levels();
    eng::RandomStream& random = ls ? ls->LevelRandom() : eng::Random::Global();
    const int index = random.Range(0, static_cast<int>(nowLeftTargetSpawnPointList.size()));
    eng::GameObject* point = nowLeftTargetSpawnPointList[static_cast<size_t>(index)].Get();
    nowLeftTargetSpawnPointList.erase(nowLeftTargetSpawnPointList.begin() + index);
    return point;
}

TargetType TargetSaver::GetRandomTargetType() const {
    // A draw of 0 or 1, both standing for the one kind of target this game has. The draw is still
    // made, so the generator moves on as it would if the kinds differed.
    LevelSaver* ls = Levels();
    (void)(ls ? ls->LevelRandom() : eng::Random::Global()).Range(0, 2);
    return TargetType::NORMAL;
}

TargetManager* TargetSaver::GetTargetManager() const {
    return targetManager.Get();
}

// ---------------------------------------------------------------------------------------------
// TargetManager

void TargetManager::Init() {
    targetSaver = GetComponent<TargetSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

void TargetManager::DoRandomSpawnTarget() {
    LevelSaver* ls = Levels();
    if (!ls || !targetSaver.Get()) return;
    LevelContent content = ls->GetNowLevelContent();
    eng::GameObject* root = content.levelObj.Get();
    // Without a level there is nothing to hang the targets on (and nothing would remove them).
    if (!root) return;
    eng::GameObject* holder = eng::Engine::Current().scene().CreateObject("Targets Obj", root);
    holder->SetLocalPosition({0, 0, 0});
    holder->SetLocalRotation(eng::Quat::Identity());
    holder->SetLocalScale(eng::Vec3::One());
    content.targetsObj = holder;
    ls->SetLevelContent(DoSpawnTarget(content));
}

LevelContent TargetManager::DoSpawnTarget(LevelContent content) {
    TargetSaver* saver = targetSaver.Get();
    LevelSaver* ls = Levels();
    if (!saver || !ls) return content;
    if (!content.targetsObjList)
        content.targetsObjList = std::make_shared<std::vector<eng::Handle<eng::GameObject>>>();
    auto& list = *content.targetsObjList;
    eng::GameObject* holder = content.targetsObj.Get();

    if (Registry::TestMode()) {
        // The test level's one target stays directly under the level root.
        list.push_back(saver->SpawnNewTarget(TargetType::NONE));
        return content;
    }
    const int level = ls->GetNowLevel();
    const LevelTemplateSource source = ls->GetLevelTemplateSource(level);
    if (source == LevelTemplateSource::Fallback) {
        eng::GameObject* target = saver->SpawnNewTarget(TargetType::NONE);
        target->SetParent(holder);
        target->SetLocalPosition({0, 0, 0});
        list.push_back(target);
        return content;
    }
    const LevelTemplateContent row = ls->ResolveLevelTemplate(level);
    if (!row.targetsTypeList) return content;
    const std::vector<TargetType>& types = *row.targetsTypeList;
    for (size_t i = 0; i < types.size(); ++i) {
        eng::GameObject* target = saver->SpawnNewTarget(types[i]);
        target->SetParent(holder);
        // A row listing fewer positions than targets puts the rest at the holder's origin.
        const bool hasPosition = row.targetsPositionList && i < row.targetsPositionList->size();
        target->SetLocalPosition(hasPosition ? (*row.targetsPositionList)[i] : eng::Vec3());
        list.push_back(target);
    }
    return content;
}

void TargetManager::OnGameReset(eng::GameObject*) {
    if (TargetSaver* saver = targetSaver.Get()) saver->ResetAllObjs();
    LevelSaver* ls = Levels();
    if (!ls) return;
    const auto list = ls->GetNowLevelContent().targetsObjList;
    if (!list) return;
    eng::Scene& scene = eng::Engine::Current().scene();
    for (const auto& target : *list) scene.Destroy(target.Get());
}

// ---------------------------------------------------------------------------------------------
// PlayerController

void PlayerController::DoDeath() {
    if (IsDeath) return;
    IsDeath = true;
    if (eng::SphereCollider* collider = PlayerCollider.Get()) collider->SetEnabled(false);
    if (eng::Rigidbody* body = PlayerRigid.Get()) {
        body->velocity = {};
        body->angularVelocity = {};
    }
}

void PlayerController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(ParentPlayerObj);
    map.Fix(PlayerRigid);
    map.Fix(PlayerMeshObj);
    map.Fix(PlayerMesh);
    map.Fix(PlayerCollider);
}

// ---------------------------------------------------------------------------------------------
// PlayerSaver

void PlayerSaver::Init() {
    InitAllLevels();
    NowFeverCount = 0;
    NowMaxFeverCount = MaxFerverCount;
    playerManager = GetComponent<PlayerManager>();
    if (PlayerManager* manager = playerManager.Get()) manager->Init();
    BaseGameScript::Init();
}

void PlayerSaver::InitAllLevels() {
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

    LevelSaver* ls = Levels();
    eng::GameObject* spawned = ls ? ls->NowLevelContentRef().playerObj.Get() : nullptr;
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

eng::GameObject* PlayerSaver::SpawnNewPlayer(PlayerType type) {
    eng::GameObject* playerTemplate = nullptr;
    if (type != PlayerType::NONE) {
        auto it = playerStatusList.find(type);
        if (it != playerStatusList.end()) playerTemplate = it->second.playerTemplate.Get();
    }
    eng::GameObject* obj = SpawnFrom(playerTemplate);
    obj->SetName("Init. " + obj->name());
    obj->SetParent(LevelRoot());
    return obj;
}

PlayerManager* PlayerSaver::GetPlayerManager() const {
    return playerManager.Get();
}
