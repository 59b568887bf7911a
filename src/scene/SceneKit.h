/*
 * Makes coloured materials and mesh objects for scene code, as inline functions so that several
 * source files can include them.
 */
#pragma once
// Small helpers for authoring the scene in code: materials and mesh objects.

#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/Render.h"

namespace scene {

// `gloss` is stored under "_Glossiness" and is 0.3 when left out. Each call returns a separate
// material.
inline std::shared_ptr<eng::Material> NewMaterial(const std::string& name, eng::Rgba color,
                                                  float gloss = 0.3f) {
    auto m = std::make_shared<eng::Material>();
    m->name = name;
    m->color = color;
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// Adds no collider; a caller building something solid, such as a wall, adds its own to the
// returned object.
inline eng::GameObject* Mesh(eng::Scene& s, eng::GameObject* parent, const std::string& name,
                             eng::PrimitiveMesh shape, eng::Vec3 pos, eng::Vec3 scale,
                             std::shared_ptr<eng::Material> material) {
    eng::GameObject* o = s.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale(scale);
    o->AddComponent<eng::MeshFilter>()->primitive = shape;
    o->AddComponent<eng::MeshRenderer>()->material = std::move(material);
    return o;
}

}  // namespace scene
