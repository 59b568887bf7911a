/*
 * Applies the chosen shop skin to each board character still alive, by switching its body and
 * extra meshes.
 */
#include "economy/MergeHandler.h"

#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

void UICharacterController::DoDisplayCharacter() {
    auto* ds = TechHandler::DatastoreHandler();
    // Without a datastore the body shows.
    const int skin = ds ? ds->GameDatabase().ShopNowChooseItemIndex : 0;
    if (auto* body = CharacterMesh.Get()) body->SetEnabled(skin == 0);
    // Example: skin 2 activates only index 1.
    for (size_t i = 0; i < SkinMeshsList.size(); ++i)
        if (auto* mesh = SkinMeshsList[i].Get())
            mesh->gameObject()->SetActive(skin >= 1 && static_cast<size_t>(skin - 1) == i);
}

void MergeHandler::DoRefreshCharacterSkin() {
    for (auto& h : NowAllUICharactersList)
        if (auto* character = h.Get()) character->DoDisplayCharacter();
}
