#pragma once
// The goal cards' pictures, painted in code: a battery of each colour printed with its colour's
// symbol, a battery base, a wooden box and a golden base, in the order of the goal kinds. The
// scene registers the painter with the engine's texture painters (AddGoalArt); a renderer draws
// an image named after one of them with the picture, times the image's colour.
//
// Each picture is square, kSize pixels a side, drawn from signed distances (negative inside) with
// a pixel of smoothing at every edge, and is transparent outside its shape.

#include <array>
#include <string_view>

#include "engine/TexturePainter.h"

struct GoalArt {
    static constexpr int kSize = 256;
    static constexpr std::array<std::string_view, 6> kPictures{"goal_battery_red",   "goal_battery_blue",
                                                               "goal_battery_green", "goal_battery_base",
                                                               "goal_wooden_box",    "goal_golden_base"};
};

// Paints the named goal picture afresh; empty when the name is none of them.
eng::TexturePixels PaintGoalPicture(std::string_view name);

void AddGoalArt(eng::TexturePainters& painters);
