#pragma once
// The 2D distance functions the goal cards' and the icons' painters draw with: a
// negative distance is inside the shape, in the units of the point. Each painter samples them per
// pixel and turns the distance into coverage with Cover.

#include <algorithm>
#include <cmath>

namespace art {

struct V {
    float x, y;
};
inline V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
inline V operator*(V a, float k) {
    return {a.x * k, a.y * k};
}
inline float Dot(V a, V b) {
    return a.x * b.x + a.y * b.y;
}
inline float Length(V a) {
    return std::sqrt(Dot(a, a));
}

inline float Box(V p, V b) {
    V d{std::abs(p.x) - b.x, std::abs(p.y) - b.y};
    return Length({std::max(d.x, 0.0f), std::max(d.y, 0.0f)}) + std::min(std::max(d.x, d.y), 0.0f);
}
inline float RoundBox(V p, V b, float r) {
    r = std::min(r, std::min(b.x, b.y));
    return Box(p, {b.x - r, b.y - r}) - r;
}
inline float Segment(V p, V a, V b) {
    V pa = p - a, ba = b - a;
    return Length(pa - ba * std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f));
}
// The angle in [0, sector/2] of p round the centre from the nearest multiple of the sector,
// measured from straight up.
inline float Folded(V p, float sector) {
    float a = std::atan2(p.x, p.y) + sector * 0.5f;
    a -= sector * std::floor(a / sector);
    return std::abs(a - sector * 0.5f);
}
// A lightning bolt: a six-cornered zigzag, point down.
inline float Bolt(V p, float r) {
    static constexpr V kCorners[6] = {{0.22f, 1.0f},   {-0.52f, -0.08f}, {-0.04f, -0.08f},
                                      {-0.24f, -1.0f}, {0.54f, 0.16f},   {0.06f, 0.16f}};
    float d = Dot(p - kCorners[0] * r, p - kCorners[0] * r);
    float s = 1;
    for (int i = 0, j = 5; i < 6; j = i, ++i) {
        V vi = kCorners[i] * r, vj = kCorners[j] * r;
        V e = vj - vi, w = p - vi;
        V b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        bool c0 = p.y >= vi.y, c1 = p.y<vj.y, c2 = e.x * w.y> e.y * w.x;
        if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
    }
    return s * std::sqrt(d);
}
// How much of a pixel a distance covers: one pixel of smoothing across the edge.
inline float Cover(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

}  // namespace art
