#pragma once
// Showcases: the layers that normal play holds but never starts, each switched on in a small scene
// set-up of its own so a script can drive it and a screenshot can show it. Normal runs build none.
//
//   merge-board  a six-slot board in front of the camera, restored from the player's record (one
//                starter character on a new one), a gift on the first empty slot, and a
//                "Showcase Summon Button" for a paid summon; the finger drags characters
//   fighters     the board's characters summoned into an arena of four walls, bouncing, with
//                their decal trails and a health bar over each
//   effects      a model with a ghost trail and a spin going round, a shining sprite and label,
//                a circle edge collider
//   guide        the edge arrow pointing at a target beside the view, which moves round the
//                camera (right, above, behind)

#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"

class GameHandler;

namespace scene {

const std::vector<std::string>& ShowcaseNames();
bool IsShowcaseName(std::string_view name);
// Adds the showcase's set-up to the built start-up scene; it lays itself out once the camera has
// settled on the home screen. False for an unknown name.
bool BuildShowcase(eng::Engine& engine, GameHandler* game, std::string_view name);

}  // namespace scene
