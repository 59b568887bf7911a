#pragma once
// Physics components and queries.
//
// 3D: box and sphere colliders, solid or trigger, on their object's layer, and the queries the
// game needs (a ray cast that returns the nearest hit, a sphere overlap). 2D: a body that
// collects forces and impulses, and edge and polygon colliders as shapes. For now these are data
// and brute-force queries over the scene; the simulation step (integrating bodies, trigger
// enter/stay/exit) builds on the same components and the same per-collider shape tests.
//
// Shapes in world space: a collider's centre goes through its object's full transform, its size
// (or radius) is scaled by the object's lossy scale, and boxes stay axis-aligned in world space:
// the object's rotation does not turn a box yet. A sphere's radius scales with the largest of
// the scale's magnitudes.
//
// Queries see a collider when it is enabled on an active, live (not destroyed) object of the
// current engine's scene and its layer is in the mask. Results are raw pointers, good for the
// current call; keep a Handle to anything needed later.

#include <limits>
#include <optional>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace eng {

// Layer masks: bit n selects layer n. Layers outside 0..31 are in no mask.
inline constexpr int kAllLayers = -1;
constexpr bool LayerInMask(int layer, int layerMask) {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
}

// Whether a query sees trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size, never negative
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
};

// ---------------------------------------------------------------------------------------------
// 3D colliders

class Collider : public Component {
  public:
    bool isTrigger = false;

    int layer() const;
    // The world-space box around the shape.
    virtual Bounds bounds() const = 0;
    // Where a ray from `origin` along the unit vector `direction` enters the shape: the distance
    // and the surface normal there. Nothing when the ray misses, points away, or starts inside
    // the shape (a ray leaving a shape does not hit it, as in most engines).
    struct RayEntry {
        float distance;
        Vec3 normal;
    };
    virtual std::optional<RayEntry> Raycast(Vec3 origin, Vec3 direction) const = 0;
    // Whether the shape and the sphere share a point (touching counts).
    virtual bool OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const = 0;
};

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
  public:
    Vec3 center{};       // in the object's local space
    Vec3 size{1, 1, 1};  // local, before the object's scale

    Bounds bounds() const override;
    std::optional<RayEntry> Raycast(Vec3 origin, Vec3 direction) const override;
    bool OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const override;
};

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
  public:
    Vec3 center{};
    float radius = 0.5f;

    Vec3 WorldCenter() const;
    float WorldRadius() const;
    Bounds bounds() const override;
    std::optional<RayEntry> Raycast(Vec3 origin, Vec3 direction) const override;
    bool OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const override;
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;     // unit surface normal at the point, facing the ray's origin side
    float distance;  // from the ray's origin to the point
    Collider* collider;
};

class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit along the ray within maxDistance. `direction` need not be of unit length; a
    // zero direction or a negative maxDistance hits nothing. Hits at the same distance go to the
    // collider that comes first in scene order.
    static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                             int layerMask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider that shares a point with the sphere, in scene order; nothing for a negative
    // radius.
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);

    // Whether a query with this mask and trigger choice sees the collider.
    static bool IsQueryable(const Collider& c, int layerMask, QueryTriggers triggers);
};

// ---------------------------------------------------------------------------------------------
// 2D

enum class ForceMode2D {
    Force,    // continuous: acts over the next physics step
    Impulse,  // instant: changes the velocity at once
};

class Rigidbody2D : public Component {
    ENGINE_COMPONENT(Rigidbody2D)
  public:
    Vec2 velocity{};
    float mass = 1;
    bool isKinematic = false;  // moved by code only; forces and impulses are ignored
    // What was added since the last physics step: the sum of continuous forces (waiting to be
    // integrated) and the sum of impulses (already in `velocity`). The step clears both.
    Vec2 force{};
    Vec2 impulse{};

    // The body's position is its object's world x and y.
    Vec2 position() const;
    void SetPosition(Vec2 p);  // keeps the object's z
    void AddForce(Vec2 f, ForceMode2D mode = ForceMode2D::Force);
    void ClearForces() { force = {}, impulse = {}; }
};

class Collider2D : public Component {
  public:
    bool isTrigger = false;
};

class EdgeCollider2D : public Collider2D {
    ENGINE_COMPONENT(EdgeCollider2D)
  public:
    // A line strip in the object's local space.
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
};

// A shape of one or more closed paths in the object's local space. `points` is path 0, as in
// most engines: setting the points makes a path 0 if there was none.
class PolygonCollider2D : public Collider2D {
    ENGINE_COMPONENT(PolygonCollider2D)
  public:
    const std::vector<Vec2>& points() const;
    void SetPoints(std::vector<Vec2> points);

    int pathCount() const { return static_cast<int>(paths_.size()); }
    // New paths are empty; dropped paths are gone. Negative counts are taken as 0.
    void SetPathCount(int count);
    // Empty for an index outside 0 .. pathCount - 1.
    const std::vector<Vec2>& GetPath(int index) const;
    // Ignored (and logged) for an index outside 0 .. pathCount - 1.
    void SetPath(int index, std::vector<Vec2> points);

  private:
    std::vector<std::vector<Vec2>> paths_;
};

}  // namespace eng
