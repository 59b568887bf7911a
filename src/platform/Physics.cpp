/*
 * Tests rays and spheres against box and sphere colliders, and keeps the state of 2D bodies and
 * polygon paths. A query walks the scene's colliders, drops those IsQueryable rejects and asks
 * each remaining one for its own shape test, so its cost grows with the number of colliders. The
 * shape tests expect a unit direction, which Physics::Raycast provides. The 2D part only stores
 * and sums values; nothing here integrates forces.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace eng {

namespace {
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float Get(Vec3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
Vec3 AxisVector(int axis, float sign) {
    return {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// 3D colliders

int Collider::layer() const {
    return gameObject() ? gameObject()->layer() : 0;
}

Bounds BoxCollider::bounds() const {
    const GameObject* o = gameObject();
    // Abs keeps min below max under a mirrored scale: size 2 at scale -3 gives a half size of 3.
    return {o->TransformPoint(center), Abs(Scale(size, o->lossyScale())) * 0.5f};
}

std::optional<Collider::RayEntry> BoxCollider::Raycast(Vec3 origin, Vec3 direction) const {
    // Slab test: the ray is inside the box between the latest entry and the earliest exit over the
    // three axis slabs.
    Bounds b = bounds();
    Vec3 lo = b.min(), hi = b.max();
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        float o = Get(origin, axis), d = Get(direction, axis);
        float l = Get(lo, axis), h = Get(hi, axis);
        // Handled apart because dividing by zero gives NaN when the origin lies exactly on a
        // slab's face.
        if (d == 0) {
            if (o < l || o > h) return std::nullopt;  // parallel to the slab and outside it
            continue;
        }
        // For a slab from 4 to 6, a ray from 10 heading down gets t1 = 6 and t2 = 4; the swap
        // makes t1 the entry again.
        float t1 = (l - o) / d, t2 = (h - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        // The axis entered last is the face that is hit. On an exact edge or corner the strict
        // comparison keeps the earlier axis.
        if (t1 > enter) enter = t1, enterAxis = axis;
        exit = std::min(exit, t2);
    }
    if (enterAxis < 0 || enter > exit || enter < 0) return std::nullopt;  // miss, behind, or inside
    // The normal points against the ray's travel on the entry axis.
    return RayEntry{enter, AxisVector(enterAxis, Get(direction, enterAxis) > 0 ? -1.0f : 1.0f)};
}

bool BoxCollider::OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const {
    Bounds b = bounds();
    Vec3 lo = b.min(), hi = b.max();
    // The box's closest point to the sphere's centre; a centre inside the box is its own closest
    // point, so the distance is 0.
    Vec3 nearest{std::clamp(sphereCenter.x, lo.x, hi.x), std::clamp(sphereCenter.y, lo.y, hi.y),
                 std::clamp(sphereCenter.z, lo.z, hi.z)};
    Vec3 d = sphereCenter - nearest;
    return Dot(d, d) <= sphereRadius * sphereRadius;
}

Vec3 SphereCollider::WorldCenter() const {
    return gameObject()->TransformPoint(center);
}

float SphereCollider::WorldRadius() const {
    Vec3 s = Abs(gameObject()->lossyScale());
    // A radius of 0.5 under scale (1, -4, 2) becomes 2.
    return std::fabs(radius) * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
    float r = WorldRadius();
    return {WorldCenter(), {r, r, r}};
}

std::optional<Collider::RayEntry> SphereCollider::Raycast(Vec3 origin, Vec3 direction) const {
    Vec3 c = WorldCenter();
    float r = WorldRadius();
    Vec3 oc = origin - c;
    // With a unit direction the hit solves t*t + 2*b*t + outside = 0. From 5 units away, aimed at
    // the centre of a sphere of radius 1: b = -5, outside = 24, disc = 1, so t = 4.
    float b = Dot(oc, direction);
    float outside = Dot(oc, oc) - r * r;  // > 0: the origin is outside the sphere
    if (outside < 0) return std::nullopt;
    if (b > 0) return std::nullopt;  // pointing away
    float disc = b * b - outside;
    if (disc < 0) return std::nullopt;
    float t = -b - std::sqrt(disc);
    if (t < 0) t = 0;
    // A sphere of radius 0 has no surface direction to divide out, so its normal simply faces the
    // ray.
    Vec3 n = r > 0 ? (origin + direction * t - c) * (1.0f / r) : -direction;
    return RayEntry{t, n};
}

bool SphereCollider::OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const {
    Vec3 d = sphereCenter - WorldCenter();
    float reach = WorldRadius() + sphereRadius;
    return Dot(d, d) <= reach * reach;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Physics::IsQueryable(const Collider& c, int layerMask, QueryTriggers triggers) {
    if (!c.IsActiveAndEnabled()) return false;
    if (c.isTrigger && triggers == QueryTriggers::Ignore) return false;
    return LayerInMask(c.layer(), layerMask);
}

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                           QueryTriggers triggers) {
    float len = Length(direction);
    // The negated comparisons also reject NaN, which would pass a plain "len <= 0" or "maxDistance
    // < 0" test.
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance >= 0)) return std::nullopt;
    // Unit length makes the returned distances world units, comparable with maxDistance whatever
    // length the caller passed.
    Vec3 dir = direction * (1.0f / len);
    std::optional<RaycastHit> best;
    for (Collider* c : Engine::Current().scene().FindObjectsOfType<Collider>()) {
        if (!IsQueryable(*c, layerMask, triggers)) continue;
        auto entry = c->Raycast(origin, dir);
        // A hit at exactly maxDistance still counts.
        if (!entry || entry->distance > maxDistance) continue;
        if (best && entry->distance >= best->distance) continue;  // ties keep the earlier collider
        best = RaycastHit{origin + dir * entry->distance, entry->normal, entry->distance, c};
    }
    return best;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, int layerMask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    for (Collider* c : Engine::Current().scene().FindObjectsOfType<Collider>())
        if (IsQueryable(*c, layerMask, triggers) && c->OverlapsSphere(center, radius)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// 2D

Vec2 Rigidbody2D::position() const {
    Vec3 p = gameObject()->position();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(Vec2 p) {
    GameObject* o = gameObject();
    o->SetPosition({p.x, p.y, o->position().z});
}

void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
    // A kinematic body does not even record the force or impulse.
    if (isKinematic) return;
    if (mode == ForceMode2D::Force) {
        force = force + f;
        return;
    }
    // An impulse of 6 on a mass of 2 adds 3 to the velocity at once, while the Force branch above
    // leaves the velocity alone.
    impulse = impulse + f;
    // A massless body would take an infinite velocity; it keeps the record and stays put.
    if (mass > 0) velocity = velocity + f * (1.0f / mass);
}

const std::vector<Vec2>& PolygonCollider2D::points() const {
    return GetPath(0);
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    if (paths_.empty()) paths_.emplace_back();
    paths_[0] = std::move(points);
}

void PolygonCollider2D::SetPathCount(int count) {
    // Resizing can move or destroy paths, so references from GetPath or points must not be kept
    // across this call.
    paths_.resize(static_cast<size_t>(std::max(0, count)));
}

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::vector<Vec2> kNone;
    return index >= 0 && index < pathCount() ? paths_[static_cast<size_t>(index)] : kNone;
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
    // Unlike SetPoints, this never creates a path: call SetPathCount first.
    if (index < 0 || index >= pathCount()) {
        Log::Error("PolygonCollider2D.SetPath: path " + std::to_string(index) + " is outside the " +
                   std::to_string(pathCount()) + " paths");
        return;
    }
    paths_[static_cast<size_t>(index)] = std::move(points);
}

}  // namespace eng
