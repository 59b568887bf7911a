#pragma once
// Scene data of the level themes: the eleven colours of one level theme and the look of one
// battery colour.

#include <string>

#include "engine/Math.h"

struct ThemeStats {
    eng::Rgba PlayerColor;
    eng::Rgba FloorColor;
    eng::Rgba WallColor;
    eng::Rgba SkyColor;  // the main camera's background
    eng::Rgba ObstacleColor;
    eng::Rgba SkyGradientTopColor;     // the sky material's "_TopColor"
    eng::Rgba SkyGradientBottomColor;  // the sky material's "_BottomColor"
    eng::Rgba WaterColor;              // not used
    eng::Rgba UIDarkColor;             // dark screen backgrounds; the home row's locked slots
    eng::Rgba UIMidColor;              // home and light in-game backgrounds
    eng::Rgba UILightColor;            // the home row's passed slots
};

// Texture names the renderer knows (see Material::texture).
struct BatteryTheme {
    std::string BatteryBodyTexture;
    std::string BatteryPlusCoverTexture;
};
