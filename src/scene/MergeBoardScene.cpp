/*
 * Puts the merge board together in code and hands its parts to the merge handler found through the
 * registry. Templates are built from the inside out: a fighter goes inside the summon, the board
 * character refers to the summon, and the board refers to the character. The slot grid follows,
 * then the effects and the templates that the ad handler and player saver use. The board's Init
 * comes last, once those references are filled in. Without a saver or a merge handler,
 * BuildMergeBoard creates nothing.
 */
#include "scene/MergeBoardScene.h"

#include <memory>
#include <string>

#include "economy/AdHandler.h"
#include "economy/CharacterController.h"
#include "economy/MergeHandler.h"
#include "economy/SlotClickController.h"
#include "economy/SummonController.h"
#include "economy/SummonGlowRingController.h"
#include "economy/UIGiftController.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "puzzle/PlayerController.h"
#include "puzzle/PlayerSaver.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace scene {
namespace {
using eng::GameObject;
using eng::PrimitiveMesh;
using eng::Vec3;

// Returns a fresh material on each call, so two meshes coloured alike here, such as the two
// fighter skins, can still be recoloured separately.
std::shared_ptr<eng::Material> Colour(const char* name, eng::Rgba c) {
    auto m = std::make_shared<eng::Material>();
    m->name = name;
    m->color = c;
    return m;
}

// Position and scale are relative to `parent`. No collider is added, so a caller that needs one
// attaches it to the returned object.
GameObject* Mesh(eng::Scene& s, GameObject* parent, const char* name, PrimitiveMesh shape, Vec3 pos,
                 Vec3 scale, std::shared_ptr<eng::Material> material) {
    GameObject* o = s.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale(scale);
    o->AddComponent<eng::MeshFilter>()->primitive = shape;
    o->AddComponent<eng::MeshRenderer>()->material = std::move(material);
    return o;
}

// With emissionRate at 0 there is no steady stream, which leaves the burst of 24 as the source of
// particles.
eng::ParticleSystem* Effect(eng::Scene& s, GameObject* parent, const char* name, eng::Rgba colour) {
    auto* p = s.CreateObject(name, parent)->AddComponent<eng::ParticleSystem>();
    p->burstCount = 24;
    p->emissionRate = 0;
    p->lifetime = 0.5f;
    p->startSpeed = 4;
    p->spreadAngle = 70;
    p->startColor = colour;
    p->duration = 0.1f;
    return p;
}

}  // namespace

// Both controllers on the fighter share one Rigidbody and are wired to it by pointer, so replacing
// the body means updating CharacterRigid and PlayerRigid together.
GameObject* BuildFighter(eng::Scene& s, GameObject* parent) {
    GameObject* fighter = s.CreateObject("Fighting Character", parent);
    auto* c = fighter->AddComponent<CharacterController>();
    auto* body = fighter->AddComponent<eng::Rigidbody>();
    body->useGravity = false;
    body->isKinematic = true;  // held by its board character until summoned
    body->angularDrag = 0;
    c->CharacterRigid = body;
    fighter->AddComponent<eng::SphereCollider>()->radius = 0.5f;
    auto* player = fighter->AddComponent<PlayerController>();
    c->CharacterPlayerController = player;
    player->PlayerRigid = body;
    // This lookup needs the collider to be on the object already, so it must stay below the
    // AddComponent that makes it.
    player->PlayerCollider = fighter->GetComponent<eng::SphereCollider>();
    GameObject* mesh = Mesh(s, fighter, "Fighting Character Mesh", PrimitiveMesh::Sphere, {0, 0, 0},
                            {1, 1, 1}, Colour("Fighter", {0.9f, 0.9f, 0.95f, 1}));
    player->PlayerMeshObj = mesh;
    player->PlayerMesh = mesh->GetComponent<eng::MeshRenderer>();
    // Skin 1 is a box and skin 2 a cylinder. They join SkinMeshsList in that order and start
    // inactive, so index 0 is the box and the plain sphere is what shows at first.
    for (int i = 0; i < 2; ++i) {
        GameObject* skin = Mesh(s, fighter, ("Fighting Character Skin " + std::to_string(i + 1)).c_str(),
                                i == 0 ? PrimitiveMesh::Box : PrimitiveMesh::Cylinder, {0, 0, 0},
                                {0.9f, 0.9f, 0.9f}, Colour("Fighter Skin", {1, 1, 1, 1}));
        skin->SetActive(false);
        c->SkinMeshsList.push_back(skin->GetComponent<eng::MeshRenderer>());
    }
    GameObject* label = s.CreateObject("Fighting Character Star Text", fighter);
    label->SetLocalPosition({0, 1.2f, 0});
    auto* text = label->AddComponent<eng::TextMesh>();
    text->fontSize = 48;
    text->characterSize = 0.015f;
    c->StarAmountText = text;
    auto* death =
        s.CreateObject("Fighting Character Death Particle", fighter)->AddComponent<eng::ParticleSystem>();
    death->burstCount = 30;
    death->emissionRate = 0;
    death->duration = 0.1f;
    c->DeathParticle = death;
    return fighter;
}

GameObject* BuildDecalTemplate(eng::Scene& s) {
    // Reuses a template that already has this name, so repeated calls share one decal instead of
    // adding duplicates.
    if (GameObject* found = s.FindTemplate("Player Decal Obj")) return found;
    GameObject* root = s.CreateTemplate("Player Decal Obj");
    // A quarter turn about x lays the upright sprite flat, like a mark on the floor.
    root->SetLocalEulerAngles({90, 0, 0});
    auto* sprite = root->AddComponent<eng::SpriteRenderer>();
    sprite->sprite = "circle";
    sprite->color = {0.6f, 0.85f, 1.0f, 0.5f};
    return root;
}

namespace {
// The summon inside a board character: its fighting body standing on it, and the glow ring.
GameObject* BuildSummonTemplate(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("Summon Character Obj");
    auto* summon = root->AddComponent<SummonController>();
    GameObject* fighter = BuildFighter(s, root);
    // The fighter starts inactive inside the summon, and ConnectedCharacterController is how other
    // code reaches it without a search by name.
    fighter->SetActive(false);
    summon->ConnectedCharacterController = fighter->GetComponent<CharacterController>();
    GameObject* ring = Mesh(s, root, "Summon Glow Ring", PrimitiveMesh::Cylinder, {0, 0.05f, 0},
                            {2.2f, 0.5f, 2.2f}, Colour("Glow Ring", {1.0f, 0.9f, 0.4f, 0.5f}));
    auto* glow = root->AddComponent<SummonGlowRingController>();
    glow->GlowRingObj = ring;
    return root;
}

// The summon template is kept as a reference and not parented here, so it has to exist before this
// call.
GameObject* BuildCharacterTemplate(eng::Scene& s, GameObject* summonTemplate) {
    GameObject* root = s.CreateTemplate("UI Character Obj");
    auto* c = root->AddComponent<UICharacterController>();
    // Half of the 1.8 height is 0.9, so a unit box raised by 0.9 rests its underside on the
    // character's origin, which is the level of the slot's top.
    GameObject* body = Mesh(s, root, "UI Character Mesh", PrimitiveMesh::RoundedBox, {0, 0.9f, 0},
                            {1.6f, 1.8f, 1.6f}, Colour("UI Character", {1, 1, 1, 1}));
    c->CharacterMesh = body->GetComponent<eng::MeshRenderer>();
    for (int i = 0; i < 2; ++i) {
        GameObject* skin = Mesh(s, root, ("UI Character Skin " + std::to_string(i + 1)).c_str(),
                                i == 0 ? PrimitiveMesh::Sphere : PrimitiveMesh::Cylinder, {0, 0.9f, 0},
                                {1.7f, 1.7f, 1.7f}, Colour("UI Character Skin", {1, 1, 1, 1}));
        skin->SetActive(false);
        c->SkinMeshsList.push_back(skin->GetComponent<eng::MeshRenderer>());
    }
    GameObject* label = s.CreateObject("UI Character Star Text", root);
    label->SetLocalPosition({0, 2.4f, 0});
    auto* text = label->AddComponent<eng::TextMesh>();
    text->fontSize = 48;
    text->characterSize = 0.05f;
    c->StarAmountText = text;
    c->SummonCharacterTemplate = summonTemplate;
    return root;
}

GameObject* BuildGiftTemplate(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("UI Gift Obj");
    auto* gift = root->AddComponent<UIGiftController>();
    // Raised by half its 1.6 height, so the box stands on the gift's origin instead of sinking
    // through it. The badge is placed near its upper right edge.
    gift->UIGiftMeshObj = Mesh(s, root, "UI Gift Mesh", PrimitiveMesh::Box, {0, 0.8f, 0}, {1.6f, 1.6f, 1.6f},
                               Colour("Gift", {0.95f, 0.3f, 0.45f, 1}));
    gift->UIDemoRVObj = Mesh(s, root, "UI Gift Badge", PrimitiveMesh::Sphere, {0.8f, 1.8f, 0},
                             {0.6f, 0.6f, 0.6f}, Colour("Gift Badge", {1.0f, 0.85f, 0.2f, 1}));
    gift->OpenParticle = Effect(s, root, "UI Gift Open Particle", {1.0f, 0.85f, 0.3f, 1});
    return root;
}
}  // namespace

MergeHandler* BuildMergeBoard(eng::Scene& s, int slotCount, int columns, Vec3 centre) {
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    // Leaves before anything is created, so a failed call adds no stray templates or slots to the
    // scene.
    if (!board) return nullptr;
    // `columns` divides below, so zero or a negative count is treated as a single column.
    if (columns < 1) columns = 1;

    GameObject* summonTemplate = BuildSummonTemplate(s);
    board->UICharacterTemplate = BuildCharacterTemplate(s, summonTemplate);
    board->PredebutTemplate = s.CreateTemplate("Predebut Obj");
    board->PredebutTemplate->AddComponent<PredebutController>();
    board->OriginalUICharacterMaterial = Colour("UI Character Star", {1, 1, 1, 1});
    // One colour per star count, from cool to hot as the stars climb.
    board->PlayerStarColorsList = {
        {0.62f, 0.66f, 0.72f, 1}, {0.35f, 0.75f, 0.45f, 1}, {0.25f, 0.6f, 0.95f, 1}, {0.55f, 0.4f, 0.9f, 1},
        {0.9f, 0.4f, 0.8f, 1},    {0.95f, 0.35f, 0.35f, 1}, {1.0f, 0.6f, 0.2f, 1},   {1.0f, 0.85f, 0.2f, 1},
        {0.6f, 0.95f, 0.95f, 1},  {1.0f, 1.0f, 1.0f, 1},    {0.15f, 0.15f, 0.18f, 1}};

    GameObject* root = s.CreateObject("Player Merge Slot Obj", board->gameObject());
    // The root is placed in world space and the slots in its local space, so moving the root moves
    // the whole grid.
    root->SetPosition(centre);
    board->PlayerMergeSlotObj = root;
    // Rounds up so that a part-filled last row still counts: 6 slots in 3 columns give (6 + 2) / 3
    // = 2 rows, and 7 slots give 9 / 3 = 3.
    const int rows = (slotCount + columns - 1) / columns;
    for (int i = 0; i < slotCount; ++i) {
        const int col = i % columns, row = i / columns;
        GameObject* slotObj = s.CreateObject("Merge Slot " + std::to_string(i), root);
        // Centres the grid on the root, with row 0 at the largest z. With 3 columns and 2 rows,
        // slot 0 lands at (-3.2, 0, 1.6) and slot 4 (column 1, row 1) at (0, 0, -1.6). The float
        // 2.0f keeps the half steps that integer division would lose.
        slotObj->SetLocalPosition({(col - (columns - 1) / 2.0f) * MergeBoardLayout::kSlotSpacing, 0,
                                   ((rows - 1) / 2.0f - row) * MergeBoardLayout::kSlotSpacing});
        auto* slot = slotObj->AddComponent<UISlotController>();
        auto* trigger = slotObj->AddComponent<eng::BoxCollider>();
        trigger->isTrigger = true;
        // Slots are 3.2 apart and 2.6 wide, so neighbouring triggers leave a gap of 0.6 and a
        // point can't be inside two of them.
        trigger->size = {MergeBoardLayout::kSlotSize, 3, MergeBoardLayout::kSlotSize};
        // The cube is 0.4 thick and lowered by 0.2, which puts its top face level with the slot's
        // origin, where characters and gifts stand.
        slot->SlotCubeMesh = Mesh(s, slotObj, "Merge Slot Cube", PrimitiveMesh::RoundedBox, {0, -0.2f, 0},
                                  {MergeBoardLayout::kSlotSize, 0.4f, MergeBoardLayout::kSlotSize},
                                  Colour("Merge Slot", {0.3f, 0.34f, 0.42f, 1}))
                                 ->GetComponent<eng::MeshRenderer>();
        slotObj->AddComponent<SlotClickController>()->ConnectedUISlotController = slot;
        // Slots are appended in index order, so on a list that starts empty, entry i is "Merge
        // Slot i". Callers that index the list rely on this.
        board->PlayerMergeSlotsList.push_back(slot);
    }
    board->MergedParticle = Effect(s, root, "Merged Particle", {1.0f, 0.9f, 0.3f, 1});
    board->ChangePositionParticle = Effect(s, root, "Change Position Particle", {0.6f, 0.85f, 1.0f, 1});
    if (AdHandler* ads = gs->GetAdHandler()) ads->UIGiftTemplate = BuildGiftTemplate(s);
    // A decal template that is already set is left alone, so building the board doesn't replace
    // the one in use.
    if (PlayerSaver* players = gs->GetPlayerSaver())
        if (!players->PlayerDecalTemplate) players->PlayerDecalTemplate = BuildDecalTemplate(s);
    // Must come after the templates, slots and effects are assigned. Callers get a board that is
    // already initialised and need not call Init again.
    board->Init();
    return board;
}

}  // namespace scene
