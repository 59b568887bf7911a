/*
 * Builds the board's objects in code, as trees of primitive meshes, sprites and components, so no
 * scene asset holds their shape. Each template builder makes a root, adds its controller, creates
 * the parts beneath it and stores them in the controller's fields, which are the controller's way
 * to the parts it switches or recolours. The lamp template has to exist before the base template,
 * which keeps a pointer to it. Parts that belong to a later state, such as the lit lamp, the cover
 * and the wooden shell, are built and wired in full and then set inactive.
 */
#include "scene/BoardTemplates.h"

#include <string>

#include "engine/CameraRig.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "presentation/BatterySkinBadge.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LightController.h"
#include "puzzle/UIBoxLockController.h"
#include "scene/SceneKit.h"

namespace scene {

namespace {
using eng::GameObject;
using eng::PrimitiveMesh;
using eng::Rgba;
using eng::Vec3;
using B = BoardLayout;

// Makes one spark emitter under `parent`. With an emission rate of 0, sparks come only as bursts
// of 18. The callers pass a `to` colour with alpha 0, so the sparks fade out as they shrink, and a
// different seed each, so the emitters do not share one random pattern.
eng::ParticleSystem* Sparks(eng::Scene& s, GameObject* parent, const char* name, Vec3 pos, Rgba from, Rgba to,
                            uint32_t seed) {
    GameObject* o = s.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalEulerAngles({-90, 0, 0});  // up
    auto* p = o->AddComponent<eng::ParticleSystem>();
    p->burstCount = 18;
    p->emissionRate = 0;
    p->duration = 0.1f;
    p->lifetime = 0.45f;
    p->startSpeed = 9;
    p->spreadAngle = 70;
    p->startSize = 0.5f;
    p->endSize = 0.05f;
    p->startColor = from;
    p->endColor = to;
    // Gravity slows the sparks within their short life: one shot straight up at 9 still climbs at
    // 9 - 14 * 0.45 = 2.7 when it ends.
    p->gravity = {0, -14, 0};
    p->seed = seed;
    return p;
}

// The controller sits on the root and the visible cell on a child, so the mesh can turn without
// turning the root or the badge fixed to it.
GameObject* BuildBattery(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("Battery Obj");
    auto* battery = root->AddComponent<BatteryController>();
    // The cell lies along x, plus end at +x: the cylinders stand along y, turned onto their side.
    GameObject* mesh = s.CreateObject("Battery Mesh", root);
    mesh->SetLocalEulerAngles({0, 0, -90});
    // With a length of 7.6, `half` is 3.8. Taking a cylinder's y scale as half its height, the
    // body runs from -3.65 to 3.35, the plus cover from 3.2 to 3.8, and the button sticks out to
    // 4.13. The parts overlap slightly, so no gap shows between them.
    const float half = B::kBatteryLength / 2, d = B::kBatteryDiameter;
    auto metal = NewMaterial("Battery Metal", {0.78f, 0.8f, 0.84f, 1}, 0.85f);
    // The body and the plus cover are given no material here, while the button and the minus cover
    // share the metal one. All four renderers go to the controller below.
    GameObject* body =
        Mesh(s, mesh, "Battery Body", PrimitiveMesh::Cylinder, {0, -0.15f, 0}, {d, half - 0.3f, d}, nullptr);
    GameObject* plus = Mesh(s, mesh, "Battery Plus Cover", PrimitiveMesh::Cylinder, {0, half - 0.3f, 0},
                            {d, 0.3f, d}, nullptr);
    GameObject* button = Mesh(s, mesh, "Battery Plus Button", PrimitiveMesh::Cylinder, {0, half + 0.15f, 0},
                              {0.8f, 0.18f, 0.8f}, metal);
    GameObject* minus = Mesh(s, mesh, "Battery Minus Cover", PrimitiveMesh::Cylinder, {0, -half + 0.05f, 0},
                             {d * 0.96f, 0.08f, d * 0.96f}, metal);
    battery->BatteryMeshObj = mesh;
    battery->BatteryBodyMesh = body->GetComponent<eng::MeshRenderer>();
    battery->BatteryPlusCoverMesh = plus->GetComponent<eng::MeshRenderer>();
    battery->BatteryPlusButtonMesh = button->GetComponent<eng::MeshRenderer>();
    battery->BatteryMinusCoverMesh = minus->GetComponent<eng::MeshRenderer>();
    // The chosen skin's badge lies on top of the cap band, near the plus end: a dark disc nearly as
    // wide as the battery with the emblem on it, on the battery itself (not its turning mesh) so
    // it stays on top and faces up.
    auto* skin = root->AddComponent<BatterySkinBadge>();
    GameObject* badge = s.CreateObject("Battery Skin Badge", root);
    // Half the diameter puts the badge's origin on the top line of the cell, 1.1 above the axis.
    // The two sprites are lifted a little more, to 1.16 and 1.2, so they do not sink into the
    // curved surface.
    badge->SetLocalPosition({B::kSkinBadgeX, d / 2, 0});
    // Makes one sprite of the badge, turned 90 degrees about x so that it lies flat. The height
    // and the sorting order both rise from disc to emblem, which keeps the emblem on top.
    auto flat = [&](const char* name, float above, float size, int order) {
        GameObject* o = s.CreateObject(name, badge);
        o->SetLocalPosition({0, above, 0});
        o->SetLocalEulerAngles({90, 0, 0});
        o->SetLocalScale({size, size, 1});
        auto* r = o->AddComponent<eng::SpriteRenderer>();
        r->sortingOrder = order;
        return r;
    };
    eng::SpriteRenderer* disc = flat("Battery Skin Disc", 0.06f, B::kSkinBadgeSize, 3);
    disc->sprite = "circle";
    disc->color = {0.06f, 0.07f, 0.12f, 1};
    eng::SpriteRenderer* picture = flat("Battery Skin Emblem", 0.1f, B::kSkinBadgeSize * 0.72f, 4);
    skin->Emblem = picture;
    skin->BadgeObj = badge;
    badge->SetActive(false);
    return root;
}

// The lamp is two separate spheres, one for each state, and the controller gets both. Exactly one
// should be active at a time, since they stand in almost the same place.
GameObject* BuildLight(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("Light Obj");
    auto* lamp = root->AddComponent<LightController>();
    GameObject* off = Mesh(s, root, "Light Off", PrimitiveMesh::Sphere, {0, 0.35f, 0}, {0.95f, 0.95f, 0.95f},
                           NewMaterial("Lamp Off", {0.32f, 0.34f, 0.38f, 1}, 0.7f));
    auto lit = NewMaterial("Lamp On", {1.0f, 0.92f, 0.45f, 1}, 0.8f);
    lit->SetColor("_EmissionColor", {1.0f, 0.8f, 0.25f, 1});
    GameObject* on =
        Mesh(s, root, "Light On", PrimitiveMesh::Sphere, {0, 0.4f, 0}, {1.15f, 1.15f, 1.15f}, lit);
    // The halo is a child of the lit sphere, so it appears and disappears with it and needs no
    // handle of its own. It also inherits that sphere's scale: 2.2 * 1.15 makes it 2.53 wide in
    // the lamp's units.
    GameObject* glow = s.CreateObject("Light Glow", on);
    auto* halo = glow->AddComponent<eng::SpriteRenderer>();
    halo->sprite = "circle";
    halo->color = {1.0f, 0.85f, 0.3f, 0.35f};
    halo->faceCamera = true;
    glow->SetLocalScale({2.2f, 2.2f, 2.2f});
    on->SetActive(false);
    lamp->LightOnObj = on;
    lamp->LightOffObj = off;
    return root;
}

// The root carries the controller, the animator and the touch trigger. The tray, the effects, the
// lamp holder, the cover and the wooden shell are separate children, so each can be shown or moved
// without the others. The origin is the middle of the battery, which is why the floor parts have
// negative heights.
GameObject* BuildBase(eng::Scene& s, const BoardMaterials& m, GameObject* lightTemplate) {
    GameObject* root = s.CreateTemplate("Battery Base Obj");
    auto* base = root->AddComponent<BatteryBaseController>();
    root->SetLayer(B::kBaseLayer);
    base->BatteryBaseAnimator = root->AddComponent<eng::Animator>();
    auto* collider = root->AddComponent<eng::BoxCollider>();
    collider->isTrigger = true;
    // The trigger reaches from -2.3, just below the floor's top at -2.1, up to 1.1, the top of a
    // battery. Its depth of 2.95 stays under the spacing of 3 between bases, so the triggers of
    // two neighbours do not overlap.
    collider->center = {0, -0.6f, 0};
    collider->size = {B::kBaseWidth, 3.4f, B::kBaseDepth + 0.05f};
    base->BatteryBaseCollider = collider;

    const float w = B::kBaseWidth, dz = B::kBaseDepth;
    auto metal = NewMaterial("Base Metal", {0.8f, 0.82f, 0.86f, 1}, 0.9f);
    auto spring = NewMaterial("Base Spring", {0.62f, 0.64f, 0.68f, 1}, 0.6f);
    spring->texture = "stripes";
    GameObject* meshObj = s.CreateObject("Battery Base Mesh", root);
    base->BatteryBaseMeshObj = meshObj;
    // Every tray part made here takes the caller's wall material, while the contacts below use
    // metals created in this function.
    auto wall = [&](const char* name, Vec3 pos, Vec3 scale) {
        return Mesh(s, meshObj, name, PrimitiveMesh::RoundedBox, pos, scale, m.wall)
            ->GetComponent<eng::MeshRenderer>();
    };
    // The bottom spans -2.1 to -1.4, so it rests on the floor. The end walls rise to 0.5 but the
    // side walls stop at -0.2, which leaves the battery visible from the sides. Changing the
    // floor's height means moving these with it.
    base->WallBottomMesh = wall("Wall Bottom", {0, -1.75f, 0}, {w, 0.7f, dz});
    base->WallPlusMesh = wall("Wall Plus", {w / 2 - 0.3f, -0.7f, 0}, {0.6f, 2.4f, dz});
    base->WallMinusMesh = wall("Wall Minus", {-w / 2 + 0.3f, -0.7f, 0}, {0.6f, 2.4f, dz});
    base->WallRightMesh = wall("Wall Right", {0, -1.0f, -dz / 2 + 0.12f}, {w, 1.6f, 0.24f});
    base->WallLeftMesh = wall("Wall Left", {0, -1.0f, dz / 2 - 0.12f}, {w, 1.6f, 0.24f});
    // Makes a round contact facing along x. The cylinder is turned onto its side, so the y scale
    // gives its thickness along the battery and the other two its diameter.
    auto contact = [&](const char* name, float x, const std::shared_ptr<eng::Material>& mat, Vec3 scale) {
        GameObject* o = Mesh(s, meshObj, name, PrimitiveMesh::Cylinder, {x, 0, 0}, scale, mat);
        o->SetLocalEulerAngles({0, 0, 90});
        return o->GetComponent<eng::MeshRenderer>();
    };
    // The plus contact is centred at 5.2 - 0.65 = 4.55, so it just meets the inner face of the end
    // wall at 4.6. A battery's button ends at 4.13 and therefore does not cut into it.
    base->PlusButtonMesh = contact("Plus Contact", w / 2 - 0.65f, metal, {0.9f, 0.06f, 0.9f});
    base->MinusButtonMesh = contact("Minus Contact", -w / 2 + 0.65f, metal, {0.9f, 0.06f, 0.9f});
    base->SpringMesh = contact("Spring", -w / 2 + 0.85f, spring, {0.7f, 0.2f, 0.7f});

    // Sparks at the battery's two ends, good and failed.
    const float end = B::kBatteryLength / 2;
    // "Head" is the plus end at +x and "Bottom" the minus end at -x, matching the way the cell is
    // built. If the battery's direction is changed, these positions must change too.
    base->BatteryHeadParticle =
        Sparks(s, root, "Battery Head Particle", {end, 0.4f, 0}, {1, 0.95f, 0.5f, 1}, {0.4f, 0.8f, 1, 0}, 3);
    base->BatteryBottomParticle = Sparks(s, root, "Battery Bottom Particle", {-end, 0.4f, 0},
                                         {1, 0.95f, 0.5f, 1}, {0.4f, 0.8f, 1, 0}, 5);
    base->BatteryHeadFailParticle = Sparks(s, root, "Battery Head Fail Particle", {end, 0.4f, 0},
                                           {1, 0.35f, 0.2f, 1}, {0.4f, 0.1f, 0.1f, 0}, 7);
    base->BatteryBottomFailParticle = Sparks(s, root, "Battery Bottom Fail Particle", {-end, 0.4f, 0},
                                             {1, 0.35f, 0.2f, 1}, {0.4f, 0.1f, 0.1f, 0}, 9);
    GameObject* arcObj = s.CreateObject("Electric Arc", root);
    // The arc runs above the cell, whose top is at 1.1, from -3.5 to 3.5. Only the component is
    // disabled, not its object, so enabling the component is enough to show it.
    arcObj->SetLocalPosition({0, 1.35f, 0});
    auto* arc = arcObj->AddComponent<ElectricArc>();
    arc->start = {-end + 0.3f, 0, 0};
    arc->end = {end - 0.3f, 0, 0};
    arc->SetEnabled(false);
    base->ElectricArcParticle = arc;

    // The selection ring lies on the tray around the battery.
    GameObject* ringObj = s.CreateObject("Choice Ring", root);
    // The ring lies 0.05 above the tray's bottom plate, whose top is at -1.4; at the same height
    // the two would flicker. After the turn about x, the sprite's second scale runs along z: 2.9 +
    // 1.6 = 4.5.
    ringObj->SetLocalPosition({0, -1.35f, 0});
    ringObj->SetLocalEulerAngles({90, 0, 0});
    ringObj->SetLocalScale({w + 1.2f, dz + 1.6f, 1});
    auto* ring = ringObj->AddComponent<eng::SpriteRenderer>();
    ring->sprite = "ring";
    // The ring's object stays active and is hidden by its alpha of 0, so showing it means raising
    // the alpha.
    ring->color = {1.0f, 0.86f, 0.2f, 0};
    ring->sortingOrder = 5;
    base->ChoiceRingSprite = ring;

    // The lamp holder behind the last base: lamps stand across its 10 units.
    GameObject* lights = s.CreateObject("Light Base", root);
    // The holder's origin is shifted to x = -5, so lamps can be placed from 0 to 10 along it. The
    // cube's own x of 5 brings it back to the middle of the base.
    lights->SetLocalPosition({-5, -1.1f, 0});
    base->LightBaseObj = lights;
    base->LightCubeMesh =
        Mesh(s, lights, "Light Cube", PrimitiveMesh::RoundedBox, {5, 0, 2.5f}, {w, 0.6f, 1.3f}, m.wall)
            ->GetComponent<eng::MeshRenderer>();
    // Only the template is stored; no lamp is created here.
    base->LightTemplate = lightTemplate;

    // The cover: a lid hinged at the minus end, and the gear that turns as it swings.
    GameObject* cover = s.CreateObject("Cover", root);
    base->CoverObj = cover;
    // The node sits on the hinge at x = -5.2 and the lid is offset by half its width, so rotating
    // the node swings the lid about its edge and not its middle. At 0 degrees the lid lies flat
    // from -5.2 to 5.2; at 80 it stands almost upright. Whatever should swing with the lid must be
    // a child of this node.
    GameObject* lidNode = s.CreateObject("Cover Rotate Node", cover);
    lidNode->SetLocalPosition({-w / 2, 1.35f, 0});
    lidNode->SetLocalEulerAngles({0, 0, 80});  // open
    GameObject* lid =
        Mesh(s, lidNode, "Cover Lid", PrimitiveMesh::RoundedBox, {w / 2, 0, 0}, {w, 0.35f, dz}, m.wall);
    // The gear has its own node just outside the hinge. Its resting tilt is set on the mesh below,
    // which leaves the node's rotation at zero and free for the turning.
    GameObject* gearNode = s.CreateObject("Gear Rotate Node", cover);
    gearNode->SetLocalPosition({-w / 2 - 0.35f, 1.35f, 0});
    GameObject* gear =
        Mesh(s, gearNode, "Cover Gear", PrimitiveMesh::Cylinder, {0, 0, 0}, {1.5f, 0.35f, 1.5f}, m.wall);
    gear->SetLocalEulerAngles({0, 0, 90});
    // Skirts hang from the lid's four edges down to the walls, so nothing of the battery shows
    // round a shut lid from any side (the first base's front, a middle base next to an open one).
    const float skirt = 1.6f, t = 0.12f;
    GameObject* skirts[] = {Mesh(s, lidNode, "Cover Skirt Front", PrimitiveMesh::Box,
                                 {w / 2, -skirt / 2, -dz / 2 + t / 2}, {w, skirt, t}, m.wall),
                            Mesh(s, lidNode, "Cover Skirt Back", PrimitiveMesh::Box,
                                 {w / 2, -skirt / 2, dz / 2 - t / 2}, {w, skirt, t}, m.wall),
                            Mesh(s, lidNode, "Cover Skirt Plus", PrimitiveMesh::Box,
                                 {w - t / 2, -skirt / 2, 0}, {t, skirt, dz}, m.wall),
                            Mesh(s, lidNode, "Cover Skirt Minus", PrimitiveMesh::Box, {t / 2, -skirt / 2, 0},
                                 {t, skirt, dz}, m.wall)};
    // A dark plate with a padlock on the lid's top: a shut base reads as locked at a glance, never
    // as an empty tray in the wall colour.
    auto slate = NewMaterial("Cover Plate", {0.17f, 0.18f, 0.22f, 1}, 0.4f);
    // The heights are stacked closely: the lid's top is at 0.175, the plate's at 0.24 and the
    // padlock at 0.26. A thicker lid or plate would bury what lies on it.
    Mesh(s, lidNode, "Cover Plate", PrimitiveMesh::RoundedBox, {w / 2, 0.2f, 0}, {w - 1.2f, 0.08f, dz - 0.6f},
         slate);
    GameObject* padlockObj = s.CreateObject("Cover Padlock", lidNode);
    padlockObj->SetLocalPosition({w / 2, 0.26f, 0});
    padlockObj->SetLocalEulerAngles({90, 0, 0});
    padlockObj->SetLocalScale({1.9f, 1.9f, 1});
    auto* padlock = padlockObj->AddComponent<eng::SpriteRenderer>();
    padlock->sprite = "padlock";
    padlock->color = {0.96f, 0.96f, 0.98f, 1};
    padlock->sortingOrder = 5;
    base->GearRotateNodeObj = gearNode;
    base->CoverRotateNodeObj = lidNode;
    // The list holds the lid, the gear and then the four skirts, the parts in the wall material.
    // The plate and the padlock are left out, so code that recolours through this list leaves them
    // dark and white.
    base->CoverMeshsList = {lid->GetComponent<eng::MeshRenderer>(), gear->GetComponent<eng::MeshRenderer>()};
    for (GameObject* side : skirts) base->CoverMeshsList.push_back(side->GetComponent<eng::MeshRenderer>());
    cover->SetActive(false);

    // The wooden shell of a boxed group, with its end caps (shown on the group's first and last base).
    auto wood = NewMaterial("Wood", {0.74f, 0.5f, 0.27f, 1}, 0.15f);
    wood->texture = "stripes";
    auto darkWood = NewMaterial("Dark Wood", {0.5f, 0.32f, 0.16f, 1}, 0.15f);
    // Parts under the box are measured in fractions of it, since they inherit its scale of 10.8 by
    // 3.6 by 3. The band at 0.45 is thus 1.62 above the box's middle, and its 1.01 makes it stand
    // just proud of the sides. The depth of 3 equals the spacing of the bases, so the shells of
    // neighbours meet without a gap.
    GameObject* box =
        Mesh(s, root, "Wooden Box", PrimitiveMesh::Box, {0, -0.35f, 0}, {w + 0.4f, 3.6f, dz + 0.1f}, wood);
    Mesh(s, box, "Wooden Box Band", PrimitiveMesh::Box, {0, 0.45f, 0}, {1.01f, 0.12f, 1.01f}, darkWood);
    GameObject* bottomCap = Mesh(s, box, "Wooden Wall Bottom", PrimitiveMesh::Box, {0, 0, -0.52f},
                                 {1.02f, 1.04f, 0.06f}, darkWood);
    GameObject* topCap =
        Mesh(s, box, "Wooden Wall Top", PrimitiveMesh::Box, {0, 0, 0.52f}, {1.02f, 1.04f, 0.06f}, darkWood);
    // The caps are switched off separately from the box, so activating the box alone shows a shell
    // without ends, as a base in the middle of a group needs.
    bottomCap->SetActive(false);
    topCap->SetActive(false);
    box->SetActive(false);
    base->WoodenBoxObj = box;
    base->WoodenWallBottomObj = bottomCap;
    base->WoodenWallTopObj = topCap;
    GameObject* obstacle = s.CreateObject("Wooden Obstacle", root);
    obstacle->SetActive(false);
    base->WoodenObstacleObj = obstacle;
    return root;
}

// A group has no looks of its own: the template is just a root with the controller.
GameObject* BuildGroup(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("Battery Group Obj");
    root->AddComponent<BatteryGroupController>();
    return root;
}

// The sprites turn to the camera and use sorting orders 10 to 12, above the 5 of the rings and
// cover padlocks, so the sign is drawn over them. Within the sign the order is disc, padlock,
// number.
GameObject* BuildBoxLock(eng::Scene& s) {
    GameObject* root = s.CreateTemplate("UI Box Lock Obj");
    auto* sign = root->AddComponent<UIBoxLockController>();
    auto sprite = [&](const char* name, const char* picture, Rgba color, float size, Vec3 pos, int order) {
        GameObject* o = s.CreateObject(name, root);
        o->SetLocalPosition(pos);
        o->SetLocalScale({size, size, size});
        auto* r = o->AddComponent<eng::SpriteRenderer>();
        r->sprite = picture;
        r->color = color;
        r->faceCamera = true;
        r->sortingOrder = order;
        return r;
    };
    sign->ForbiddenSprite =
        sprite("Forbidden Sprite", "circle", {0.9f, 0.2f, 0.18f, 0.92f}, 6.2f, {0, 0, 0}, 10);
    sign->LockSprite = sprite("Lock Sprite", "padlock", {1, 1, 1, 1}, 3.2f, {0, 1.1f, 0}, 11);
    // The count of fitted neighbours still needed, under the lock, turned up towards the view.
    GameObject* textObj = s.CreateObject("Goal Amount Text", root);
    textObj->SetLocalPosition({0, -0.6f, -2.2f});  // in front of the disc as the camera sees it
    textObj->SetLocalEulerAngles({50, 0, 0});
    auto* text = textObj->AddComponent<eng::TextMesh>();
    text->text = "0";
    text->fontSize = 48;
    text->characterSize = 0.06f;
    text->font = "DejaVuSans-Bold";
    text->color = {1, 1, 1, 1};
    text->sortingOrder = 12;
    sign->GoalAmountText = text;
    // Two little propellers on top of the sign that spin up when a neighbour is fitted.
    auto blade = NewMaterial("Prop", {0.95f, 0.78f, 0.2f, 1}, 0.7f);
    for (int i = 0; i < 2; ++i) {
        // Each propeller is a parent with two crossed blades and a hub below them, so turning the
        // parent spins all three together.
        GameObject* prop = s.CreateObject(i == 0 ? "Prop 001" : "Prop 002", root);
        prop->SetLocalPosition({i == 0 ? -1.8f : 1.8f, 3.6f, 0});
        Mesh(s, prop, "Blade", PrimitiveMesh::Box, {0, 0, 0}, {2.4f, 0.12f, 0.4f}, blade);
        Mesh(s, prop, "Blade", PrimitiveMesh::Box, {0, 0, 0}, {0.4f, 0.12f, 2.4f}, blade);
        Mesh(s, prop, "Hub", PrimitiveMesh::Cylinder, {0, -0.6f, 0}, {0.3f, 0.6f, 0.3f}, blade);
        (i == 0 ? sign->Prop001Obj : sign->Prop002Obj) = prop;
    }
    return root;
}
}  // namespace

void BuildBoardTemplates(eng::Scene& s, const BoardMaterials& materials) {
    BuildBattery(s);
    // The lamp comes before the base because the base needs its pointer. The other results can be
    // dropped, as the scene keeps the templates it creates.
    GameObject* light = BuildLight(s);
    BuildBase(s, materials, light);
    BuildGroup(s);
    BuildBoxLock(s);
}

// Unlike the builders above, this makes a live object and not a template. Touch is decided by the
// trigger with its radius of 0.3; the much wider sprites are only for show.
GameObject* BuildFingerPointer(eng::Scene& s) {
    GameObject* pointer = s.CreateObject("Player Mouse Obj");
    pointer->SetTag("Mouse");
    auto* trigger = pointer->AddComponent<eng::SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = B::kPointerRadius;
    // A mark where the finger is, so the player sees what it touches; it wears the chosen skin.
    // Wider than a fingertip so it shows round one, and nearly solid on a dark disc so it reads on
    // the light boards and white batteries alike.
    GameObject* spot = s.CreateObject("Pointer Spot", pointer);
    spot->SetLocalPosition({0, 0.2f, 0});
    spot->SetLocalEulerAngles({90, 0, 0});
    spot->SetLocalScale({4.2f, 4.2f, 1});
    auto* r = spot->AddComponent<eng::SpriteRenderer>();
    r->sprite = "circle";
    r->color = {1, 1, 1, 0.9f};
    r->sortingOrder = 6;
    GameObject* rim = s.CreateObject("Pointer Spot Rim", pointer);
    // The rim lies 0.01 below the spot and has a lower sorting order, so it shows only as a dark
    // border, (5.2 - 4.2) / 2 = 0.5 wide.
    rim->SetLocalPosition({0, 0.19f, 0});
    rim->SetLocalEulerAngles({90, 0, 0});
    rim->SetLocalScale({5.2f, 5.2f, 1});
    auto* back = rim->AddComponent<eng::SpriteRenderer>();
    back->sprite = "circle";
    back->color = {0.05f, 0.06f, 0.12f, 0.6f};
    back->sortingOrder = 5;
    pointer->SetActive(false);
    return pointer;
}

}  // namespace scene
