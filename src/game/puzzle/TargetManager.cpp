/*
 * Spawns a level's targets under one holder and destroys them on reset. DoRandomSpawnTarget takes
 * a copy of the level content, has DoSpawnTarget fill it through TargetSaver, and stores it back,
 * which is where OnGameReset later finds the list.
 */
#include "puzzle/TargetManager.h"

#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleKit.h"
#include "puzzle/TargetSaver.h"
#include "shell/Registry.h"

namespace {

using puzzle::Levels;

}  // namespace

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
    // With no offset, turn or scaling on the holder, a target's local position is also its
    // position relative to the level root.
    holder->SetLocalPosition({0, 0, 0});
    holder->SetLocalRotation(eng::Quat::Identity());
    holder->SetLocalScale(eng::Vec3::One());
    content.targetsObj = holder;
    // The holder and a newly made list exist only in the local copy until this call stores them.
    ls->SetLevelContent(DoSpawnTarget(content));
}

LevelContent TargetManager::DoSpawnTarget(LevelContent content) {
    TargetSaver* saver = targetSaver.Get();
    LevelSaver* ls = Levels();
    if (!saver || !ls) return content;
    // Copies of the content share this list through the pointer, so an existing one is appended
    // to, not replaced.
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
        // SpawnNewTarget has already hung the target under the level root. It is moved to the
        // holder before its position is set, because that position is measured from the parent.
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
    // Puts the saver's count back to 0, so the next target's name starts with "Init 0." again.
    // This happens even when there is no level saver.
    if (TargetSaver* saver = targetSaver.Get()) saver->ResetAllObjs();
    LevelSaver* ls = Levels();
    if (!ls) return;
    const auto list = ls->GetNowLevelContent().targetsObjList;
    if (!list) return;
    eng::Scene& scene = eng::Engine::Current().scene();
    for (const auto& target : *list) scene.Destroy(target.Get());
}
