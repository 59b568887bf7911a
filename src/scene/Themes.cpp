#include "scene/Themes.h"

#include <string>

#include "presentation/BatteryArt.h"

namespace scene {

// Every theme keeps the same promises, which the tests hold it to:
//   - the floor and the walls stand apart from all three battery bodies, for normal vision and
//     for the two common red-green colour-vision deficiencies;
//   - UILight (passed level slots) and UIDark (locked slots, dark screens) each stand at least
//     3:1 in luminance contrast against UIMid, the background they sit on;
//   - UIMid and UIDark are dark enough for the white text the screens put on them (4.5:1).
// The sky gradient runs from the horizon (bottom) up; SkyColor, the camera's plain background,
// is a colour of the same sky for views that draw no gradient.
std::vector<ThemeStats> LevelThemes() {
    return {
        // Fresh daylight: a mint floor under a clear blue sky, a warm orange player.
        {
            .PlayerColor = {1.00f, 0.62f, 0.28f, 1},
            .FloorColor = {0.56f, 0.84f, 0.78f, 1},
            .WallColor = {0.84f, 0.94f, 0.92f, 1},
            .SkyColor = {0.66f, 0.86f, 0.97f, 1},
            .ObstacleColor = {0.52f, 0.60f, 0.70f, 1},
            .SkyGradientTopColor = {0.42f, 0.70f, 0.96f, 1},
            .SkyGradientBottomColor = {0.88f, 0.96f, 0.98f, 1},
            .WaterColor = {0.36f, 0.72f, 0.90f, 1},
            .UIDarkColor = {0.05f, 0.15f, 0.18f, 1},
            .UIMidColor = {0.22f, 0.48f, 0.50f, 1},
            .UILightColor = {0.96f, 0.99f, 0.92f, 1},
        },
        // Sunset: a peach floor and coral walls, the sky going from orange glow to violet.
        {
            .PlayerColor = {0.98f, 0.84f, 0.40f, 1},
            .FloorColor = {0.99f, 0.78f, 0.64f, 1},
            .WallColor = {0.93f, 0.58f, 0.56f, 1},
            .SkyColor = {0.98f, 0.68f, 0.56f, 1},
            .ObstacleColor = {0.56f, 0.36f, 0.56f, 1},
            .SkyGradientTopColor = {0.44f, 0.30f, 0.62f, 1},
            .SkyGradientBottomColor = {1.00f, 0.72f, 0.52f, 1},
            .WaterColor = {0.60f, 0.50f, 0.80f, 1},
            .UIDarkColor = {0.17f, 0.07f, 0.20f, 1},
            .UIMidColor = {0.60f, 0.32f, 0.44f, 1},
            .UILightColor = {1.00f, 0.93f, 0.86f, 1},
        },
        // Night: a deep indigo floor and purple walls under a black-blue sky, neon cyan and
        // magenta accents.
        {
            .PlayerColor = {0.20f, 0.95f, 0.90f, 1},
            .FloorColor = {0.13f, 0.11f, 0.26f, 1},
            .WallColor = {0.32f, 0.15f, 0.42f, 1},
            .SkyColor = {0.06f, 0.05f, 0.16f, 1},
            .ObstacleColor = {0.90f, 0.25f, 0.75f, 1},
            .SkyGradientTopColor = {0.03f, 0.02f, 0.12f, 1},
            .SkyGradientBottomColor = {0.32f, 0.12f, 0.50f, 1},
            .WaterColor = {0.10f, 0.50f, 0.80f, 1},
            .UIDarkColor = {0.05f, 0.05f, 0.14f, 1},
            .UIMidColor = {0.40f, 0.36f, 0.75f, 1},
            .UILightColor = {0.75f, 1.00f, 0.95f, 1},
        },
    };
}

std::vector<BatteryTheme> BatteryThemes() {
    std::vector<BatteryTheme> themes;
    for (int i = 0; i < BatteryArt::kColorCount; ++i) {
        auto at = static_cast<size_t>(i);
        themes.push_back(
            {std::string(BatteryArt::kBodyTextures[at]), std::string(BatteryArt::kPlusCoverTextures[at])});
    }
    return themes;
}

}  // namespace scene
