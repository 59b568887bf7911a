#include "platform/BatteryArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace eng {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Chosen together: every mark stands at least 3:1 in luminance contrast against its body, the
// band and the body at least 3:1 (the plus signs and the cover's symbol are body colour on band),
// and the bodies sit apart in lightness (blue darkest, green lightest).
constexpr BatteryLook kLooks[BatteryArt::kColorCount] = {
    {{0.88f, 0.20f, 0.16f, 1}, {1.00f, 0.84f, 0.40f, 1}, {1.00f, 0.96f, 0.88f, 1}, BatterySymbol::Bolt},
    {{0.07f, 0.20f, 0.66f, 1}, {0.60f, 0.80f, 1.00f, 1}, {0.96f, 0.98f, 1.00f, 1}, BatterySymbol::Dot},
    {{0.42f, 0.80f, 0.30f, 1}, {0.08f, 0.36f, 0.16f, 1}, {0.06f, 0.24f, 0.10f, 1}, BatterySymbol::Triangle},
};

struct P {
    float x, y;
};

// Signed distance to a closed polygon (negative inside); any simple polygon, convex or not.
float PolygonDistance(P p, std::span<const P> pts) {
    float best = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        P a = pts[j], b = pts[i];
        float ex = b.x - a.x, ey = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float dx = wx - ex * t, dy = wy - ey * t;
        best = std::min(best, dx * dx + dy * dy);
        // Crossing count of a ray to the right of p.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -std::sqrt(best) : std::sqrt(best);
}

float BoxDistance(P p, float hx, float hy) {
    float dx = std::abs(p.x) - hx, dy = std::abs(p.y) - hy;
    float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}

// The symbol `size` units from its centre to its top, centred on the origin. The three are sized
// to cover roughly the same area (1.0 to 1.4 size²), so none reads as the important one.
float SymbolDistance(BatterySymbol s, P p, float size) {
    P q{p.x / size, p.y / size};
    switch (s) {
        case BatterySymbol::Bolt: {
            // Flat on top, a notch each side of the middle, a point at the foot.
            static constexpr P kBolt[] = {{-0.06f, 1.00f},  {0.52f, 1.00f},   {0.16f, 0.22f},  {0.64f, 0.22f},
                                          {-0.30f, -1.00f}, {-0.08f, -0.14f}, {-0.60f, -0.14f}};
            return PolygonDistance(q, kBolt) * size;
        }
        case BatterySymbol::Dot:
            return (std::sqrt(q.x * q.x + q.y * q.y) - 0.66f) * size;
        case BatterySymbol::Triangle: {
            // Corners rounded a little: the shape shrunk by the rounding, then grown back.
            constexpr float kRound = 0.08f;
            static constexpr P kTriangle[] = {{0.0f, 0.92f - 2 * kRound},
                                              {0.98f - 1.7f * kRound, -0.78f + kRound},
                                              {-0.98f + 1.7f * kRound, -0.78f + kRound}};
            return (PolygonDistance(q, kTriangle) - kRound) * size;
        }
    }
    return 1e30f;
}

float PlusDistance(P p, float arm, float thickness) {
    return std::min(BoxDistance(p, arm, thickness), BoxDistance(p, thickness, arm));
}

// How much of a texel `aa` across a shape at signed distance d covers.
float Cover(float d, float aa) {
    return std::clamp(0.5f - d / aa, 0.0f, 1.0f);
}

Rgba Mix(Rgba a, Rgba b, float t) {
    return Lerp(a, b, t);
}
Rgba Shade(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Brushed metal across a rim: t from 0 to 1 over its width, brightest in the middle, as a
// rounded edge catches the light.
Rgba Metal(float t) {
    float k = 0.56f + 0.34f * std::sin(kPi * std::clamp(t, 0.0f, 1.0f));
    return {k * 0.97f, k * 0.98f, k, 1};
}

void Put(TexturePixels& out, int x, int y, Rgba c) {
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    uint8_t* px =
        &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4];
    px[0] = byte(c.r), px[1] = byte(c.g), px[2] = byte(c.b), px[3] = 255;
}

TexturePixels Blank(int w, int h) {
    TexturePixels t;
    t.width = w;
    t.height = h;
    t.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return t;
}

// Painted in the cylinder's surface units: x around (π for the whole way), y up (2 for the
// whole height), so shapes come out square on the mesh.
TexturePixels PaintBody(const BatteryLook& look) {
    using A = BatteryArt;
    TexturePixels out = Blank(A::kBodyWidth, A::kBodyHeight);
    const float height = 2, around = kPi;
    const float aa = std::max(around / A::kBodyWidth, height / A::kBodyHeight);
    const float slot = around / A::kMarksAround;
    const float markY = A::kMarkCentre * height, markSize = A::kMarkHalfHeight * height;
    const float bandLo = A::kBandBottom * height, bandHi = A::kBandTop * height;
    const float bandY = 0.5f * (bandLo + bandHi);
    const float bottomRim = A::kBottomRimTop * height, topRim = A::kTopRimBottom * height;
    const Rgba edgeLine = Shade(look.band, 0.62f);
    for (int y = 0; y < out.height; ++y) {
        const float sy = (static_cast<float>(y) + 0.5f) / static_cast<float>(out.height) * height;
        for (int x = 0; x < out.width; ++x) {
            // Across from the middle of the nearest slot: the print repeats every slot, so it
            // runs on over u = 0 with no seam. Slots are centred on u = k / kMarksAround, which
            // puts one on the side facing -z (u = 0.75), towards a camera looking along +z.
            float t = (static_cast<float>(x) + 0.5f) / static_cast<float>(out.width) * A::kMarksAround;
            float lx = (t - std::round(t)) * slot;
            Rgba c = look.body;
            c = Mix(c, look.mark, Cover(SymbolDistance(look.symbol, {lx, sy - markY}, markSize), aa));
            float bandDistance = std::max(bandLo - sy, sy - bandHi);
            c = Mix(c, look.band, Cover(bandDistance, aa));
            // A thin darker line along both edges of the band, as where a label's print ends.
            c = Mix(c, edgeLine, Cover(std::abs(bandDistance) - 0.012f, aa));
            c = Mix(c, look.body, Cover(PlusDistance({lx, sy - bandY}, 0.075f, 0.024f), aa));
            if (sy < bottomRim + aa) c = Mix(c, Metal(sy / bottomRim), Cover(sy - bottomRim, aa));
            if (sy > topRim - aa)
                c = Mix(c, Metal((sy - topRim) / (height - topRim)), Cover(topRim - sy, aa));
            Put(out, x, y, c);
        }
    }
    return out;
}

// A round design for the cover's flat end (disc radius 1 reaches the middle of each edge): the
// band's colour with a darker rim line and the colour's symbol three times round a ring, each
// pointing outwards, so it reads from any side; the middle stays plain for the terminal button.
TexturePixels PaintPlusCover(const BatteryLook& look) {
    using A = BatteryArt;
    const int n = A::kPlusCoverSize;
    TexturePixels out = Blank(n, n);
    const float aa = 2.0f / static_cast<float>(n);
    const Rgba rimLine = Shade(look.band, 0.62f);
    struct Placed {
        P centre, up;  // up: the symbol's own up, pointing away from the middle
    };
    Placed placed[A::kCoverMarks];
    for (int k = 0; k < A::kCoverMarks; ++k) {
        float a = kPi / 2 + 2 * kPi * static_cast<float>(k) / A::kCoverMarks;
        P up{std::cos(a), std::sin(a)};
        placed[k] = {{up.x * A::kCoverMarkRing, up.y * A::kCoverMarkRing}, up};
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            P p{(static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2 - 1,
                (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2 - 1};
            float r = std::sqrt(p.x * p.x + p.y * p.y);
            Rgba c = Mix(look.band, rimLine, Cover(std::abs(r - 0.9f) - 0.035f, aa));
            for (const Placed& m : placed) {
                P d{p.x - m.centre.x, p.y - m.centre.y};
                P local{d.x * m.up.y - d.y * m.up.x, d.x * m.up.x + d.y * m.up.y};  // into the symbol's frame
                c = Mix(c, look.body, Cover(SymbolDistance(look.symbol, local, A::kCoverMarkSize), aa));
            }
            Put(out, x, y, c);
        }
    return out;
}

}  // namespace

const BatteryLook* BatteryLookOf(int colorIndex) {
    if (colorIndex < 0 || colorIndex >= BatteryArt::kColorCount) return nullptr;
    return &kLooks[colorIndex];
}

std::optional<BatteryTextureName> ParseBatteryTexture(std::string_view name) {
    for (int i = 0; i < BatteryArt::kColorCount; ++i) {
        if (name == BatteryArt::kBodyTextures[static_cast<size_t>(i)]) return BatteryTextureName{i, false};
        if (name == BatteryArt::kPlusCoverTextures[static_cast<size_t>(i)])
            return BatteryTextureName{i, true};
    }
    return std::nullopt;
}

TexturePixels PaintBatteryTexture(std::string_view name) {
    std::optional<BatteryTextureName> which = ParseBatteryTexture(name);
    if (!which) return {};
    const BatteryLook& look = kLooks[which->colorIndex];
    return which->plusCover ? PaintPlusCover(look) : PaintBody(look);
}

}  // namespace eng
