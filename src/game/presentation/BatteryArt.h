#pragma once
// The look of the three battery colours, painted in code: the texture names the battery materials
// use, the colours they are painted in, and the painter itself, which the scene registers with
// the engine's texture painters (AddBatteryArt). Nothing here touches a graphics API; a renderer
// uploads what PaintBatteryTexture paints, and tests read the same pixels without a GPU.
//
// Battery colours are numbered as the puzzle numbers them: 0 red, 1 blue, 2 green.
//
// The art (every choice below serves a player who cannot tell red from green):
//   - Each colour carries its own printed symbol, so the symbol alone says which battery it is:
//       red   = lightning bolt (zigzag, sharp)
//       blue  = round dot      (no corners at all)
//       green = triangle       (three corners, flat base, point up)
//     Three silhouettes that share nothing: jagged, round, angular.
//   - The symbols are printed kMarksAround times around the body, so one always faces the
//     camera, whichever way the battery has turned; unturned, one faces a camera that looks
//     along +z.
//   - The bodies also differ in lightness, not only in hue: blue is dark, red mid, green light.
//     The marks are light on the dark and mid bodies (red, blue) and dark on the light one
//     (green), so every mark stands out from its body by luminance, and the polarity of the
//     print is itself one more cue.
//   - Like a classic cylindrical cell, the body has a metal rim at both ends and a band of a
//     second colour near the positive end, with small plus signs printed on it.
//   - The plus cover (the cap on the positive end) is the band's colour with a darker rim line
//     and the colour's symbol printed kCoverMarks times round a ring, each pointing outwards, so
//     a battery reads from straight above too, whichever way it has turned. The middle is left
//     plain: the terminal button sits there.
//
// Texture layout. The body texture is made for the Cylinder primitive: u runs once around, v
// from the bottom (negative end, v = 0) to the top (positive end, v = 1). It is painted in the
// cylinder's own proportions (π units around for 2 units of height), so the symbols keep their
// shape on a battery scaled evenly; u wraps without a seam. The Cylinder's flat ends take the
// same texture as a flat print (the whole picture squeezed into the disc), so the positive end
// wants its cover on top. The plus-cover texture is made for the flat end of a Cylinder as wide
// as the body and much shorter: its design is round, centred on (0.5, 0.5) and reaching the
// middle of each edge; outside the ring it is plain band colour, which is what the cover's
// short side mostly shows.
//
// As with the other named textures, the picture is multiplied by the material's main colour;
// the colour is painted in, so battery materials stay white.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/TexturePainter.h"

enum class BatterySymbol { Bolt, Dot, Triangle };

// The colours one battery colour is painted in (straight sRGB, as materials take them).
struct BatteryLook {
    eng::Rgba body;  // most of the cylinder
    eng::Rgba band;  // the band near the positive end, and the plus cover
    eng::Rgba mark;  // the printed symbols on the body
    BatterySymbol symbol;
};

struct BatteryArt {
    static constexpr int kColorCount = 3;
    static constexpr std::array<std::string_view, kColorCount> kBodyTextures{
        "battery_body_red", "battery_body_blue", "battery_body_green"};
    static constexpr std::array<std::string_view, kColorCount> kPlusCoverTextures{
        "battery_plus_red", "battery_plus_blue", "battery_plus_green"};

    static constexpr int kBodyWidth = 512, kBodyHeight = 256;  // u around, v along
    static constexpr int kPlusCoverSize = 128;
    static constexpr int kMarksAround = 4;  // symbols printed around the body
    static constexpr int kCoverMarks = 3;   // symbols round the plus cover's ring
    static constexpr float kCoverMarkRing = 0.6f, kCoverMarkSize = 0.2f;  // of the cover's radius
    // Where things sit along the body, in v.
    static constexpr float kBottomRimTop = 0.04f;
    static constexpr float kMarkCentre = 0.40f;  // the symbols' centre
    static constexpr float kMarkHalfHeight = 0.16f;
    static constexpr float kBandBottom = 0.72f, kBandTop = 0.93f;
    static constexpr float kTopRimBottom = 0.94f;
};

// The look of battery colour 0..2; nullptr for any other index.
const BatteryLook* BatteryLookOf(int colorIndex);

// Which battery texture a name is: its colour index and whether it is the plus cover.
struct BatteryTextureName {
    int colorIndex;
    bool plusCover;
};
std::optional<BatteryTextureName> ParseBatteryTexture(std::string_view name);

// Paints the named battery texture afresh; empty when the name is none of them.
eng::TexturePixels PaintBatteryTexture(std::string_view name);

// Registers the battery textures' painter: a body's print runs on round the cylinder, a plus
// cover's edges end.
void AddBatteryArt(eng::TexturePainters& painters);
