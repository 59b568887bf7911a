// Solid contacts: the begin event between two solid colliders where a listening body is one of
// them, with the contact normal each side sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "engine/Physics.h"

namespace {

using eng::GameObject;
using eng::Vec3;

using test::ExpectVecNear;

// Keeps every solid contact its object hears.
class CollisionLog : public eng::Component {
    // A listening component is one whose constructor asks for the collision callback by flag, so
    // adding this to an object is all a test does to make it listen.
    ENGINE_COMPONENT(CollisionLog)
  public:
    CollisionLog() { WantCallbacks(eng::kCallbackCollision); }
    struct Heard {
        std::string other;
        Vec3 point, normal, relativeVelocity;
    };
    // Entries stay in order of arrival and are not cleared, so the sizes the tests check are
    // running totals.
    std::vector<Heard> heard;
    void OnCollisionEnter(const eng::Collision& c) override {
        // The other side is kept by name, copied into a string, so an entry stays readable after
        // that object has been destroyed.
        heard.push_back({c.collider->gameObject()->name(), c.point, c.normal, c.relativeVelocity});
    }
};

class CollisionTest : public test::EngineTest {
  protected:
    // Adds a collider but no body. An object stays an unmoving obstacle unless a test also passes
    // it to Body().
    GameObject* Box(const char* name, Vec3 at, Vec3 size, bool trigger = false) {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(at);
        auto* c = o->AddComponent<eng::BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return o;
    }
    GameObject* Sphere(const char* name, Vec3 at, float radius) {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<eng::SphereCollider>()->radius = radius;
        return o;
    }
    // Gravity is off so that the given velocity is the one at contact; otherwise a falling ball's
    // relative velocity would drift from the table, and a resting ball would leave its place.
    eng::Rigidbody* Body(GameObject* o, Vec3 velocity) {
        auto* b = o->AddComponent<eng::Rigidbody>();
        b->useGravity = false;
        b->velocity = velocity;
        return b;
    }
    // Steps the physics alone, not whole engine frames. Twenty steps are 0.4 s, so a mover at
    // speed 10 travels 4 units, from -3 to 1.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine().physics().Step(0.02f);
    }
};

TEST_F(CollisionTest, ABodyMeetingAWallHearsItOnceWithTheNormalOutOfTheWall) {
    struct Case {
        const char* name;
        bool sphere;
        // The normal is the one the mover hears and points from the wall towards it: a sphere
        // arriving from the left is on the negative x side, hence (-1, 0, 0).
        Vec3 start, velocity, normal;
    };
    const Case cases[] = {
        {"sphere from the left", true, {-3, 0, 0}, {10, 0, 0}, {-1, 0, 0}},
        {"sphere from above", true, {0, 3, 0}, {0, -10, 0}, {0, 1, 0}},
        {"box from the right", false, {3, 0, 0}, {-10, 0, 0}, {1, 0, 0}},
        {"box from behind", false, {0, 0, -3}, {0, 0, 10}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty scene. Destroying is deferred, so the flush has to come before
        // the new wall is made, or the old objects could still take part in the contacts.
        for (GameObject* o : scene().Roots()) scene().Destroy(o);
        scene().FlushDestroyed();
        GameObject* wall = Box("Wall", {0, 0, 0}, {2, 2, 2});
        auto* wallLog = wall->AddComponent<CollisionLog>();
        GameObject* mover = c.sphere ? Sphere("Mover", c.start, 0.5f) : Box("Mover", c.start, {1, 1, 1});
        Body(mover, c.velocity);
        auto* log = mover->AddComponent<CollisionLog>();
        Steps(20);  // 2 units covered in 0.2 s: it meets the wall on the way, and stays inside
        // The shapes overlap for many of the twenty steps, yet one entry is expected, because the
        // event marks the beginning of a contact. The assertion stops the test before entry 0 is
        // read from an empty list.
        ASSERT_EQ(log->heard.size(), 1u);
        EXPECT_EQ(log->heard[0].other, "Wall");
        ExpectVecNear(log->heard[0].normal, c.normal);
        // The wall has no body and counts as still, so the relative velocity is the mover's own:
        // (10, 0, 0) minus zero. The wall subtracts the other way and gets (-10, 0, 0).
        ExpectVecNear(log->heard[0].relativeVelocity, c.velocity);
        // The wall hears the same contact the other way round.
        ASSERT_EQ(wallLog->heard.size(), 1u);
        ExpectVecNear(wallLog->heard[0].normal, -c.normal);
        ExpectVecNear(wallLog->heard[0].relativeVelocity, -c.velocity);
        // The normal and velocity flip between the two sides, but the contact point is shared.
        ExpectVecNear(wallLog->heard[0].point, log->heard[0].point);
    }
}

TEST_F(CollisionTest, SpheresTouchAlongTheLineBetweenTheirCentres) {
    GameObject* a = Sphere("A", {0, 0, 0}, 1);
    Body(a, {});
    auto* log = a->AddComponent<CollisionLog>();
    // The distance is the root of 1.44 + 2.56, which is 2, equal to the two radii together, so
    // shapes that just meet count as touching. The normal runs from B to A, (-1.2, -1.6) / 2, and
    // the point lies one radius from A towards B.
    Sphere("B", {1.2f, 1.6f, 0}, 1);  // 2 apart: touching
    Steps(1);
    ASSERT_EQ(log->heard.size(), 1u);
    ExpectVecNear(log->heard[0].normal, {-0.6f, -0.8f, 0});
    ExpectVecNear(log->heard[0].point, {0.6f, 0.8f, 0});
    // Concentric: a defined normal, not NaN.
    GameObject* c = Sphere("C", {10, 0, 0}, 1);
    Body(c, {});
    auto* logC = c->AddComponent<CollisionLog>();
    // With equal centres the distance is 0 and gives no direction to normalise; straight up is the
    // agreed answer. This pair is 10 units away so that it does not touch A and B, which are still
    // in the scene.
    Sphere("D", {10, 0, 0}, 1);
    Steps(1);
    ASSERT_EQ(logC->heard.size(), 1u);
    ExpectVecNear(logC->heard[0].normal, {0, 1, 0});
}

TEST_F(CollisionTest, ATouchIsReportedAgainOnlyAfterTheShapesHaveParted) {
    GameObject* wall = Box("Wall", {0, 0, 0}, {2, 2, 2});
    GameObject* ball = Sphere("Ball", {0, 1.4f, 0}, 0.5f);
    auto* body = Body(ball, {});
    auto* log = ball->AddComponent<CollisionLog>();
    // At height 1.4 the ball reaches down to 0.9 and overlaps the wall in all five steps. At
    // height 3 its lowest point is 2.5, well clear.
    Steps(5);
    EXPECT_EQ(log->heard.size(), 1u);
    ball->SetPosition({0, 3, 0});
    Steps(2);
    EXPECT_EQ(log->heard.size(), 1u);
    ball->SetPosition({0, 1.4f, 0});
    Steps(1);
    EXPECT_EQ(log->heard.size(), 2u);
    // Switching the wall's collider off parts them too.
    wall->GetComponent<eng::BoxCollider>()->SetEnabled(false);
    // A step has to run while the collider is off, so that physics sees the pair apart before it
    // is switched on again.
    Steps(1);
    wall->GetComponent<eng::BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(log->heard.size(), 3u);
    (void)body;
}

TEST_F(CollisionTest, OnlySolidPairsWithAListeningBodyAreReported) {
    struct Case {
        const char* name;
        bool moverHasBody, moverListens, wallIsTrigger;
        // Despite its name this count is checked on both sides: the mover's log, where there is
        // one, must hold as many entries as the wall's.
        size_t heardByWall;
    };
    // The wall listens in every case but never has a body, so its own listening is not enough to
    // get a report. Once the mover has a body and listens, the wall hears the contact as well.
    const Case cases[] = {
        {"listening body", true, true, false, 1},
        {"body that does not listen, wall listens", true, false, false, 0},
        {"listener without a body", false, true, false, 0},
        {"trigger wall", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (GameObject* o : scene().Roots()) scene().Destroy(o);
        scene().FlushDestroyed();
        GameObject* wall = Box("Wall", {0, 0, 0}, {2, 2, 2}, c.wallIsTrigger);
        auto* wallLog = wall->AddComponent<CollisionLog>();
        // The sphere starts inside the wall, so contact needs no movement and the cases without a
        // body can be tested the same way.
        GameObject* mover = Sphere("Mover", {0.5f, 0, 0}, 0.5f);
        if (c.moverHasBody) Body(mover, {});
        CollisionLog* log = c.moverListens ? mover->AddComponent<CollisionLog>() : nullptr;
        Steps(2);
        EXPECT_EQ(wallLog->heard.size(), c.heardByWall);
        if (log) {
            EXPECT_EQ(log->heard.size(), c.heardByWall);
        }
    }
}
}  // namespace
