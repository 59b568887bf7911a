/*
 * Leaves fading copies of a model behind it. Start finds the renderer to copy and, if none is set,
 * takes its material; Step then runs once per Update, retires old ghosts and calls AddGhost.
 * ghostList, oldest first, is the trail's state: a faded ghost is only transparent and stays there
 * until it is dropped from the list.
 */
#include "presentation/GhostModel.h"

#include "engine/Engine.h"
#include "engine/Tween.h"

void GhostModel::Start() {
    if (!character) character = GetComponent<eng::MeshRenderer>();
    if (!character) character = gameObject()->GetComponentInChildren<eng::MeshRenderer>(true);
    if (!ghostMaterial)
        if (eng::MeshRenderer* r = character.Get()) ghostMaterial = r->material;
    alpha = color.a;
    rgbd = GetComponent<eng::Rigidbody2D>();
    hasPhysicsBody2D = static_cast<bool>(rgbd);
}

void GhostModel::DestroyOldest() {
    if (ghostList.empty()) return;
    if (eng::GameObject* o = ghostList.front().Get()) o->scene().Destroy(o);
    ghostList.erase(ghostList.begin());
}

void GhostModel::Step() {
    // A spacing of 0 acts on each call; with 2, two calls only count up and the third acts, so one
    // call in spacing + 1 gets further.
    if (spacingCounter < spacing) {
        ++spacingCounter;
        return;
    }
    spacingCounter = 0;
    // Dropping before adding keeps a full trail at trailSize once AddGhost has run.
    if (static_cast<int>(ghostList.size()) >= trailSize) DestroyOldest();
    if (!canAddGhost) return;
    eng::Rigidbody2D* body = rgbd.Get();
    if (renderOnMotion && hasPhysicsBody2D && body) {
        const eng::Vec2 v = body->velocity;
        // Compares squared speed, so the limit is a speed of 0.00001; without a body this test is
        // skipped and ghosts are added even at rest.
        if (v.x * v.x + v.y * v.y < 1e-10f) {
            DestroyOldest();  // a resting model's trail shrinks away
            return;
        }
    }
    AddGhost();
    if (static_cast<int>(ghostList.size()) > trailSize) {
        // The trail was shortened: everything past the new length goes, except the newest.
        for (size_t i = static_cast<size_t>(trailSize); i + 1 < ghostList.size(); ++i)
            if (eng::GameObject* o = ghostList[i].Get()) o->scene().Destroy(o);
        ghostList.erase(ghostList.begin() + trailSize, ghostList.end() - 1);
    }
}

void GhostModel::AddGhost() {
    eng::MeshRenderer* model = character.Get();
    eng::GameObject* source = model ? model->gameObject() : gameObject();
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* ghost = scene.CreateObject(source->name() + kGhostSuffix, Parent.Get());
    ghost->SetLayer(0);
    ghost->SetPosition(source->position());
    ghost->SetRotation(source->rotation());
    ghost->SetLocalScale(source->localScale() * 0.99f);
    auto* filter = ghost->AddComponent<eng::MeshFilter>();
    if (auto* modelFilter = source->GetComponent<eng::MeshFilter>()) {
        filter->mesh = modelFilter->mesh;
        filter->primitive = modelFilter->primitive;
        filter->cornerRadius = modelFilter->cornerRadius;
    }
    auto* renderer = ghost->AddComponent<eng::MeshRenderer>();
    // Each ghost fades its own copy: the model (and the other ghosts) may share this material.
    renderer->material =
        ghostMaterial ? std::make_shared<eng::Material>(*ghostMaterial) : std::make_shared<eng::Material>();
    ghost->AddComponent<eng::DrawLayer>()->layer = ghostSpriteSortingOrder;
    // The fade callback holds its own shared pointer, so the material outlives the renderer if
    // need be. The fade starts from the material's alpha, not from the color field.
    std::shared_ptr<eng::Material> own = renderer->material;
    eng::Engine::Current().tweens().Value(ghost, own->color.a, 0.0f, kFadeSeconds,
                                          [own](float a) { own->color.a = a; });
    ghostList.push_back(ghost);
}

void GhostModel::ClearTrail() {
    for (auto& h : spriteList)
        if (eng::GameObject* o = h.Get()) o->scene().Destroy(o);
    spriteList.clear();
    spritePositions.clear();
    trailSize = 8;
}

// Disabling matters as well as emptying the list, since the next Step would begin a new trail.
void GhostModel::KillSwitchEngage() {
    for (auto& h : ghostList)
        if (eng::GameObject* o = h.Get()) o->scene().Destroy(o);
    ghostList.clear();
    SetEnabled(false);
}

// Ghosts are created under Parent, not under the model, so they are destroyed here explicitly.
void GhostModel::OnDestroy() {
    for (auto& h : ghostList)
        if (eng::GameObject* o = h.Get()) o->scene().Destroy(o);
    ghostList.clear();
}

// Start searches for character only when it is unset, so a cloned handle has to be remapped here.
void GhostModel::RemapReferences(const eng::CloneMap& map) {
    map.Fix(Parent);
    map.Fix(character);
}
