#pragma once
// The game's small icons, painted in code: a cut gem, a lightning bolt, a padlock, a hand
// pointing up, the settings gear, a tick and a burst of rays. The scene registers the painter
// with the engine's texture painters (AddIconArt); a renderer draws an image or a sprite named
// after one of them with the picture, times its colour.
//
// Each picture is square, kSize pixels a side, drawn from signed distances (negative inside) with
// a pixel of smoothing at every edge, and is transparent outside its shape. They are white (the
// gem's facets and the padlock's keyhole in shades of grey), so the image's colour is theirs. The
// gear is the light gear alone: a settings button is a rounded face in its own colour with the
// gear as a second image on it (AddGearIcon).

#include <array>
#include <string_view>

#include "engine/TexturePainter.h"

namespace eng {
class GameObject;
class Image;
class Scene;
}  // namespace eng

struct IconArt {
    static constexpr int kSize = 256;
    static constexpr std::array<std::string_view, 7> kPictures{"gem",       "bolt", "padlock", "hand",
                                                               "icon_gear", "tick", "burst"};
    // The gear's colour on its button.
    static constexpr float kGearLight[3] = {0.93f, 0.94f, 0.96f};
    // The gear's outer radius, as a share of its picture's half size (a rim left clear for the
    // smoothing), and as a share of its button's.
    static constexpr float kGearInPicture = 0.9f;
    static constexpr float kGearOnButton = 0.62f;
};

// Paints the named icon afresh; empty when the name is none of them.
eng::TexturePixels PaintIconPicture(std::string_view name);

void AddIconArt(eng::TexturePainters& painters);

// Puts the light gear on a button: a child image centred on it, as large as the gear shows (its
// rectangle covers nothing of the face round the gear), in the gear's colour at the face's
// opacity, that takes no presses (they reach the button under it).
eng::Image* AddGearIcon(eng::Scene& scene, eng::GameObject* button);
