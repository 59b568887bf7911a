#pragma once
// The merge board as a scene lays it out: a row of slots with their cubes and finger triggers,
// the board character, summoning pad, summon and gift templates, the star colours and effects.
// Normal play builds none of it; a showcase or a test that wants the board calls this, then the
// board's Init.

#include <vector>

#include "engine/Engine.h"

class MergeHandler;
class AdHandler;

namespace scene {

struct MergeBoardLayout {
    static constexpr int kSlotCount = 6;
    static constexpr int kColumns = 3;
    static constexpr float kSlotSpacing = 3.2f;  // world units between slot centres
    static constexpr float kSlotSize = 2.6f;
};

// Lays the board out under the registry's merge handler (slots in `slotCount`, `columns` to a
// row, centred on `centre`), gives the reward handler its gift template, and starts the board.
// Returns the merge handler, or nullptr when the scene has no registry.
// A fighting character (body, sphere collider, mesh, skins, star label, death effect) under
// `parent`; its body is kinematic until it is summoned.
eng::GameObject* BuildFighter(eng::Scene& s, eng::GameObject* parent);
// The decal the fighters' trails are made of.
eng::GameObject* BuildDecalTemplate(eng::Scene& s);

MergeHandler* BuildMergeBoard(eng::Scene& s, int slotCount = MergeBoardLayout::kSlotCount,
                              int columns = MergeBoardLayout::kColumns, eng::Vec3 centre = {0, 0, 0});

}  // namespace scene
