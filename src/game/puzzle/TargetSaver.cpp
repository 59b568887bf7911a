#include "puzzle/TargetSaver.h"

#include <array>
#include <string>

#include "engine/Log.h"
#include "engine/Random.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleKit.h"
#include "puzzle/SpawnTemplates.h"
#include "puzzle/TargetManager.h"

namespace {

using puzzle::LevelRoot;
using puzzle::Levels;
using puzzle::LoadTemplates;
using puzzle::SpawnFrom;

constexpr std::array<TargetType, 3> kAllTargetTypes = {TargetType::ENEMY_HUMAN, TargetType::NORMAL,
                                                       TargetType::NONE};

}  // namespace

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
