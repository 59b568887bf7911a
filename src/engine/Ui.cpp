/*
 * Computes where anchored UI rectangles lie, in their parent and in canvas space, and fits the
 * canvas to the screen. Nothing is cached: sizes and anchor offsets are worked out through the
 * parent chain on each call, and the object's local position is the only stored position. The
 * scaler's scale and centring bars turn screen insets into a safe canvas rectangle, from which
 * edge layers take their position.
 */
#include "engine/Ui.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace eng {

namespace {
// The canvas itself: a rectangle of the reference size with its pivot at the centre.
RectTransform* ParentRect(const RectTransform& rt) {
    // Only the direct parent counts: below an object without a RectTransform, anchors add nothing
    // to size or offset.
    GameObject* p = rt.gameObject()->parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}
}  // namespace

Vec2 RectTransform::AnchorOffset() const {
    RectTransform* parent = ParentRect(*this);
    if (!parent) return {0, 0};
    Vec2 ps = parent->size();
    // With split anchors the pivot picks the point between them. Anchors at x = 1 in a parent 1125
    // wide with a centred pivot give (1 - 0.5) * 1125 = 562.5.
    Vec2 ref{Lerp(anchorMin.x, anchorMax.x, pivot.x), Lerp(anchorMin.y, anchorMax.y, pivot.y)};
    return {(ref.x - parent->pivot.x) * ps.x, (ref.y - parent->pivot.y) * ps.y};
}

Vec2 RectTransform::anchoredPosition() const {
    Vec3 lp = gameObject()->localPosition();
    Vec2 off = AnchorOffset();
    return {lp.x - off.x, lp.y - off.y};
}

// The offset is taken at the time of the call: changing anchors, pivot or parent size later leaves
// the local position alone and alters what anchoredPosition returns.
void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec3 lp = gameObject()->localPosition();
    Vec2 off = AnchorOffset();
    gameObject()->SetLocalPosition({p.x + off.x, p.y + off.y, lp.z});
}

Vec3 RectTransform::anchoredPosition3D() const {
    Vec2 a = anchoredPosition();
    return {a.x, a.y, gameObject()->localPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vec3 p) {
    Vec2 off = AnchorOffset();
    gameObject()->SetLocalPosition({p.x + off.x, p.y + off.y, p.z});
}

Vec2 RectTransform::size() const {
    RectTransform* parent = ParentRect(*this);
    Vec2 ps = parent ? parent->size() : Vec2{0, 0};
    // Equal anchors leave sizeDelta alone; anchors 0 to 1 in a parent 1125 wide with sizeDelta
    // -100 give 1025.
    return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Rect RectTransform::RectInParent() const {
    Vec2 s = size();
    Vec3 lp = gameObject()->localPosition();
    return {lp.x - pivot.x * s.x, lp.y - pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::CanvasRect() const {
    // Walk up to the canvas, accumulating the position of this rectangle's pivot and the scale.
    Vec2 s = size();
    Vec3 ls = gameObject()->localScale();
    float sx = ls.x, sy = ls.y;
    Vec2 pos{gameObject()->localPosition().x, gameObject()->localPosition().y};
    const GameObject* o = gameObject()->parent();
    RectTransform* root = const_cast<RectTransform*>(this);
    while (o) {
        Vec3 ps = o->localScale();
        // Scale before offset, one level at a time; rotation is ignored.
        pos = {pos.x * ps.x + o->localPosition().x, pos.y * ps.y + o->localPosition().y};
        sx *= ps.x;
        sy *= ps.y;
        if (auto* rt = o->GetComponent<RectTransform>()) root = rt;
        // Stops after the canvas's own transform has been applied, so the block below must undo
        // it. Without a canvas, o ends null and the result stays relative to the outermost object.
        if (o->GetComponent<Canvas>()) break;
        o = o->parent();
    }
    // The canvas's local origin is its pivot; canvas space starts at its bottom-left corner, and
    // the canvas's own position and scale are not part of canvas space.
    if (o) {
        Vec3 cp = o->localPosition();
        Vec3 cs = o->localScale();
        // A zero scale leaves the value undivided, avoiding infinities.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        pos = {div(pos.x - cp.x, cs.x), div(pos.y - cp.y, cs.y)};
        sx = div(sx, cs.x);
        sy = div(sy, cs.y);
        Vec2 csz = root->size();
        pos = {pos.x + root->pivot.x * csz.x, pos.y + root->pivot.y * csz.y};
    }
    float w = s.x * sx, h = s.y * sy;
    return {pos.x - pivot.x * w, pos.y - pivot.y * h, w, h};
}

void Canvas::RemapReferences(const CloneMap& map) {
    map.Fix(worldCamera);
}

Rgba Gradient::Evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    if (t <= keys.front().time) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Earlier keys were passed, so t lies after a and at or before b. Of two keys at the same
        // time, the first holds at that moment and the second takes over after it.
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            float span = b.time - a.time;
            return span > 0 ? Lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return keys.back().color;
}

float CanvasScaler::Scale() const {
    // The smaller ratio keeps the whole canvas visible: a 2250 x 2436 screen gives min(2, 1) = 1,
    // with bars of 562.5 at left and right.
    return std::min(screenW / Canvas::kReferenceResolution.x, screenH / Canvas::kReferenceResolution.y);
}

Vec2 CanvasScaler::ScreenToCanvas(Vec2 screen) const {
    float s = Scale();
    float ox = (screenW - Canvas::kReferenceResolution.x * s) * 0.5f;
    float oy = (screenH - Canvas::kReferenceResolution.y * s) * 0.5f;
    return {(screen.x - ox) / s, (screen.y - oy) / s};
}

// Inverse of ScreenToCanvas; both must use the same scale and bars.
Vec2 CanvasScaler::CanvasToScreen(Vec2 canvas) const {
    float s = Scale();
    float ox = (screenW - Canvas::kReferenceResolution.x * s) * 0.5f;
    float oy = (screenH - Canvas::kReferenceResolution.y * s) * 0.5f;
    return {canvas.x * s + ox, canvas.y * s + oy};
}

Rect CanvasScaler::SafeCanvasRect() const {
    const Vec2 ref = Canvas::kReferenceResolution;
    // Screen space has y up, like canvas space: the bottom inset is at y = 0.
    const Vec2 lo = ScreenToCanvas({std::max(0.0f, safe.left), std::max(0.0f, safe.bottom)});
    const Vec2 hi =
        ScreenToCanvas({screenW - std::max(0.0f, safe.right), screenH - std::max(0.0f, safe.top)});
    // An inset within a bar maps outside the canvas and clamps to its edge: left 100 on that
    // 2250-wide screen gives -462.5, hence 0.
    const float x0 = std::clamp(lo.x, 0.0f, ref.x), y0 = std::clamp(lo.y, 0.0f, ref.y);
    // Using x0 and y0 as lower bounds keeps width and height from going negative.
    const float x1 = std::clamp(hi.x, x0, ref.x), y1 = std::clamp(hi.y, y0, ref.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void SafeAreaEdge::Awake() {
    if (Engine::HasCurrent()) Place(Engine::Current().canvasScaler());
}

void SafeAreaEdge::Place(const CanvasScaler& scaler) {
    const Vec2 ref = Canvas::kReferenceResolution;
    const Rect safe = scaler.SafeCanvasRect();
    // One coordinate is overwritten, not shifted, so repeated calls don't accumulate.
    Vec3 p = gameObject()->localPosition();
    switch (edge) {
        case Edge::Top:
            // A safe area ending at 2336 of 2436 gives -100, moving the layer down.
            p.y = safe.y + safe.h - ref.y;
            break;
        case Edge::Bottom:
            p.y = safe.y;
            break;
        case Edge::Left:
            p.x = safe.x;
            break;
        case Edge::Right:
            p.x = safe.x + safe.w - ref.x;
            break;
    }
    gameObject()->SetLocalPosition(p);
}

}  // namespace eng
