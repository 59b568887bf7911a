/*
 * Checks the ray and sphere-overlap queries against colliders placed in a scene, then the data
 * that 2D bodies and polygon colliders keep. A typical test creates objects, moves or disables
 * some of them, and asks a static Physics query that is handed no scene. Tests that need a fresh
 * scene per case construct an engine inside the loop and expect the query to answer from that one.
 * Expected distances follow from simple geometry: a shape reaching 1 unit from a centre at z = 10
 * is met at 9. Scene order, meaning the order objects were created, settles ties and the order of
 * result lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Physics.h"

namespace {

using eng::BoxCollider;
using eng::Collider;
using eng::GameObject;
using eng::Physics;
using eng::SphereCollider;
using eng::Vec2;
using eng::Vec3;

using test::ExpectVecNear;

class PhysicsTest : public test::EngineTest {
  protected:
    // The default size of 2 puts each face 1 unit from the position, so a box at z = 10 has its
    // front face at z = 9. The returned pointer is the component on the scene's object; tests use
    // it only for changes and identity checks.
    BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size = {2, 2, 2}, int layer = 0) {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(position);
        o->SetLayer(layer);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    SphereCollider* Sphere(const std::string& name, Vec3 position, float radius = 1, int layer = 0) {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(position);
        o->SetLayer(layer);
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = radius;
        return sphere;
    }
};

TEST_F(PhysicsTest, RaycastReturnsTheNearestHitWhateverTheSceneOrder) {
    // Created farthest first, so a query that merely returned the first collider in the scene
    // would fail.
    BoxCollider* far = Box("far", {0, 0, 20});
    SphereCollider* near = Sphere("near", {0, 0, 10});
    BoxCollider* middle = Box("middle", {0, 0, 15});

    // Distance is measured in world units, not in multiples of the direction: the sphere's surface
    // is at 10 - 1 = 9, and the length of 5 must not turn that into 1.8.
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 5});  // a direction of any length
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near);
    EXPECT_FLOAT_EQ(hit->distance, 9);
    ExpectVecNear(hit->point, {0, 0, 9});
    ExpectVecNear(hit->normal, {0, 0, -1});

    // With the nearest one out of the way the next nearest answers, then the last.
    near->SetEnabled(false);
    hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, middle);
    EXPECT_FLOAT_EQ(hit->distance, 14);
    // Switches off the whole object this time, where the step before disabled just the collider;
    // both must hide the shape.
    middle->gameObject()->SetActive(false);
    hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far);
}

TEST_F(PhysicsTest, RaycastHitGeometry) {
    // One shape per case, on an object under a parent (which may scale it).
    enum Kind { kBox, kSphere };
    // Position is set in world space and scale in local space, while center and size belong to the
    // collider and are scaled with its object. The last five fields give the ray and the hit it
    // must produce.
    struct Case {
        const char* name;
        Kind kind;
        Vec3 parentScale, position, scale, center, size;  // size.x is the radius of a sphere
        Vec3 origin, direction;
        float distance;
        Vec3 point, normal;
    };
    // Some of the numbers worked out: under a parent scaled by 3 in x, a half width of 1 becomes
    // 3, so a ray from x = 10 travels 7. At height 0.6 a unit sphere's surface lies sqrt(1 - 0.36)
    // = 0.8 before its centre, giving 10 - 0.8 = 9.2. A scale of {1, -2, 1} counts by its largest
    // magnitude, so radius 1 becomes 2 and the hit is at 8.
    const Vec3 one{1, 1, 1}, zero{};
    // clang-format off
    const std::vector<Case> cases = {
        {"box front face", kBox, one, {0, 0, 10}, one, zero, one,
         {0, 0, 0}, {0, 0, 1}, 9.5f, {0, 0, 9.5f}, {0, 0, -1}},
        {"box side face from +x", kBox, one, {0, 0, 10}, one, zero, {2, 2, 2},
         {10, 0.5f, 10}, {-1, 0, 0}, 9, {1, 0.5f, 10}, {1, 0, 0}},
        {"box centre offset in local space", kBox, one, {0, 0, 5}, one, {0, 0, 5}, {2, 2, 2},
         {0, 0, 0}, {0, 0, 1}, 9, {0, 0, 9}, {0, 0, -1}},
        {"box scaled by its parent", kBox, {3, 1, 1}, {0, 0, 10}, one, zero, {2, 2, 2},
         {10, 0, 10}, {-1, 0, 0}, 7, {3, 0, 10}, {1, 0, 0}},
        {"flat box (a floor) from above", kBox, one, zero, one, zero, {100, 0, 100},
         {3, 10, -4}, {0, -1, 0}, 10, {3, 0, -4}, {0, 1, 0}},
        {"sphere off its axis", kSphere, one, {0, 0, 10}, one, zero, {1, 0, 0},
         {0, 0.6f, 0}, {0, 0, 1}, 9.2f, {0, 0.6f, 9.2f}, {0, 0.6f, -0.8f}},
        {"sphere radius grows with the largest scale", kSphere, one, {0, 0, 10}, {1, -2, 1}, zero, {1, 0, 0},
         {0, 0, 0}, {0, 0, 1}, 8, {0, 0, 8}, {0, 0, -1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without it, shapes from earlier cases would still stand in the ray's way.
        eng::Engine local(MakeConfig());  // a scene of its own per case
        GameObject* parent = local.scene().CreateObject("parent");
        parent->SetLocalScale(c.parentScale);
        GameObject* o = local.scene().CreateObject("shape", parent);
        o->SetPosition(c.position);
        o->SetLocalScale(c.scale);
        Collider* expected;
        if (c.kind == kBox) {
            auto* box = o->AddComponent<BoxCollider>();
            box->center = c.center;
            box->size = c.size;
            expected = box;
        } else {
            auto* sphere = o->AddComponent<SphereCollider>();
            sphere->center = c.center;
            // Only x is read for a sphere; the other two components of size are ignored.
            sphere->radius = c.size.x;
            expected = sphere;
        }
        auto hit = Physics::Raycast(c.origin, c.direction);
        // An assert rather than an expect, because the lines below dereference the result. A miss
        // therefore ends the whole test, not just this case.
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        ExpectVecNear(hit->point, c.point);
        ExpectVecNear(hit->normal, c.normal);
    }
}

TEST_F(PhysicsTest, RaycastLayerMaskSelectsLayers) {
    // The boxes stand in line, so each mask must make the ray pass through the nearer boxes it
    // leaves out rather than stop at them.
    BoxCollider* near = Box("near", {0, 0, 10}, {2, 2, 2}, 8);
    BoxCollider* far = Box("far", {0, 0, 20}, {2, 2, 2}, 0);
    BoxCollider* farthest = Box("farthest", {0, 0, 30}, {2, 2, 2}, 31);
    struct Case {
        const char* name;
        // Bit n stands for layer n: ~(1 << 8) clears only bit 8, so the box on layer 0 at z = 20
        // answers.
        int mask;
        Collider* expected;
    };
    const std::vector<Case> cases = {
        {"all layers", eng::kAllLayers, near},
        {"all but layer 8", ~(1 << 8), far},
        {"layer 8 only", 1 << 8, near},
        {"layer 31 only", static_cast<int>(1u << 31), farthest},
        {"no layer", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, c.mask);
        // A miss is turned into a null pointer, so the row with no layers can be checked by the
        // same comparison as the others.
        EXPECT_EQ(hit ? hit->collider : nullptr, c.expected);
    }
}

// A 2x2x2 box whose front face is 9 away from the origin along +z.
BoxCollider* WallAhead(eng::Scene& scene) {
    // Takes the scene as a parameter because one test uses the fixture's scene and another a local
    // engine's.
    GameObject* o = scene.CreateObject("box");
    o->SetPosition({0, 0, 10});
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    return box;
}

TEST_F(PhysicsTest, RaycastRayLimits) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
        // The limit is inclusive: with the face at 9, a length of 9 hits and 8.99 does not. A
        // negative length or a zero direction gives no hit.
        float maxDistance;
        bool hits;
    };
    // Where the ray starts matters too. From inside the box there is no hit, not even on the far
    // face, yet a start exactly on the front face going inwards counts as one. The ray at x = 1.5
    // misses because the box ends at x = 1.
    const float inf = Physics::kInfinity;
    // clang-format off
    const Case cases[] = {
        {"straight at it", {0, 0, 0}, {0, 0, 1}, inf, true},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, inf, false},
        {"passing beside", {1.5f, 0, 0}, {0, 0, 1}, inf, false},
        {"too short", {0, 0, 0}, {0, 0, 1}, 8.99f, false},
        {"exactly long enough", {0, 0, 0}, {0, 0, 1}, 9, true},
        {"negative length", {0, 0, 0}, {0, 0, 1}, -1, false},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, inf, false},
        {"starting inside", {0, 0, 10}, {0, 0, 1}, inf, false},
        {"starting on the face, going in", {0, 0, 9}, {0, 0, 1}, inf, true},
    };
    // clang-format on
    WallAhead(scene());
    // The cases change nothing in the scene, so one wall serves them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance).has_value(), c.hits);
    }
}

TEST_F(PhysicsTest, RaycastSeesOnlyLiveActiveColliders) {
    using eng::QueryTriggers;
    struct Case {
        const char* name;
        // Puts the wall into the state under test before the ray is cast.
        std::function<void(BoxCollider*)> change;
        QueryTriggers triggers;
        bool hits;
    };
    const std::vector<Case> cases = {
        {"object inactive", [](BoxCollider* b) { b->gameObject()->SetActive(false); }, QueryTriggers::Collide,
         false},
        {"parent inactive",
         [](BoxCollider* b) {
             // Only the parent is switched off. The box's own object keeps its active flag, so the
             // query has to take the ancestors into account.
             auto* parent = b->gameObject()->scene().CreateObject("parent");
             b->gameObject()->SetParent(parent);
             parent->SetActive(false);
         },
         QueryTriggers::Collide, false},
        {"collider disabled", [](BoxCollider* b) { b->SetEnabled(false); }, QueryTriggers::Collide, false},
        {"object destroyed this frame",
         [](BoxCollider* b) { b->gameObject()->scene().Destroy(b->gameObject()); }, QueryTriggers::Collide,
         false},
        {"collider destroyed this frame", [](BoxCollider* b) { b->gameObject()->scene().Destroy(b); },
         QueryTriggers::Collide, false},
        {"trigger, seen by default", [](BoxCollider* b) { b->isTrigger = true; }, QueryTriggers::Collide,
         true},
        {"trigger, ignored when asked", [](BoxCollider* b) { b->isTrigger = true; }, QueryTriggers::Ignore,
         false},
        {"solid, seen when triggers are ignored", [](BoxCollider*) {}, QueryTriggers::Ignore, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Engine local(MakeConfig());  // a scene of its own per case
        c.change(WallAhead(local.scene()));
        // No frame runs and nothing is flushed after the change, so an object or collider marked
        // for destruction must already be invisible here.
        auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, eng::kAllLayers, c.triggers);
        EXPECT_EQ(hit.has_value(), c.hits);
    }
}

TEST_F(PhysicsTest, TemplatesAreNotInTheWorld) {
    GameObject* t = scene().CreateTemplate("Crate");
    // Big enough that both queries would find it if templates counted: the ray from z = -200 would
    // meet its face at z = -50, and the sphere would lie wholly inside.
    t->AddComponent<BoxCollider>()->size = {100, 100, 100};
    EXPECT_FALSE(Physics::Raycast({0, 0, -200}, {0, 0, 1}));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());

    // The copy carries the template's collider but is part of the world, so the same ray now hits
    // it.
    GameObject* copy = scene().Instantiate("Crate");
    auto hit = Physics::Raycast({0, 0, -200}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject(), copy);
}

TEST_F(PhysicsTest, RaycastTieGoesToTheFirstInSceneOrder) {
    BoxCollider* first = Box("first", {0, 0, 10});
    // Covers x from -0.5 to 1.5 while the first covers -1 to 1, so a ray at x = 0.25 meets both
    // front faces at distance 9.
    Box("second", {0.5f, 0, 10});
    auto hit = Physics::Raycast({0.25f, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, first);
}

TEST_F(PhysicsTest, OverlapSphereListsTouchingCollidersInSceneOrder) {
    // Objects are created a, b, c, d, e; their colliders are added in another order, and the
    // answer still follows the objects.
    GameObject* a = scene().CreateObject("a");
    GameObject* b = scene().CreateObject("b");
    GameObject* c = scene().CreateObject("c");
    GameObject* d = scene().CreateObject("d");
    GameObject* e = scene().CreateObject("e");
    a->SetPosition({3, 0, 0});     // sphere r 1: exactly touching a query of radius 2 at the origin
    b->SetPosition({10, 0, 0});    // far away
    c->SetPosition({0, 2.5f, 0});  // box of height 2: reaches down to y = 1.5
    d->SetPosition({-1, 0, 0});
    e->SetPosition({0, 0, 0});
    e->SetLayer(5);
    // Colliders are added in the order e, d, c, b, a, then a second one on d. Reading them back in
    // that order would fail the checks below.
    auto* ce = e->AddComponent<SphereCollider>();
    auto* cd2 = d->AddComponent<BoxCollider>();
    auto* cc = c->AddComponent<BoxCollider>();
    cc->size = {1, 2, 1};
    b->AddComponent<SphereCollider>();
    auto* ca = a->AddComponent<SphereCollider>();
    ca->radius = 1;
    auto* cd1 = d->AddComponent<SphereCollider>();  // second collider on d, after its box
    cd1->isTrigger = true;

    std::vector<Collider*> all = Physics::OverlapSphere({0, 0, 0}, 2);
    // Ordered by object, and within d by when each component was added, so its box comes before
    // its sphere.
    EXPECT_EQ(all, (std::vector<Collider*>{ca, cc, cd2, cd1, ce}));

    // Clearing bit 5 drops only the sphere on e.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2, ~(1 << 5)), (std::vector<Collider*>{ca, cc, cd2, cd1}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2, eng::kAllLayers, eng::QueryTriggers::Ignore),
              (std::vector<Collider*>{ca, cc, cd2, ce}));
    // Touching counts for boxes as for spheres: the box of c reaches exactly to 1.5.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.5f), (std::vector<Collider*>{cc, cd2, cd1, ce}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.49f), (std::vector<Collider*>{cd2, cd1, ce}));
    // A negative radius finds nothing, even though e sits right at the query point.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
}

TEST_F(PhysicsTest, QueriesFollowCollidersAddedAndRemovedBetweenThem) {
    // Objects made "early" then "late"; the late one gets its collider first.
    GameObject* early = scene().CreateObject("early");
    GameObject* late = scene().CreateObject("late");
    early->SetPosition({0, 0, 10});
    late->SetPosition({0.5f, 0, 10});
    // At this point only the younger object has a collider, so it must answer although an older
    // object stands beside it.
    late->AddComponent<BoxCollider>();
    auto hit = Physics::Raycast({0.25f, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject(), late);

    // Added later but on the older object: the tie goes to it, as scene order says.
    auto* earlyBox = early->AddComponent<BoxCollider>();
    hit = Physics::Raycast({0.25f, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, earlyBox);

    BoxCollider* nearer = Box("nearer", {0, 0, 5});
    hit = Physics::Raycast({0.25f, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, nearer);

    // Covers both ways of removal, a whole object and a single component. The flush then carries
    // them out, so the next query must not touch either collider again.
    scene().Destroy(nearer->gameObject());
    scene().Destroy(earlyBox);
    scene().FlushDestroyed();
    hit = Physics::Raycast({0.25f, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject(), late);
    // The overlap query must agree with the ray that only one collider is left.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, 1), (std::vector<Collider*>{hit->collider}));
}

TEST_F(PhysicsTest, OverlapSphereIntoAListReplacesItsContents) {
    SphereCollider* a = Sphere("a", {0, 0, 0});
    SphereCollider* b = Sphere("b", {3, 0, 0});
    std::vector<Collider*> found{b, b, b};  // left over from an earlier call
    // The return value is the number found. The query spans x from -1.5 to -0.5 and so reaches a,
    // which spans -1 to 1, but not b, which starts at 2.
    EXPECT_EQ(Physics::OverlapSphere({-1, 0, 0}, 0.5f, found), 1u);
    EXPECT_EQ(found, (std::vector<Collider*>{a}));
    // Spans x from 0.5 to 2.5, overlapping both spheres.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 1, found, eng::kAllLayers), 2u);
    EXPECT_EQ(found, (std::vector<Collider*>{a, b}));
    // A query that can find nothing still empties the list, so a caller never reads stale entries.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, -1, found), 0u);
    EXPECT_TRUE(found.empty());
}

// ---------------------------------------------------------------------------------------------
// 2D

using Physics2DTest = test::EngineTest;

TEST_F(Physics2DTest, BodyPositionIsTheObjectsWorldXY) {
    GameObject* parent = scene().CreateObject("parent");
    parent->SetPosition({10, 0, 0});
    GameObject* o = scene().CreateObject("body", parent);
    o->SetLocalPosition({1, 2, 7});
    auto* body = o->AddComponent<eng::Rigidbody2D>();
    // World position is the parent's plus the local one: 10 + 1 = 11 and 0 + 2 = 2.
    EXPECT_EQ(body->position(), (Vec2{11, 2}));

    // Also given in world space, so the parent's offset of 10 must not be added to it.
    body->SetPosition({-3, 4});
    ExpectVecNear(o->position(), {-3, 4, 7});  // z is left alone
}

TEST_F(Physics2DTest, ForcesAndImpulsesAreRecordedByMode) {
    auto* body = scene().CreateObject("body")->AddComponent<eng::Rigidbody2D>();
    body->mass = 2;
    body->velocity = {1, 0};

    body->AddForce({1, 2});  // continuous by default
    body->AddForce({0.5f, -1}, eng::ForceMode2D::Force);
    // Forces add up until cleared: 1 + 0.5 = 1.5 and 2 - 1 = 1.
    EXPECT_EQ(body->force, (Vec2{1.5f, 1}));
    EXPECT_EQ(body->velocity, (Vec2{1, 0}));  // a force waits for the step

    body->AddForce({4, 2}, eng::ForceMode2D::Impulse);
    EXPECT_EQ(body->impulse, (Vec2{4, 2}));
    // 4 / 2 = 2 and 2 / 2 = 1, added to the earlier velocity of {1, 0}.
    EXPECT_EQ(body->velocity, (Vec2{3, 1}));  // impulse / mass, at once
    EXPECT_EQ(body->force, (Vec2{1.5f, 1}));

    // Forgets the recorded force and impulse but does not undo the velocity the impulse already
    // gave.
    body->ClearForces();
    EXPECT_EQ(body->force, (Vec2{}));
    EXPECT_EQ(body->impulse, (Vec2{}));
    EXPECT_EQ(body->velocity, (Vec2{3, 1}));

    // A kinematic body ignores both modes: nothing is recorded and the velocity stays as it was.
    body->isKinematic = true;
    body->AddForce({9, 9});
    body->AddForce({9, 9}, eng::ForceMode2D::Impulse);
    EXPECT_EQ(body->force, (Vec2{}));
    EXPECT_EQ(body->impulse, (Vec2{}));
    EXPECT_EQ(body->velocity, (Vec2{3, 1}));
}

TEST_F(Physics2DTest, PolygonPointsArePathZero) {
    auto* poly = scene().CreateObject("poly")->AddComponent<eng::PolygonCollider2D>();
    EXPECT_EQ(poly->pathCount(), 0);
    EXPECT_TRUE(poly->points().empty());

    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Creates path 0 when there are no paths yet, so the count goes from 0 to 1.
    poly->SetPoints(square);
    EXPECT_EQ(poly->pathCount(), 1);
    EXPECT_EQ(poly->GetPath(0), square);

    // A path must exist before SetPath can fill it, so the count is raised first; path 0 keeps its
    // points.
    poly->SetPathCount(2);
    const std::vector<Vec2> hole{{0.25f, 0.25f}, {0.75f, 0.25f}, {0.5f, 0.75f}};
    poly->SetPath(1, hole);
    EXPECT_EQ(poly->GetPath(1), hole);
    EXPECT_EQ(poly->points(), square);

    // Set up before the refused call so that its message is caught.
    eng::LogRecorder log;
    poly->SetPath(2, hole);  // no such path: refused, nothing changes
    EXPECT_TRUE(log.Contains("SetPath"));
    EXPECT_EQ(poly->pathCount(), 2);
    // Reading a path out of range, above or below, gives an empty list.
    EXPECT_TRUE(poly->GetPath(2).empty());
    EXPECT_TRUE(poly->GetPath(-1).empty());

    // Shrinking drops paths from the end, so the outline in path 0 survives.
    poly->SetPathCount(1);
    EXPECT_EQ(poly->pathCount(), 1);
    EXPECT_EQ(poly->points(), square);
    // A negative count is treated as zero.
    poly->SetPathCount(-4);
    EXPECT_EQ(poly->pathCount(), 0);
}

}  // namespace
