#include "presentation/UIGuidHandler.h"

#include <cmath>
#include <numbers>

#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Render.h"

void UIGuidHandler::Init() {
    if (eng::RectTransform* arrow = arrows.Get()) arrow->gameObject()->SetActive(false);
    started_ = true;
}

void UIGuidHandler::FixedUpdate() {
    if (started_) SetGuid();
}

UIGuidHandler::Placement UIGuidHandler::Place(eng::Vec3 point, eng::Vec2 size, float w) {
    float x = point.x, y = point.y;
    if (x > 0 && x < size.x && y > 0 && y < size.y && point.z > 0) return {false, {x, y}, 0};
    const float cx = size.x / 2, cy = size.y / 2;
    // Behind the camera the projection comes out turned half round the screen's centre; turning
    // it back about the centre (not about the corner) points the arrow the right way.
    if (point.z < 0) x = size.x - x, y = size.y - y;
    float dx = x - cx, dy = y - cy;
    if (dx == 0 && dy == 0) {
        // Straight behind, in line with the centre: no side is nearer; point down, to turn round.
        dy = -1;
    }
    const float angle = std::atan2(dy, dx) * 180 / std::numbers::pi_v<float>;
    float h;
    if (dx != 0 && size.y / size.x >= std::fabs(dy / dx))
        h = (cx - (w + 10) / 2) / std::fabs(dx);
    else
        h = (cy - w / 2) / std::fabs(dy);
    return {true, {cx + dx * h, cy + dy * h}, angle};
}

void UIGuidHandler::SetGuid() {
    eng::GameObject* t = target.Get();
    eng::Camera* camera = mainCamera_.Get(eng::Engine::Current().scene());
    eng::RectTransform* arrow = arrows.Get();
    if (!t || !camera || !arrow) return;
    const eng::Vec2 size = eng::Canvas::kReferenceResolution;
    const eng::Vec3 v = eng::WorldToViewportPoint(*camera, t->position());
    const eng::Vec3 point{v.x * size.x, v.y * size.y, v.z};
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    const eng::Vec3 moved = point - prePos;
    if (eng::Length(moved) < 1) return;
    prePos = point;
    const Placement p = Place(point, size, arrow->size().x);
    arrow->gameObject()->SetActive(p.shown);
    if (!p.shown) return;
    arrow->gameObject()->SetLocalEulerAngles({0, 0, p.angle});
    arrow->SetAnchoredPosition(p.position - size * 0.5f);
}
