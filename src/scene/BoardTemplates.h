#pragma once
// The templates the board is built from (a battery, a battery base, a battery group, a lamp and
// the padlock sign of a boxed group), the finger pointer, and the layers the pointer's ray and
// the bases' triggers live on.

#include <memory>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace scene {

struct BoardLayout {
    // The floor (and anything else the finger's ray may land on) is on this layer; the bases'
    // touch triggers are on their own layer, which the ray does not see.
    static constexpr int kGroundLayer = 8;
    static constexpr int kBaseLayer = 9;
    // A base: the battery lies along x in it; bases stand 3 apart along z.
    static constexpr float kBaseWidth = 10.4f;
    static constexpr float kBaseDepth = 2.9f;
    static constexpr float kBatteryLength = 7.6f;
    static constexpr float kBatteryDiameter = 2.2f;
    // The skin badge on a battery's cap band (the band runs 1.7 to 3.3 from the middle towards the
    // plus end): its middle, and its disc's width.
    static constexpr float kSkinBadgeX = 2.5f;
    static constexpr float kSkinBadgeSize = 1.8f;
    // The floor's top, under the bases (a base's origin is its battery's middle).
    static constexpr float kFloorTop = -2.1f;
    static constexpr float kPointerRadius = 0.3f;
    // The floor's draw layer: under everything else, even a group on its way off the board
    // (BatteryGroupController::kLeavingDrawLayer), which in turn shows under the groups in play.
    static constexpr int kFloorDrawLayer = -2;
};

struct BoardMaterials {
    std::shared_ptr<eng::Material> wall;  // the themes recolour it
    std::shared_ptr<eng::Material> goldenWall;
};

// Registers the templates "Battery Obj", "Battery Base Obj", "Battery Group Obj", "Light Obj" and
// "UI Box Lock Obj" with the scene. The bases' walls use `materials`.
void BuildBoardTemplates(eng::Scene& s, const BoardMaterials& materials);

// The finger pointer: a small trigger tagged "Mouse", hidden until the finger is down.
eng::GameObject* BuildFingerPointer(eng::Scene& s);

}  // namespace scene
