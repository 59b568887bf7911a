/*
 * Gives a battery the look of its colour and can put it back on its base. Init records the mesh's
 * rest position, takes the colour's materials from the current theme and then swaps the body's
 * material for one of the battery's own. That order matters, because DoChangeBatteryColor assigns
 * the theme's material again and would replace an own one made earlier.
 */
#include "puzzle/BatteryController.h"

#include <memory>

#include "puzzle/BatteryBaseController.h"
#include "puzzle/PuzzleViews.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"

namespace {
void SetMaterial(const eng::Handle<eng::MeshRenderer>& mesh, const std::shared_ptr<eng::Material>& material) {
    if (eng::MeshRenderer* m = mesh.Get()) m->material = material;
}
}  // namespace

void BatteryController::Init(int colorIndex) {
    if (eng::GameObject* mesh = BatteryMeshObj.Get()) meshRestPosition = mesh->localPosition();
    DoChangeBatteryColor(colorIndex);
    // The theme's material is shared by every battery of the colour; the shine sweeps this one only.
    if (eng::MeshRenderer* body = BatteryBodyMesh.Get()) body->OwnMaterial();
    BaseGameScript::Init();
}

void BatteryController::DoChangeBatteryColor(int colorIndex) {
    NowColorIndex = colorIndex;
    GameSaver* gs = Registry::Saver();
    PuzzleTheme* theme = gs ? ViewOf<PuzzleTheme>(gs->ThemeHandler) : nullptr;
    // Without a theme the battery keeps the materials it had, but its colour index is already
    // stored, so the group's count still sees the right colour.
    if (!theme) return;
    if (auto body = theme->BatteryBodyMaterial(colorIndex)) SetMaterial(BatteryBodyMesh, body);
    if (auto cap = theme->BatteryPlusCoverMaterial(colorIndex)) SetMaterial(BatteryPlusCoverMesh, cap);
}

void BatteryController::DoMoveBackToBase() {
    if (BatteryBaseController* base = NowConnectedBatteryBaseController.Get())
        gameObject()->SetPosition(base->gameObject()->position());
}

void BatteryController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(BatteryMeshObj);
    map.Fix(BatteryPlusButtonMesh);
    map.Fix(BatteryMinusCoverMesh);
    map.Fix(BatteryBodyMesh);
    map.Fix(BatteryPlusCoverMesh);
    map.Fix(NowConnectedBatteryBaseController);
}
