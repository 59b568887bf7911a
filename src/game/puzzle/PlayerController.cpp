/*
 * Stops the player's body on death and re-points the component's handles after cloning.
 */
#include "puzzle/PlayerController.h"

void PlayerController::DoDeath() {
    // Later calls return here, so the body is stopped only on the first.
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
