#include "engine/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"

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
bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool BoxTouchesSphere(const Bounds& box, Vec3 center, float radius) {
    Vec3 lo = box.min(), hi = box.max();
    Vec3 nearest{std::clamp(center.x, lo.x, hi.x), std::clamp(center.y, lo.y, hi.y),
                 std::clamp(center.z, lo.z, hi.z)};
    Vec3 d = center - nearest;
    return Dot(d, d) <= radius * radius;
}
bool SpheresTouch(Vec3 a, float ra, Vec3 b, float rb) {
    Vec3 d = a - b;
    float reach = ra + rb;
    return Dot(d, d) <= reach * reach;
}
}  // namespace

namespace detail {
bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    const bool aSphere = a.radius >= 0, bSphere = b.radius >= 0;
    if (aSphere && bSphere) return SpheresTouch(a.bounds.center, a.radius, b.bounds.center, b.radius);
    if (aSphere) return BoxTouchesSphere(b.bounds, a.bounds.center, a.radius);
    if (bSphere) return BoxTouchesSphere(a.bounds, b.bounds.center, b.radius);
    Vec3 aLo = a.bounds.min(), aHi = a.bounds.max(), bLo = b.bounds.min(), bHi = b.bounds.max();
    return aLo.x <= bHi.x && bLo.x <= aHi.x && aLo.y <= bHi.y && bLo.y <= aHi.y && aLo.z <= bHi.z &&
           bLo.z <= aHi.z;
}

namespace {
// The box's axis along which `p` lies least deep inside (or nearest outside), with its sign.
Vec3 ShallowestFace(const Bounds& box, Vec3 p) {
    const Vec3 d = p - box.center;
    int axis = 0;
    float best = 0;
    for (int a = 0; a < 3; ++a) {
        const float depth = Get(box.extents, a) - std::fabs(Get(d, a));
        if (a == 0 || depth < best) axis = a, best = depth;
    }
    return AxisVector(axis, Get(d, axis) < 0 ? -1.0f : 1.0f);
}

Vec3 UnitOr(Vec3 v, Vec3 fallback) {
    const float n = Length(v);
    return n > 0 && std::isfinite(n) ? v * (1.0f / n) : fallback;
}

// The contact of a sphere `self` with a box `other`, normal towards the sphere.
ContactPoint SphereOnBox(Vec3 centre, const Bounds& box) {
    Vec3 lo = box.min(), hi = box.max();
    Vec3 nearest{std::clamp(centre.x, lo.x, hi.x), std::clamp(centre.y, lo.y, hi.y),
                 std::clamp(centre.z, lo.z, hi.z)};
    if (nearest != centre) return {nearest, UnitOr(centre - nearest, {0, 1, 0})};
    // The centre is inside the box: out through the nearest face.
    const Vec3 n = ShallowestFace(box, centre);
    Vec3 p = centre;
    for (int a = 0; a < 3; ++a)
        if (Get(n, a) != 0)
            (a == 0 ? p.x : a == 1 ? p.y : p.z) = Get(box.center, a) + Get(n, a) * Get(box.extents, a);
    return {p, n};
}
}  // namespace

ContactPoint ShapesContact(const WorldShape& self, const WorldShape& other) {
    const bool selfSphere = self.radius >= 0, otherSphere = other.radius >= 0;
    const Vec3 cs = self.bounds.center, co = other.bounds.center;
    if (selfSphere && otherSphere) {
        const Vec3 n = UnitOr(cs - co, {0, 1, 0});
        return {co + n * other.radius, n};
    }
    if (selfSphere) return SphereOnBox(cs, other.bounds);
    if (otherSphere) {
        ContactPoint c = SphereOnBox(co, self.bounds);
        return {c.point, -c.normal};
    }
    // Two boxes: apart along the axis where they overlap least; the point is the overlap's middle.
    const Vec3 d = cs - co;
    int axis = 0;
    float best = 0;
    for (int a = 0; a < 3; ++a) {
        const float overlap =
            Get(self.bounds.extents, a) + Get(other.bounds.extents, a) - std::fabs(Get(d, a));
        if (a == 0 || overlap < best) axis = a, best = overlap;
    }
    const Vec3 lo{std::max(self.bounds.min().x, other.bounds.min().x),
                  std::max(self.bounds.min().y, other.bounds.min().y),
                  std::max(self.bounds.min().z, other.bounds.min().z)};
    const Vec3 hi{std::min(self.bounds.max().x, other.bounds.max().x),
                  std::min(self.bounds.max().y, other.bounds.max().y),
                  std::min(self.bounds.max().z, other.bounds.max().z)};
    return {(lo + hi) * 0.5f, AxisVector(axis, Get(d, axis) < 0 ? -1.0f : 1.0f)};
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// 3D colliders

int Collider::layer() const {
    return gameObject() ? gameObject()->layer() : 0;
}

bool Collider::Overlaps(const Collider& other) const {
    return detail::ShapesOverlap(worldShape(), other.worldShape());
}

Bounds BoxCollider::bounds() const {
    const GameObject* o = gameObject();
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
        if (d == 0) {
            if (o < l || o > h) return std::nullopt;  // parallel to the slab and outside it
            continue;
        }
        float t1 = (l - o) / d, t2 = (h - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) enter = t1, enterAxis = axis;
        exit = std::min(exit, t2);
    }
    if (enterAxis < 0 || enter > exit || enter < 0) return std::nullopt;  // miss, behind, or inside
    return RayEntry{enter, AxisVector(enterAxis, Get(direction, enterAxis) > 0 ? -1.0f : 1.0f)};
}

bool BoxCollider::OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const {
    return BoxTouchesSphere(bounds(), sphereCenter, sphereRadius);
}

Vec3 SphereCollider::WorldCenter() const {
    return gameObject()->TransformPoint(center);
}

float SphereCollider::WorldRadius() const {
    Vec3 s = Abs(gameObject()->lossyScale());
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
    float b = Dot(oc, direction);
    float outside = Dot(oc, oc) - r * r;  // > 0: the origin is outside the sphere
    if (outside < 0) return std::nullopt;
    if (b > 0) return std::nullopt;  // pointing away
    float disc = b * b - outside;
    if (disc < 0) return std::nullopt;
    float t = -b - std::sqrt(disc);
    if (t < 0) t = 0;
    Vec3 n = r > 0 ? (origin + direction * t - c) * (1.0f / r) : -direction;
    return RayEntry{t, n};
}

bool SphereCollider::OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const {
    return SpheresTouch(WorldCenter(), WorldRadius(), sphereCenter, sphereRadius);
}

detail::WorldShape SphereCollider::worldShape() const {
    float r = WorldRadius();
    return {{WorldCenter(), {r, r, r}}, r};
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
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance >= 0)) return std::nullopt;
    Vec3 dir = direction * (1.0f / len);
    std::optional<RaycastHit> best;
    for (Collider* c : Engine::Current().physics().Colliders()) {
        if (!IsQueryable(*c, layerMask, triggers)) continue;
        auto entry = c->Raycast(origin, dir);
        if (!entry || entry->distance > maxDistance) continue;
        if (best && entry->distance >= best->distance) continue;  // ties keep the earlier collider
        best = RaycastHit{origin + dir * entry->distance, entry->normal, entry->distance, c};
    }
    return best;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, int layerMask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

size_t Physics::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& results, int layerMask,
                              QueryTriggers triggers) {
    results.clear();
    if (!(radius >= 0)) return 0;
    for (Collider* c : Engine::Current().physics().Colliders())
        if (IsQueryable(*c, layerMask, triggers) && c->OverlapsSphere(center, radius)) results.push_back(c);
    return results.size();
}

// ---------------------------------------------------------------------------------------------
// 3D body

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    if (isKinematic) return;
    if (mode == ForceMode::Force) {
        force_ += f;
        return;
    }
    if (mass > 0) velocity += f * (1.0f / mass);  // a massless body would take an infinite velocity
}

void Rigidbody::Integrate(float dt) {
    const Vec3 force = force_;
    force_ = {};
    if (isKinematic) return;
    Vec3 v = velocity;
    if (mass > 0) v += force * (dt / mass);
    if (useGravity) v += kGravity * dt;
    v = v * (1.0f / (1.0f + std::max(0.0f, drag) * dt));
    velocity = v;
    GameObject* o = gameObject();
    // A body at rest is not written back: under a parent the round trip through its transform
    // would nudge the position by rounding.
    if (v != Vec3{}) o->SetPosition(o->position() + v * dt);

    const Vec3 w = angularVelocity * (1.0f / (1.0f + std::max(0.0f, angularDrag) * dt));
    angularVelocity = w;
    const float speed = Length(w);
    if (!(speed > 0) || !std::isfinite(speed)) return;
    Quat q = Quat::AngleAxis(speed * dt, w * (1.0f / speed)) * o->rotation();
    // Renormalised so many small turns do not let the rotation drift away from unit length.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    o->SetRotation(q);
}

// ---------------------------------------------------------------------------------------------
// The fixed step

namespace {
// One count for every world, so a collider's stamp never matches a step that did not set it.
uint64_t g_stepStamp = 0;
}  // namespace

const std::vector<Collider*>& PhysicsWorld::Colliders() {
    Refresh();
    return colliders_;
}

void PhysicsWorld::Refresh() {
    if (seenVersion_ == scene_->PhysicsVersion()) return;
    seenVersion_ = scene_->PhysicsVersion();
    colliders_.clear();
    bodies_.clear();
    bodies2D_.clear();
    for (Component* c : scene_->PhysicsComponents()) {
        if (auto* collider = dynamic_cast<Collider*>(c))
            colliders_.push_back(collider);
        else if (auto* body = dynamic_cast<Rigidbody*>(c))
            bodies_.push_back(body);
        else if (auto* body2D = dynamic_cast<Rigidbody2D*>(c))
            bodies2D_.push_back(body2D);
    }
}

void PhysicsWorld::Step(float dt) {
    Refresh();
    IntegrateBodies(dt);
    CollectShapes();
    FindPairs();
    CompareWithPrevious();
    FindSolidContacts();
    // The contact points are worked out before any report can move an object.
    solidPoints_.clear();
    for (const Contact& c : solidNew_)
        solidPoints_.push_back(detail::ShapesContact(shapes_[c.first.Get()->stepIndex_].shape,
                                                     shapes_[c.second.Get()->stepIndex_].shape));
    // Reports come last: they run game code, which may change anything the lists above were made
    // from. The lists themselves are this world's own, so nothing a callback does moves them.
    previous_.swap(touching_);
    for (const Contact& c : ended_) Send(c, Report::Exit);
    for (const Contact& c : previous_) Send(c, c.isNew ? Report::Enter : Report::Stay);
    for (size_t k = 0; k < solidNew_.size(); ++k) SendCollision(solidNew_[k], solidPoints_[k]);
}

void PhysicsWorld::IntegrateBodies(float dt) {
    for (Rigidbody* b : bodies_) {
        if (b->IsActiveAndEnabled())
            b->Integrate(dt);
        else
            b->force_ = {};
    }
    for (Rigidbody2D* b : bodies2D_) {
        if (b->IsActiveAndEnabled() && !b->isKinematic) {
            if (b->mass > 0) b->velocity = b->velocity + b->force * (dt / b->mass);
            if (b->velocity != Vec2{}) b->SetPosition(b->position() + b->velocity * dt);
        }
        b->ClearForces();
    }
}

void PhysicsWorld::CollectShapes() {
    stamp_ = ++g_stepStamp;
    shapes_.clear();
    anyListener_ = false;
    for (Collider* c : colliders_) {
        if (!c->IsActiveAndEnabled()) continue;
        detail::WorldShape shape = c->worldShape();
        // A shape at a non-finite place (a NaN position) touches nothing, and would break the sort.
        if (!IsFinite(shape.bounds.center) || !IsFinite(shape.bounds.extents)) continue;
        c->stepStamp_ = stamp_;
        c->stepIndex_ = static_cast<uint32_t>(shapes_.size());
        // The coarse box is a little larger than the shape, so that rounding in it never drops a
        // pair that the exact test would keep.
        const Vec3 centre = shape.bounds.center, ext = shape.bounds.extents;
        const Vec3 slack = (Abs(centre) + ext) * 1e-5f + Vec3{1e-6f, 1e-6f, 1e-6f};
        shapes_.push_back(
            {c, c->gameObject(), shape, centre - ext - slack, centre + ext + slack, c->isTrigger});
        if (!c->isTrigger && !bodies_.empty()) {
            Shape& added = shapes_.back();
            for (const auto& comp : added.owner->components()) {
                added.body = added.body || dynamic_cast<const Rigidbody*>(comp.get()) != nullptr;
                added.listens = added.listens || comp->WantsCallback(kCallbackCollision);
            }
            anyListener_ = anyListener_ || added.listens;
        }
    }
}

void PhysicsWorld::FindPairs() {
    // Sort and sweep along the axis on which the shapes spread most: only shapes whose intervals
    // meet there are looked at, and only tested when one of the two is a trigger (or both are
    // solid and one listens for solid contacts), they sit on different objects and their coarse
    // boxes meet.
    pairs_.clear();
    solidPairs_.clear();
    bool anyTrigger = false;
    Vec3 sum{}, sumSquares{};
    for (const Shape& s : shapes_) {
        anyTrigger = anyTrigger || s.trigger;
        const Vec3 c = s.shape.bounds.center;
        sum += c;
        sumSquares += Scale(c, c);
    }
    if (!anyTrigger && !anyListener_) {
        sweep_.clear();
        return;
    }
    const float n = static_cast<float>(shapes_.size());
    const Vec3 spread = sumSquares - Scale(sum, sum) * (1.0f / n);  // n times the variance
    const int axis = spread.x >= spread.y ? (spread.x >= spread.z ? 0 : 2) : (spread.y >= spread.z ? 1 : 2);
    auto before = [](const SweepEntry& a, const SweepEntry& b) {
        return a.lo != b.lo ? a.lo < b.lo : a.index < b.index;
    };
    if (sweep_.size() == shapes_.size() && axis == sweepAxis_) {
        // Last step's order, with this step's intervals: the same shapes, moved a little, so an
        // insertion sort has next to nothing to do.
        for (SweepEntry& e : sweep_)
            e.lo = Get(shapes_[e.index].lo, axis), e.hi = Get(shapes_[e.index].hi, axis);
        for (size_t k = 1; k < sweep_.size(); ++k) {
            const SweepEntry e = sweep_[k];
            size_t m = k;
            for (; m > 0 && before(e, sweep_[m - 1]); --m) sweep_[m] = sweep_[m - 1];
            sweep_[m] = e;
        }
    } else {
        sweep_.clear();
        for (uint32_t i = 0; i < shapes_.size(); ++i)
            sweep_.push_back({Get(shapes_[i].lo, axis), Get(shapes_[i].hi, axis), i});
        std::sort(sweep_.begin(), sweep_.end(), before);
        sweepAxis_ = axis;
    }
    for (size_t k = 0; k < sweep_.size(); ++k) {
        const SweepEntry& ea = sweep_[k];
        const Shape& a = shapes_[ea.index];
        for (size_t m = k + 1; m < sweep_.size() && sweep_[m].lo <= ea.hi; ++m) {
            const uint32_t j = sweep_[m].index;
            const Shape& b = shapes_[j];
            if (a.owner == b.owner) continue;
            const bool triggerPair = a.trigger || b.trigger;
            // Two solids matter only where a body that listens is one of them.
            const bool solidPair = !triggerPair && ((a.body && a.listens) || (b.body && b.listens));
            if (!triggerPair && !solidPair) continue;
            if (a.lo.x > b.hi.x || b.lo.x > a.hi.x || a.lo.y > b.hi.y || b.lo.y > a.hi.y || a.lo.z > b.hi.z ||
                b.lo.z > a.hi.z)
                continue;
            if (!detail::ShapesOverlap(a.shape, b.shape)) continue;
            (triggerPair ? pairs_ : solidPairs_)
                .push_back(ea.index < j ? Pair{ea.index, j} : Pair{j, ea.index});
        }
    }
    std::sort(pairs_.begin(), pairs_.end());  // scene order
    std::sort(solidPairs_.begin(), solidPairs_.end());
}

void PhysicsWorld::FindSolidContacts() {
    // Last step's touching pairs, as this step's indices (a pair whose collider dropped out has
    // parted), so a pair that goes on touching is not new.
    solidPrevious_.clear();
    for (const Contact& c : solidTouching_) {
        const Collider* a = c.first.Get();
        const Collider* b = c.second.Get();
        if (a && b && a->stepStamp_ == stamp_ && b->stepStamp_ == stamp_) {
            const uint32_t i = a->stepIndex_, j = b->stepIndex_;
            solidPrevious_.push_back(i < j ? Pair{i, j} : Pair{j, i});
        }
    }
    std::sort(solidPrevious_.begin(), solidPrevious_.end());
    solidTouching_.clear();
    solidNew_.clear();
    for (const Pair& p : solidPairs_) {
        const Shape& a = shapes_[p.first];
        const Shape& b = shapes_[p.second];
        Contact c{a.collider, b.collider, a.owner, b.owner, false};
        c.isNew = !std::binary_search(solidPrevious_.begin(), solidPrevious_.end(), p);
        solidTouching_.push_back(c);
        if (c.isNew) solidNew_.push_back(c);
    }
}

namespace {
Vec3 BodyVelocity(const GameObject* o) {
    const Rigidbody* b = o ? o->GetComponent<Rigidbody>() : nullptr;
    return b ? b->velocity : Vec3{};
}
}  // namespace

void PhysicsWorld::SendCollision(const Contact& c, const detail::ContactPoint& toFirst) {
    const Vec3 vFirst = BodyVelocity(c.firstOwner.Get()), vSecond = BodyVelocity(c.secondOwner.Get());
    const Handle<GameObject> owners[2] = {c.firstOwner, c.secondOwner};
    const Handle<Collider> selves[2] = {c.first, c.second};
    for (int side = 0; side < 2; ++side) {
        const GameObject* o = owners[side].Get();
        Collider* self = selves[side].Get();
        Collider* other = selves[1 - side].Get();
        if (!o || o->IsDestroyed() || !o->activeInHierarchy() || !self || !other) continue;
        const Collision collision{other, self, toFirst.point, side == 0 ? toFirst.normal : -toFirst.normal,
                                  side == 0 ? vFirst - vSecond : vSecond - vFirst};
        receivers_.clear();
        for (const auto& comp : o->components())
            if (comp->WantsCallback(kCallbackCollision)) receivers_.emplace_back(comp.get());
        for (size_t i = 0; i < receivers_.size(); ++i) {
            Component* comp = receivers_[i].Get();
            if (comp && comp->IsActiveAndEnabled()) comp->OnCollisionEnter(collision);
        }
    }
}

void PhysicsWorld::CompareWithPrevious() {
    continuing_.assign(pairs_.size(), 0);
    ended_.clear();
    for (const Contact& c : previous_) {
        const Collider* a = c.first.Get();
        const Collider* b = c.second.Get();
        if (a && b && a->stepStamp_ == stamp_ && b->stepStamp_ == stamp_) {
            const uint32_t i = a->stepIndex_, j = b->stepIndex_;
            const Pair key = i < j ? Pair{i, j} : Pair{j, i};
            auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key);
            if (it != pairs_.end() && *it == key) {
                continuing_[static_cast<size_t>(it - pairs_.begin())] = 1;
                continue;
            }
        }
        ended_.push_back(c);
    }
    touching_.clear();
    for (size_t k = 0; k < pairs_.size(); ++k) {
        const Shape& a = shapes_[pairs_[k].first];
        const Shape& b = shapes_[pairs_[k].second];
        touching_.push_back({a.collider, b.collider, a.owner, b.owner, continuing_[k] == 0});
    }
}

void PhysicsWorld::Send(const Contact& c, Report report) {
    SendTo(c.firstOwner, c.second, report);
    SendTo(c.secondOwner, c.first, report);
}

void PhysicsWorld::SendTo(const Handle<GameObject>& receiver, const Handle<Collider>& other, Report report) {
    const GameObject* o = receiver.Get();
    if (!o || o->IsDestroyed() || !o->activeInHierarchy()) return;
    // Enter and stay always name the other collider; it can only be missing if something removed
    // destroyed objects in the middle of the reports.
    if (report != Report::Exit && !other.Get()) return;
    // Handles, because a callback may add components to this very object.
    receivers_.clear();
    for (const auto& c : o->components())
        if (c->WantsCallback(kCallbackTrigger)) receivers_.emplace_back(c.get());
    for (size_t i = 0; i < receivers_.size(); ++i) {
        Component* c = receivers_[i].Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        Collider* with = other.Get();
        switch (report) {
            case Report::Enter:
                c->OnTriggerEnter(with);
                break;
            case Report::Stay:
                c->OnTriggerStay(with);
                break;
            case Report::Exit:
                c->OnTriggerExit(with);
                break;
        }
    }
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
    if (isKinematic) return;
    if (mode == ForceMode2D::Force) {
        force = force + f;
        return;
    }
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
    paths_.resize(static_cast<size_t>(std::max(0, count)));
}

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
    static const std::vector<Vec2> kNone;
    return index >= 0 && index < pathCount() ? paths_[static_cast<size_t>(index)] : kNone;
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
    if (index < 0 || index >= pathCount()) {
        Log::Error("PolygonCollider2D.SetPath: path " + std::to_string(index) + " is outside the " +
                   std::to_string(pathCount()) + " paths");
        return;
    }
    paths_[static_cast<size_t>(index)] = std::move(points);
}

}  // namespace eng
