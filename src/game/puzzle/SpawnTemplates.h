#pragma once
// What the player and target spawners share: the name of a new empty object, where the spawned
// objects hang, and how each kind's template is looked up.

#include <array>
#include <map>
#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "utilities/Vesk2Library.h"

// The name a new empty scene object starts with, as the engine would call it: the spawned NONE
// objects carry it after their "Init ..." prefix.
inline constexpr const char* kNewGameObjectName = "New Game Object";

namespace puzzle {

// The current level's root, where every spawned object hangs; nullptr while no level is built.
eng::GameObject* LevelRoot();

// A new empty object, or a copy of the template when there is one. A kind whose template the scene
// lacks gets an empty object too, so a level asking for it still has its object.
eng::GameObject* SpawnFrom(eng::GameObject* objectTemplate);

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

}  // namespace puzzle
