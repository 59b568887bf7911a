#include "presentation/GoalArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "presentation/ArtShapes.h"
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using namespace art;
// Five points, one straight up; the inner corners at 0.45 of the outer radius.
float Star(V p, float r) {
    const float sector = 2 * kPi / 5;
    const float a = Folded(p, sector);
    V q = V{std::sin(a), std::cos(a)} * Length(p);
    V tip{0, r};
    V e = V{std::sin(kPi / 5), std::cos(kPi / 5)} * (0.45f * r) - tip;
    V n{-e.y, e.x};
    return Dot(q - tip, n * (1 / Length(n)));
}
// An equilateral triangle, point up, centred.
float Triangle(V p, float r) {
    const float k = std::sqrt(3.0f);
    p.x = std::abs(p.x) - r;
    p.y = p.y + r / k;
    if (p.x + k * p.y > 0) p = V{p.x - k * p.y, -k * p.x - p.y} * 0.5f;
    p.x -= std::clamp(p.x, -2 * r, 0.0f);
    return -Length(p) * (p.y > 0 ? 1.0f : p.y < 0 ? -1.0f : 0.0f);
}

struct Rgb {
    float r, g, b;
};
Rgb Scaled(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

// The picture's colour and coverage at p (pixels from the centre, y up), R the half size.
void Shade(int icon, V p, float R, Rgb& rgb, float& alpha) {
    float shape;
    float mark = 1e9f;  // the white print on the picture, if any
    if (icon <= 2) {
        // A battery upright, in its colour, printed with its colour's symbol.
        static constexpr Rgb kColours[3] = {
            {0.90f, 0.22f, 0.20f}, {0.18f, 0.42f, 0.92f}, {0.30f, 0.82f, 0.36f}};
        rgb = kColours[icon];
        float body = RoundBox(p - V{0, -0.08f * R}, V{0.46f, 0.80f} * R, 0.16f * R);
        float cap = RoundBox(p - V{0, 0.80f * R}, V{0.20f, 0.10f} * R, 0.05f * R);
        shape = std::min(body, cap);
        V q = p - V{0, -0.08f * R};
        if (icon == 0)
            mark = Bolt(q, 0.52f * R);
        else if (icon == 1)
            mark = Length(q) - 0.26f * R;
        else
            mark = Triangle(q - V{0, -0.06f * R}, 0.30f * R);
    } else if (icon == 3) {
        // A battery base: a grey cradle with its socket.
        rgb = {0.62f, 0.66f, 0.72f};
        shape = RoundBox(p - V{0, -0.35f * R}, V{0.9f, 0.45f} * R, 0.18f * R);
        mark = RoundBox(p - V{0, -0.22f * R}, V{0.5f, 0.14f} * R, 0.1f * R);
    } else if (icon == 4) {
        // A wooden crate: planks and a cross brace.
        rgb = {0.72f, 0.48f, 0.25f};
        shape = RoundBox(p, V{0.85f, 0.85f} * R, 0.1f * R);
        float brace = std::min(Segment(p, V{-0.62f, -0.62f} * R, V{0.62f, 0.62f} * R),
                               Segment(p, V{-0.62f, 0.62f} * R, V{0.62f, -0.62f} * R));
        float seams = std::min(std::abs(p.y - 0.3f * R), std::abs(p.y + 0.3f * R));
        if (Cover(std::min(brace - 0.07f * R, seams - 0.03f * R)) > 0.5f) rgb = Scaled(rgb, 0.62f);
        float frame = std::abs(RoundBox(p, V{0.85f, 0.85f} * R, 0.1f * R)) - 0.08f * R;
        if (Cover(frame) > 0.5f) rgb = Scaled(rgb, 0.7f);
    } else {
        // A golden base with a star on it.
        rgb = {1.0f, 0.78f, 0.18f};
        shape = RoundBox(p - V{0, -0.35f * R}, V{0.9f, 0.45f} * R, 0.18f * R);
        shape = std::min(shape, Star(p - V{0, 0.35f * R}, 0.55f * R));
        mark = Star(p - V{0, 0.35f * R}, 0.28f * R);
    }
    const float white = Cover(mark);
    rgb = {rgb.r + (1 - rgb.r) * white, rgb.g + (1 - rgb.g) * white, rgb.b + (1 - rgb.b) * white};
    alpha = Cover(shape);
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

std::optional<int> IconOf(std::string_view name) {
    for (size_t i = 0; i < GoalArt::kPictures.size(); ++i)
        if (GoalArt::kPictures[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace

eng::TexturePixels PaintGoalPicture(std::string_view name) {
    std::optional<int> icon = IconOf(name);
    if (!icon) return {};
    constexpr int n = GoalArt::kSize;
    constexpr float R = n * 0.5f;
    eng::TexturePixels out;
    out.width = out.height = n;
    out.rgba.resize(static_cast<size_t>(n) * n * 4);
    // Row 0 is the picture's bottom (v = 0); each pixel is shaded at its centre.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            Rgb rgb;
            float alpha;
            Shade(*icon, V{x + 0.5f - R, y + 0.5f - R}, R, rgb, alpha);
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4];
            px[0] = Byte(rgb.r);
            px[1] = Byte(rgb.g);
            px[2] = Byte(rgb.b);
            px[3] = Byte(alpha);
        }
    return out;
}

void AddGoalArt(eng::TexturePainters& painters) {
    painters.Add([](std::string_view name) -> std::optional<eng::PaintedTexture> {
        if (!IconOf(name)) return std::nullopt;
        return eng::PaintedTexture{PaintGoalPicture(name), false};
    });
}
