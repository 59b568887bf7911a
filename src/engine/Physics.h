#pragma once
// Physics components, queries and the fixed step.
//
// 3D: box and sphere colliders, solid or trigger, on their object's layer, the queries the game
// needs (a ray cast that returns the nearest hit, a sphere overlap), a minimal rigid body, and
// trigger contacts (enter, stay, exit). 2D: a body that collects forces and impulses, and edge and
// polygon colliders as shapes. There is no collision response: solid colliders are for queries.
//
// Shapes in world space: a collider's centre goes through its object's full transform, its size
// (or radius) is scaled by the object's lossy scale, and boxes stay axis-aligned in world space:
// the object's rotation does not turn a box yet. A sphere's radius scales with the largest of
// the scale's magnitudes. Touching counts as overlapping, for queries and contacts alike.
//
// Queries see a collider when it is enabled on an active, live (not destroyed) object of the
// current engine's scene and its layer is in the mask. Results are raw pointers, good for the
// current call; keep a Handle to anything needed later.
//
// The fixed step (PhysicsWorld::Step, run by the engine after the fixed callbacks) first moves the
// bodies, then finds the trigger contacts and reports them; see PhysicsWorld.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

class Rigidbody2D;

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

namespace detail {
// A collider's shape in world space, as the overlap tests take it: a box is its bounds; a sphere
// has a radius of zero or more and sits at the centre of its bounds.
struct WorldShape {
    Bounds bounds;
    float radius = -1;  // negative for a box
};
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
// Where two overlapping shapes touch: a point on `other`'s surface (or inside both, for boxes)
// and the unit normal pointing out of `other` towards `self`: the way `self` would be pushed out.
// Concentric shapes are pushed along +y.
struct ContactPoint {
    Vec3 point;
    Vec3 normal;
};
ContactPoint ShapesContact(const WorldShape& self, const WorldShape& other);
}  // namespace detail

class Collider : public Component {
  public:
    Collider() { WantCallbacks(kCallbackPhysics); }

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
    // Whether the two shapes share a point (touching counts), whatever their kinds.
    bool Overlaps(const Collider& other) const;

  private:
    friend class PhysicsWorld;
    virtual detail::WorldShape worldShape() const = 0;

    // Where the collider stands in the fixed step that stamped it last (see PhysicsWorld).
    uint64_t stepStamp_ = 0;
    uint32_t stepIndex_ = 0;
};

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
  public:
    Vec3 center{};       // in the object's local space
    Vec3 size{1, 1, 1};  // local, before the object's scale

    Bounds bounds() const override;
    std::optional<RayEntry> Raycast(Vec3 origin, Vec3 direction) const override;
    bool OverlapsSphere(Vec3 sphereCenter, float sphereRadius) const override;

  private:
    detail::WorldShape worldShape() const override { return {bounds(), -1}; }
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

  private:
    detail::WorldShape worldShape() const override;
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
    // The same into `results` (cleared first), which keeps its storage from call to call; returns
    // the count.
    static size_t OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& results,
                                int layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);

    // Whether a query with this mask and trigger choice sees the collider.
    static bool IsQueryable(const Collider& c, int layerMask, QueryTriggers triggers);
};

// ---------------------------------------------------------------------------------------------
// 3D body

enum class ForceMode {
    Force,    // continuous: acts over the next physics step, divided by the mass
    Impulse,  // instant: changes the velocity at once, divided by the mass
};

// A body the fixed step moves by its velocity. There is no collision response: colliders on the
// object only report trigger contacts and answer queries. Each step, for an enabled body on an
// active object that is not kinematic, with dt the fixed step:
//   velocity += (force / mass + gravity if useGravity) * dt      (no force part when mass <= 0)
//   velocity *= 1 / (1 + drag * dt);  angularVelocity *= 1 / (1 + angularDrag * dt)
//   world position += velocity * dt;  world rotation turns by angularVelocity * dt
// so with drag d a body left alone slows by a factor 1 / (1 + d dt) per step, whatever the mass.
class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
  public:
    static constexpr Vec3 kGravity{0, -9.81f, 0};

    Rigidbody() { WantCallbacks(kCallbackPhysics); }

    Vec3 velocity{};         // world units per second
    Vec3 angularVelocity{};  // degrees per second about the world axes (the vector's direction)
    float drag = 0;          // negative values act as 0
    float angularDrag = 0.05f;
    float mass = 1;
    bool isKinematic = false;  // moved by code only: the step leaves it alone, forces are ignored
    bool useGravity = true;

    void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
    // The continuous force waiting for the next step.
    Vec3 pendingForce() const { return force_; }

  private:
    friend class PhysicsWorld;
    void Integrate(float dt);
    Vec3 force_{};
};

// A solid contact as the receiving object sees it: the other object's collider, where they touch
// and the normal pointing out of the other collider towards the receiver's, and the velocity of
// the receiver's body relative to the other's (bodies that are absent count as at rest).
struct Collision {
    Collider* collider;  // the other one
    Collider* thisCollider;
    Vec3 point;
    Vec3 normal;
    Vec3 relativeVelocity;
};

// ---------------------------------------------------------------------------------------------
// The fixed step

// The physics of one engine's scene. Each Step:
//   1. Bodies: the Rigidbody ones as described there, then the Rigidbody2D ones, each in scene
//      order. A 2D body that is enabled on an active object and not kinematic gains
//      force / mass * dt of velocity (none when mass <= 0) and moves by velocity * dt in x and y.
//      Every body's recorded forces and impulses are cleared.
//   2. Trigger contacts: every pair of colliders, enabled on active live objects, on two different
//      objects, at least one of them a trigger, whose shapes overlap (a shape at a non-finite
//      place overlaps nothing). Compared with the previous step's pairs, the pairs that ended are
//      reported with OnTriggerExit, in the order they were found last step; then this step's
//      pairs in scene order (of the first collider, then the second) with OnTriggerEnter if new,
//      else OnTriggerStay. A pair also ends when a collider is disabled, stops being a trigger
//      (leaving two solids) or is destroyed, or its object is switched off or destroyed.
//   3. Solid contacts: pairs of enabled solid colliders on two different objects, at least one of
//      which has a Rigidbody and has a component that asked for kCallbackCollision, whose shapes
//      overlap. A pair that did not touch in the previous step is reported once, with
//      OnCollisionEnter to both objects' listeners, each with the normal pointing towards itself;
//      a pair that goes on touching is not reported again until it has parted. Scenes where
//      nothing listens pay nothing for this.
// Each report goes to the components of the first collider's object (with the second collider as
// `other`), then to those of the second's object: only components that asked for
// kCallbackTrigger and are enabled on an active, live object at that moment. A component switched
// off or destroyed by an earlier report hears nothing more; what callbacks change (colliders
// enabled or added, objects moved or destroyed) counts from the next step. Nothing here allocates
// once the lists have grown to the scene's size.
class PhysicsWorld {
  public:
    explicit PhysicsWorld(Scene& scene) : scene_(&scene) {}
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Step(float dt);

    // The scene's colliders in scene order, enabled or not (for the queries).
    const std::vector<Collider*>& Colliders();
    // Trigger contacts after the last step.
    size_t ContactCount() const { return previous_.size(); }

  private:
    struct Shape {
        Collider* collider;
        const GameObject* owner;
        detail::WorldShape shape;
        Vec3 lo, hi;  // a coarse box, a little larger than the shape
        bool trigger;
        bool body = false;     // its object has a Rigidbody
        bool listens = false;  // its object has a component asking for solid contacts
    };
    struct SweepEntry {  // a shape's interval along the sweep's axis
        float lo, hi;
        uint32_t index;
    };
    struct Pair {  // indices into shapes_, first < second
        uint32_t first, second;
        bool operator<(const Pair& o) const { return first != o.first ? first < o.first : second < o.second; }
        bool operator==(const Pair&) const = default;
    };
    struct Contact {
        Handle<Collider> first, second;
        // The colliders' objects: they hear an exit even when their collider itself is gone.
        Handle<GameObject> firstOwner, secondOwner;
        bool isNew = false;
    };
    enum class Report { Enter, Stay, Exit };

    void Refresh();
    void IntegrateBodies(float dt);
    void CollectShapes();
    void FindPairs();
    void CompareWithPrevious();
    void Send(const Contact& c, Report report);
    void SendTo(const Handle<GameObject>& receiver, const Handle<Collider>& other, Report report);
    void FindSolidContacts();
    void SendCollision(const Contact& c, const detail::ContactPoint& toFirst);

    Scene* scene_;
    uint64_t seenVersion_ = 0;  // of the scene's physics list that the lists below come from
    uint64_t stamp_ = 0;        // of the current step
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody2D*> bodies2D_;

    // Scratch of one step, kept for its storage.
    std::vector<Shape> shapes_;
    std::vector<SweepEntry> sweep_;  // sorted along sweepAxis_, kept for the next step's sort
    int sweepAxis_ = 0;
    std::vector<Pair> pairs_;
    std::vector<uint8_t> continuing_;  // per pair: it was a pair last step too
    std::vector<Contact> ended_;
    std::vector<Contact> touching_;
    std::vector<Handle<Component>> receivers_;
    // This step's pairs, kept as handles for the next one to compare with.
    std::vector<Contact> previous_;
    // Solid contacts: this step's pairs (scratch) and the ones still touching from the last.
    bool anyListener_ = false;
    std::vector<Pair> solidPairs_;
    std::vector<Pair> solidPrevious_;
    std::vector<Contact> solidTouching_;
    std::vector<Contact> solidNew_;
    std::vector<detail::ContactPoint> solidPoints_;  // of solidNew_, the normal towards the first
};

// ---------------------------------------------------------------------------------------------
// 2D

enum class ForceMode2D {
    Force,    // continuous: acts over the next physics step
    Impulse,  // instant: changes the velocity at once
};

// Moved by the fixed step: see PhysicsWorld. There is no gravity in 2D; forces move the body.
class Rigidbody2D : public Component {
    ENGINE_COMPONENT(Rigidbody2D)
  public:
    Rigidbody2D() { WantCallbacks(kCallbackPhysics); }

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
