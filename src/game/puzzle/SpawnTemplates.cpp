/*
 * Finds the parent for spawned objects and makes them, falling back to an empty object when there
 * is no template or copying it yields nothing.
 */
#include "puzzle/SpawnTemplates.h"

#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleKit.h"

eng::GameObject* puzzle::LevelRoot() {
    LevelSaver* ls = Levels();
    return ls ? ls->NowLevelContentRef().levelObj.Get() : nullptr;
}

eng::GameObject* puzzle::SpawnFrom(eng::GameObject* objectTemplate) {
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* obj = objectTemplate ? scene.Instantiate(objectTemplate) : nullptr;
    return obj ? obj : scene.CreateObject(kNewGameObjectName);
}
