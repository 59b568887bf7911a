/*
 * Builds a circle or arc as a list of points and hands it to the edge collider found in Awake.
 * Points also writes corrected settings back into the fields, so calling it can change them.
 */
#include "presentation/CircleEdgeCollider2D.h"

#include <cmath>
#include <numbers>

void CircleEdgeCollider2D::Awake() {
    edge_ = GetComponent<eng::EdgeCollider2D>();
    DrawCollider();
}

std::vector<eng::Vec2> CircleEdgeCollider2D::Points() {
    std::vector<eng::Vec2> points;
    // Written as a negated test so that NaN is caught along with zero and negative values.
    if (!(radius > 0)) {
        radius = 0;
        return points;
    }
    if (!(fillAmount > 0)) {
        fillAmount = 0;
        return points;
    }
    if (vertexCount <= 2) vertexCount = 3;
    // A fill past 100 % would only wind round again; a huge one must not ask for a huge array.
    const double wanted = std::trunc(static_cast<double>(fillAmount) * (vertexCount + 1) * 0.01);
    // With 40 vertices, a fill of 50 gives 20.5, cut to 20 points; 100 gives 41, the last meeting
    // the first; 250 is capped at 41.
    const size_t n = static_cast<size_t>(std::min(wanted, static_cast<double>(vertexCount + 1)));
    points.reserve(n + (isLoop ? 1 : 0));
    const double step = 2 * std::numbers::pi / vertexCount;
    for (size_t i = 0; i < n; ++i) {
        const double a = rotationZ + static_cast<double>(i) * step;
        points.push_back(
            {static_cast<float>(std::cos(a) * radius), static_cast<float>(std::sin(a) * radius)});
    }
    if (isLoop && !points.empty()) points.push_back(points.front());
    return points;
}

void CircleEdgeCollider2D::DrawCollider() {
    eng::EdgeCollider2D* edge = edge_.Get();
    if (edge) edge->points.clear();
    std::vector<eng::Vec2> points = Points();
    if (edge) edge->points = std::move(points);
}
