#include "presentation/IconArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "engine/Object.h"
#include "engine/Ui.h"
#include "presentation/ArtShapes.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using namespace art;
// A convex outline's distance: the largest over its edges (corners listed clockwise).
template <size_t N>
float Convex(V p, const V (&corners)[N], float r) {
    float d = -1e9f;
    for (size_t i = 0; i < N; ++i) {
        V a = corners[i] * r, b = corners[(i + 1) % N] * r;
        V e = b - a;
        V n{e.y, -e.x};
        d = std::max(d, Dot(p - a, n * (1 / Length(n))));
    }
    return d;
}
// A cut gem: flat table on top, girdle, pointed pavilion.
float Gem(V p, float r) {
    static constexpr V kCorners[5] = {
        {0.0f, -0.95f}, {0.95f, 0.2f}, {0.55f, 0.62f}, {-0.55f, 0.62f}, {-0.95f, 0.2f}};
    return Convex(p, kCorners, r);
}
// Eight rounded teeth on a ring with a hole in the middle.
float Gear(V p, float r) {
    const float sector = 2 * kPi / 8;
    const float len = Length(p);
    float a = std::atan2(p.y, p.x) + sector * 0.5f;
    a -= sector * std::floor(a / sector);
    a -= sector * 0.5f;
    V q = V{std::cos(a), std::sin(a)} * len;
    float tooth = RoundBox(q - V{0.80f * r, 0}, V{0.20f * r, 0.16f * r}, 0.05f * r);
    float d = std::min(len - 0.68f * r, tooth);
    return std::max(d, 0.30f * r - len);
}
// Twelve rays, their inner corners at 0.55 of the outer radius.
float Burst(V p, float r) {
    const float sector = 2 * kPi / 12;
    const float a = Folded(p, sector);
    V q = V{std::sin(a), std::cos(a)} * Length(p);
    V tip{0, r};
    V e = V{std::sin(sector * 0.5f), std::cos(sector * 0.5f)} * (0.55f * r) - tip;
    V n{-e.y, e.x};
    return Dot(q - tip, n * (1 / Length(n)));
}

enum Icon { kGem, kBolt, kPadlock, kHand, kGear, kTick, kBurst };

// The picture's grey and coverage at p (pixels from the centre, y up), R the half size.
void Shade(int icon, V p, float R, float& grey, float& alpha) {
    grey = 1;
    switch (icon) {
        case kGem: {
            // Facets: the table brightest, the pavilion's left half in shade.
            float pavilion = 0.70f + (0.88f - 0.70f) * std::clamp(p.x + 0.5f, 0.0f, 1.0f);
            float crown = 0.92f + (1.0f - 0.92f) * std::clamp(0.25f * R - std::abs(p.x) + 0.5f, 0.0f, 1.0f);
            grey = pavilion + (crown - pavilion) * std::clamp(p.y - 0.2f * R + 0.5f, 0.0f, 1.0f);
            alpha = Cover(Gem(p, R));
            break;
        }
        case kBolt:
            alpha = Cover(Bolt(p, R));
            break;
        case kPadlock: {
            // A body with a dark keyhole under a round shackle.
            float body = RoundBox(p - V{0, -0.3f * R}, V{0.62f, 0.5f} * R, 0.12f * R);
            V q = p - V{0, 0.2f * R};
            float shackle = std::max(std::abs(Length(q) - 0.4f * R) - 0.11f * R, -q.y);
            float hole = std::min(Length(p - V{0, -0.22f * R}) - 0.12f * R,
                                  RoundBox(p - V{0, -0.42f * R}, V{0.05f, 0.16f} * R, 0.03f * R));
            grey = 1 + (0.25f - 1) * Cover(hole);
            alpha = Cover(std::min(body, shackle));
            break;
        }
        case kHand: {
            // A round palm and a raised finger.
            float palm = RoundBox(p - V{0, -0.35f * R}, V{0.48f, 0.42f} * R, 0.25f * R);
            float finger = Segment(p, V{-0.12f, -0.1f} * R, V{-0.12f, 0.78f} * R) - 0.17f * R;
            alpha = Cover(std::min(palm, finger));
            break;
        }
        case kGear:
            alpha = Cover(Gear(p, IconArt::kGearInPicture * R));
            break;
        case kTick: {
            // Two strokes.
            float d = std::min(Segment(p, V{-0.62f, 0.02f} * R, V{-0.18f, -0.45f} * R),
                               Segment(p, V{-0.18f, -0.45f} * R, V{0.66f, 0.52f} * R)) -
                      0.16f * R;
            alpha = Cover(d);
            break;
        }
        default: {
            // Rays fading outwards from a solid middle.
            float fade = std::clamp(1.2f - Length(p) / R, 0.0f, 1.0f);
            alpha = fade * Cover(Burst(p, R));
            break;
        }
    }
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

std::optional<int> IconOf(std::string_view name) {
    for (size_t i = 0; i < IconArt::kPictures.size(); ++i)
        if (IconArt::kPictures[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace

eng::TexturePixels PaintIconPicture(std::string_view name) {
    std::optional<int> icon = IconOf(name);
    if (!icon) return {};
    constexpr int n = IconArt::kSize;
    constexpr float R = n * 0.5f;
    eng::TexturePixels out;
    out.width = out.height = n;
    out.rgba.resize(static_cast<size_t>(n) * n * 4);
    // Row 0 is the picture's bottom (v = 0); each pixel is shaded at its centre.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float grey, alpha;
            Shade(*icon, V{x + 0.5f - R, y + 0.5f - R}, R, grey, alpha);
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4];
            px[0] = px[1] = px[2] = Byte(grey);
            px[3] = Byte(alpha);
        }
    return out;
}

void AddIconArt(eng::TexturePainters& painters) {
    painters.Add([](std::string_view name) -> std::optional<eng::PaintedTexture> {
        if (!IconOf(name)) return std::nullopt;
        return eng::PaintedTexture{PaintIconPicture(name), false};
    });
}

eng::Image* AddGearIcon(eng::Scene& scene, eng::GameObject* button) {
    eng::GameObject* o = scene.CreateObject(button->name() + " Gear", button);
    auto* rt = o->AddComponent<eng::RectTransform>();
    // Anchored to the button's middle share, so it keeps its share of any button's size.
    constexpr float share = IconArt::kGearOnButton / IconArt::kGearInPicture;
    rt->anchorMin = {0.5f - share / 2, 0.5f - share / 2};
    rt->anchorMax = {0.5f + share / 2, 0.5f + share / 2};
    rt->sizeDelta = {0, 0};
    rt->SetAnchoredPosition({0, 0});  // centred on the button whatever its pivot
    auto* img = o->AddComponent<eng::Image>();
    img->sprite = "icon_gear";
    const eng::Image* face = button->GetComponent<eng::Image>();
    img->color = {IconArt::kGearLight[0], IconArt::kGearLight[1], IconArt::kGearLight[2],
                  face ? face->color.a : 1};
    img->raycastTarget = false;
    return img;
}
