/*
 * Holds handles to the player's body, mesh and collider, plus a death flag that DoDeath sets and
 * no method here clears.
 */
#pragma once
// The level's player object.

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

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
    // A new handle field needs its own Fix call here to be remapped.
    void RemapReferences(const eng::CloneMap& map) override;
};
