// The fixed physics step: trigger contacts (enter, stay, exit) and the bodies it moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "engine/Physics.h"

namespace {

using eng::BoxCollider;
using eng::Collider;
using eng::GameObject;
using eng::Rigidbody;
using eng::Rigidbody2D;
using eng::SphereCollider;
using eng::Vec2;
using eng::Vec3;
using Log = std::vector<std::string>;

constexpr float kDt = static_cast<float>(eng::Time::kFixedDeltaTime);

using test::ExpectVecNear;

// Writes every contact it hears as "<own object> enter|stay|exit <other object, or - for none>"
// into a log the test keeps, then runs `then` if set.
class ContactLog : public eng::Component {
    ENGINE_COMPONENT(ContactLog)
  public:
    explicit ContactLog(Log* log = nullptr) : log_(log) { WantCallbacks(eng::kCallbackTrigger); }
    void OnTriggerEnter(Collider* other) override { Write("enter", other); }
    void OnTriggerStay(Collider* other) override { Write("stay", other); }
    void OnTriggerExit(Collider* other) override { Write("exit", other); }

    std::function<void(const std::string& what, Collider* other)> then;

  private:
    void Write(const std::string& what, Collider* other) {
        log_->push_back(name() + " " + what + " " + (other ? other->gameObject()->name() : "-"));
        if (then) then(what, other);
    }
    Log* log_;
};

// Has the trigger callbacks but never asks for them.
class DeafListener : public eng::Component {
    ENGINE_COMPONENT(DeafListener)
  public:
    explicit DeafListener(int* heard = nullptr) : heard_(heard) {}
    void OnTriggerEnter(Collider*) override { ++*heard_; }
    void OnTriggerStay(Collider*) override { ++*heard_; }
    void OnTriggerExit(Collider*) override { ++*heard_; }

  private:
    int* heard_;
};

class PhysicsStepTest : public test::EngineTest {
  protected:
    // A solid 2 x 2 x 2 box, like a battery base's touch target.
    BoxCollider* Base(const std::string& name, Vec3 position, bool trigger = false) {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(position);
        o->AddComponent<ContactLog>(&log_);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = {2, 2, 2};
        box->isTrigger = trigger;
        return box;
    }
    // A trigger sphere of radius 0.5 tagged "Mouse", like the finger pointer.
    SphereCollider* Pointer(const std::string& name, Vec3 position) {
        GameObject* o = scene().CreateObject(name);
        o->SetTag("Mouse");
        o->SetPosition(position);
        o->AddComponent<ContactLog>(&log_);
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = 0.5f;
        sphere->isTrigger = true;
        return sphere;
    }
    // One frame holding exactly one fixed step; what was heard in it.
    Log Step() {
        log_.clear();
        Frames(1, eng::Time::kFixedDeltaTime);
        return log_;
    }
    // A frame with no fixed step: destroyed objects are removed, nothing is reported.
    void FrameWithoutStep() { Frames(1, 0); }
    // A new engine for the next case of a table.
    void FreshEngine() {
        engine_.reset();
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
    }

    Log log_;
};

TEST_F(PhysicsStepTest, PointerPassingThroughABaseEntersStaysAndExits) {
    Base("base", {0, 0, 0});  // x from -1 to 1
    SphereCollider* pointer = Pointer("pointer", {-3, 0, 0});
    struct Row {
        float x;
        Log heard;
    };
    const std::vector<Row> rows = {
        {-3, {}},
        {-1.5f, {"base enter pointer", "pointer enter base"}},  // touching the face counts
        {-1, {"base stay pointer", "pointer stay base"}},
        {0, {"base stay pointer", "pointer stay base"}},
        {1.5f, {"base stay pointer", "pointer stay base"}},
        {1.51f, {"base exit pointer", "pointer exit base"}},
        {3, {}},
        {0, {"base enter pointer", "pointer enter base"}},  // and back in
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("pointer at x = " + std::to_string(r.x));
        pointer->gameObject()->SetPosition({r.x, 0, 0});
        EXPECT_EQ(Step(), r.heard);
    }
}

TEST_F(PhysicsStepTest, ContactEndsWhenThePointerGoes) {
    // The pointer sits on the base and has been reported; then something takes it away.
    struct Case {
        const char* name;
        std::function<void(eng::Scene&, SphereCollider*)> change;
        bool removeBeforeStep;  // a frame without a step runs first, so destroyed things are gone
        Log heard;
    };
    const std::vector<Case> cases = {
        {"collider disabled",
         [](eng::Scene&, SphereCollider* p) { p->SetEnabled(false); },
         false,
         {"base exit pointer", "pointer exit base"}},
        {"stops being a trigger, leaving two solids",
         [](eng::Scene&, SphereCollider* p) { p->isTrigger = false; },
         false,
         {"base exit pointer", "pointer exit base"}},
        {"object switched off",
         [](eng::Scene&, SphereCollider* p) { p->gameObject()->SetActive(false); },
         false,
         {"base exit pointer"}},
        {"parent switched off",
         [](eng::Scene& s, SphereCollider* p) {
             GameObject* parent = s.CreateObject("parent");
             p->gameObject()->SetParent(parent);
             parent->SetActive(false);
         },
         false,
         {"base exit pointer"}},
        {"object destroyed in the same frame",
         [](eng::Scene& s, SphereCollider* p) { s.Destroy(p->gameObject()); },
         false,
         {"base exit pointer"}},
        {"object destroyed and removed",
         [](eng::Scene& s, SphereCollider* p) { s.Destroy(p->gameObject()); },
         true,
         {"base exit -"}},
        {"collider destroyed and removed",
         [](eng::Scene& s, SphereCollider* p) { s.Destroy(p); },
         true,
         {"base exit -", "pointer exit base"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshEngine();
        Base("base", {0, 0, 0});
        SphereCollider* pointer = Pointer("pointer", {0.5f, 0, 0});
        ASSERT_EQ(Step(), (Log{"base enter pointer", "pointer enter base"}));

        c.change(scene(), pointer);
        if (c.removeBeforeStep) FrameWithoutStep();
        EXPECT_EQ(Step(), c.heard);
        EXPECT_EQ(engine().physics().ContactCount(), 0u);
        EXPECT_EQ(Step(), Log{});  // reported once only
    }
}

TEST_F(PhysicsStepTest, WhichCollidersMakeContacts) {
    struct Case {
        const char* name;
        bool firstTrigger, secondTrigger, sameObject;
        size_t contacts;
    };
    const std::vector<Case> cases = {
        {"two solids", false, false, false, 0},
        {"trigger and solid", true, false, false, 1},
        {"solid and trigger", false, true, false, 1},
        {"two triggers", true, true, false, 1},
        {"two triggers on one object", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshEngine();
        BoxCollider* first = Base("first", {0, 0, 0}, c.firstTrigger);
        GameObject* o = c.sameObject ? first->gameObject() : scene().CreateObject("second");
        if (!c.sameObject) o->AddComponent<ContactLog>(&log_);
        auto* second = o->AddComponent<SphereCollider>();
        second->isTrigger = c.secondTrigger;

        Log heard = Step();
        EXPECT_EQ(engine().physics().ContactCount(), c.contacts);
        EXPECT_EQ(heard.size(), 2 * c.contacts);
    }
}

TEST_F(PhysicsStepTest, ContactsAgreeWithTheShapeTests) {
    // Each case: two colliders, the first at the origin, the second placed and sized as given;
    // both the direct test and the step must give the answer, touching included.
    enum Kind { kBox, kSphere };
    struct Case {
        const char* name;
        Kind firstKind;
        Vec3 firstSize;  // x is the radius of a sphere
        Kind secondKind;
        Vec3 secondPosition, secondSize, secondScale;
        bool overlap;
    };
    const Vec3 one{1, 1, 1};
    // clang-format off
    const std::vector<Case> cases = {
        {"boxes overlapping", kBox, {2, 2, 2}, kBox, {1.5f, 0.5f, 0}, {2, 2, 2}, one, true},
        {"boxes sharing a face", kBox, {2, 2, 2}, kBox, {2, 0, 0}, {2, 2, 2}, one, true},
        {"boxes sharing a corner", kBox, {2, 2, 2}, kBox, {2, 2, 2}, {2, 2, 2}, one, true},
        {"boxes apart on y only", kBox, {2, 2, 2}, kBox, {0, 2.01f, 0}, {2, 2, 2}, one, false},
        {"box scaled to reach", kBox, {2, 2, 2}, kBox, {0, 0, 4}, {2, 2, 2}, {1, 1, 3}, true},
        {"boxes far apart on x", kBox, {2, 2, 2}, kBox, {100, 0, 0}, {2, 2, 2}, one, false},
        {"sphere touching a box face", kBox, {2, 2, 2}, kSphere, {0, 1.5f, 0}, {0.5f, 0, 0}, one, true},
        {"sphere beside a box face", kBox, {2, 2, 2}, kSphere, {0, 1.51f, 0}, {0.5f, 0, 0}, one, false},
        // Within the box's bounds on every axis, but the corner is 0.57 away.
        {"sphere off a box corner", kBox, {2, 2, 2}, kSphere, {1.33f, 1.33f, 1.33f}, {0.5f, 0, 0}, one,
         false},
        {"sphere on a box corner", kBox, {2, 2, 2}, kSphere, {1.25f, 1.25f, 1.25f}, {0.5f, 0, 0}, one, true},
        {"box around a sphere", kSphere, {0.5f, 0, 0}, kBox, {0.1f, 0, 0}, {8, 8, 8}, one, true},
        {"spheres touching", kSphere, {1, 0, 0}, kSphere, {0, 0, 3}, {2, 0, 0}, one, true},
        {"spheres apart", kSphere, {1, 0, 0}, kSphere, {0, 3.01f, 0}, {2, 0, 0}, one, false},
        {"sphere scaled to touch", kSphere, {1, 0, 0}, kSphere, {5, 0, 0}, {1, 0, 0}, {1, 4, 1}, true},
        {"small spheres touching", kSphere, {0.25f, 0, 0}, kSphere, {0.35f, 0, 0},
         {0.1f, 0, 0}, one, true},
    };
    // clang-format on
    auto make = [this](const char* name, Kind kind, Vec3 position, Vec3 size, Vec3 scale) -> Collider* {
        GameObject* o = scene().CreateObject(name);
        o->SetPosition(position);
        o->SetLocalScale(scale);
        if (kind == kSphere) {
            auto* s = o->AddComponent<SphereCollider>();
            s->radius = size.x;
            s->isTrigger = true;
            return s;
        }
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = true;
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshEngine();
        Collider* a = make("a", c.firstKind, {}, c.firstSize, one);
        Collider* b = make("b", c.secondKind, c.secondPosition, c.secondSize, c.secondScale);
        EXPECT_EQ(a->Overlaps(*b), c.overlap);
        EXPECT_EQ(b->Overlaps(*a), c.overlap);
        Step();
        EXPECT_EQ(engine().physics().ContactCount(), c.overlap ? 1u : 0u);

        // The same far from the origin, where rounding is coarser.
        for (Collider* col : {a, b})
            col->gameObject()->SetPosition(col->gameObject()->position() + Vec3{1000, 0, 0});
        Step();
        EXPECT_EQ(engine().physics().ContactCount(), c.overlap ? 1u : 0u);
    }
}

TEST_F(PhysicsStepTest, ReportsComeInSceneOrderWithExitsFirst) {
    // Objects made a, b, c (x = 4, 0, 2), their colliders added c, a, b; the pointer last. The
    // reports follow the objects, not the colliders' age nor their place along x.
    GameObject* a = scene().CreateObject("a");
    GameObject* b = scene().CreateObject("b");
    GameObject* c = scene().CreateObject("c");
    const std::vector<std::pair<GameObject*, float>> places = {{c, 2}, {a, 4}, {b, 0}};
    for (auto [o, x] : places) {
        o->SetPosition({x, 0, 0});
        o->AddComponent<ContactLog>(&log_);
        o->AddComponent<BoxCollider>()->size = {1, 1, 1};
    }
    SphereCollider* pointer = Pointer("p", {20, 0, 0});
    pointer->radius = 3;

    pointer->gameObject()->SetPosition({2, 0, 0});  // reaches all three
    EXPECT_EQ(Step(), (Log{"a enter p", "p enter a", "b enter p", "p enter b", "c enter p", "p enter c"}));
    pointer->gameObject()->SetPosition({6.5f, 0, 0});  // leaves b and c, stays on a
    EXPECT_EQ(Step(), (Log{"b exit p", "p exit b", "c exit p", "p exit c", "a stay p", "p stay a"}));

    // Moving from one base straight onto another: the old one hears the exit before the new one
    // hears the enter, so a handler that forgets the old base cannot forget the new one.
    pointer->radius = 0.5f;
    pointer->gameObject()->SetPosition({0, 0, 0});
    EXPECT_EQ(Step(), (Log{"a exit p", "p exit a", "b enter p", "p enter b"}));
}

TEST_F(PhysicsStepTest, AColliderThatTookAnothersPlaceIsANewContact) {
    // The first pointer is switched off as the second arrives: in this step's list the second
    // stands where the first stood in the last one, and must still count as a new contact.
    Base("base", {0, 0, 0});
    SphereCollider* first = Pointer("first", {0, 0, 0});
    SphereCollider* second = Pointer("second", {9, 0, 0});
    EXPECT_EQ(Step(), (Log{"base enter first", "first enter base"}));
    first->SetEnabled(false);
    second->gameObject()->SetPosition({0, 0, 0});
    EXPECT_EQ(Step(), (Log{"base exit first", "first exit base", "base enter second", "second enter base"}));
}

TEST_F(PhysicsStepTest, OnlyComponentsThatAskedHearContacts) {
    BoxCollider* base = Base("base", {0, 0, 0});
    GameObject* o = base->gameObject();
    int deafHeard = 0;
    o->AddComponent<DeafListener>(&deafHeard);
    auto* disabled = o->AddComponent<ContactLog>(&log_);
    disabled->SetEnabled(false);
    // A listener on a child of the base's object is not on a collider's object.
    scene().CreateObject("child", o)->AddComponent<ContactLog>(&log_);
    SphereCollider* pointer = Pointer("pointer", {0, 0, 0});

    EXPECT_EQ(Step(), (Log{"base enter pointer", "pointer enter base"}));
    EXPECT_EQ(Step(), (Log{"base stay pointer", "pointer stay base"}));
    pointer->gameObject()->SetPosition({5, 0, 0});
    EXPECT_EQ(Step(), (Log{"base exit pointer", "pointer exit base"}));
    EXPECT_EQ(deafHeard, 0);
}

TEST_F(PhysicsStepTest, CallbacksMayChangeTheWorldWhileReportsRun) {
    // The base's listener acts on its first enter; the second listener on the base comes after it.
    // The step goes on safely and every change counts from the next step.
    struct Case {
        const char* name;
        std::function<void(eng::Scene&, BoxCollider* base, Collider* other)> onEnter;
        Log first, second;
    };
    const std::vector<Case> cases = {
        {"destroys its own object",
         [](eng::Scene& s, BoxCollider* base, Collider*) { s.Destroy(base->gameObject()); },
         {"base enter pointer", "pointer enter base"},
         {"pointer exit -"}},
        {"destroys the other object",
         [](eng::Scene& s, BoxCollider*, Collider* other) { s.Destroy(other->gameObject()); },
         {"base enter pointer", "base enter pointer"},
         {"base exit -", "base exit -"}},
        {"disables its collider",
         [](eng::Scene&, BoxCollider* base, Collider*) { base->SetEnabled(false); },
         {"base enter pointer", "base enter pointer", "pointer enter base"},
         {"base exit pointer", "base exit pointer", "pointer exit base"}},
        {"switches its object off",
         [](eng::Scene&, BoxCollider* base, Collider*) { base->gameObject()->SetActive(false); },
         {"base enter pointer", "pointer enter base"},
         {"pointer exit base"}},
        {"adds a trigger on the other's object, touching itself",
         [](eng::Scene&, BoxCollider*, Collider* other) {
             other->gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
         },
         {"base enter pointer", "base enter pointer", "pointer enter base"},
         {"base stay pointer", "base stay pointer", "pointer stay base", "base enter pointer",
          "base enter pointer", "pointer enter base"}},
        {"adds listeners to its own object",
         [this](eng::Scene&, BoxCollider* base, Collider*) {
             for (int i = 0; i < 50; ++i) base->gameObject()->AddComponent<ContactLog>(&log_);
         },
         {"base enter pointer", "base enter pointer", "pointer enter base"},
         [] {
             Log everyoneStays(52, "base stay pointer");  // the 50 new listeners hear from now on
             everyoneStays.push_back("pointer stay base");
             return everyoneStays;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshEngine();
        BoxCollider* base = Base("base", {0, 0, 0});
        base->gameObject()->AddComponent<ContactLog>(&log_);
        Pointer("pointer", {0, 0, 0});
        bool acted = false;
        auto* first = base->GetComponent<ContactLog>();
        first->then = [&](const std::string& what, Collider* other) {
            if (what != "enter" || acted) return;
            acted = true;
            c.onEnter(scene(), base, other);
        };
        EXPECT_EQ(Step(), c.first);
        EXPECT_EQ(Step(), c.second);
    }
}

TEST_F(PhysicsStepTest, TheOthersTagIsSeenFromTheCallback) {
    BoxCollider* base = Base("base", {0, 0, 0});
    SphereCollider* pointer = Pointer("pointer", {5, 0, 0});
    Pointer("other finger", {-5, 0, 0})->gameObject()->SetTag("Untagged");
    std::vector<std::string> tags;
    base->GetComponent<ContactLog>()->then = [&](const std::string& what, Collider* other) {
        tags.push_back(what + " " + (other ? other->gameObject()->tag() : "-"));
    };
    pointer->gameObject()->SetPosition({0, 0, 0});
    Step();
    pointer->gameObject()->SetPosition({5, 0, 0});
    scene().Find("other finger")->SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(tags, (std::vector<std::string>{"enter Mouse", "exit Mouse", "enter Untagged"}));
}

TEST_F(PhysicsStepTest, FixedUpdateRunsBeforeTheStepAndItsReportsInTheSameFrame) {
    // A body runs into a base at 50 units a second, one unit per step: the fixed update of the
    // first step sees it where it started, and the enter comes in that same frame, after the step
    // moved it into touch; the engine's hook runs last.
    class Watcher : public eng::Component {
        ENGINE_COMPONENT(Watcher)
      public:
        explicit Watcher(Log* log = nullptr) : log_(log) {
            WantCallbacks(eng::kCallbackFixedUpdate | eng::kCallbackTrigger);
        }
        void FixedUpdate() override { Write("fixed"); }
        void OnTriggerEnter(Collider*) override { Write("enter"); }

      private:
        void Write(const char* what) {
            log_->push_back(std::string(what) + " frame " +
                            std::to_string(eng::Engine::Current().time().frameCount) + " x " +
                            std::to_string(gameObject()->position().x));
        }
        Log* log_;
    };
    Base("base", {0, 0, 0});
    GameObject* mover = scene().CreateObject("mover");
    mover->SetPosition({-2.4f, 0, 0});
    mover->AddComponent<Watcher>(&log_);
    mover->AddComponent<SphereCollider>()->isTrigger = true;
    auto* body = mover->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->velocity = {50, 0, 0};
    engine().onFixedStep = [&] { log_.push_back("hook"); };

    EXPECT_EQ(Step(),
              (Log{"fixed frame 1 x -2.400000", "base enter mover", "enter frame 1 x -1.400000", "hook"}));
    EXPECT_EQ(Step(), (Log{"fixed frame 2 x -1.400000", "base stay mover", "hook"}));
}

TEST_F(PhysicsStepTest, OnlyFixedStepsReport) {
    // At 60 frames a second there are 50 steps a second; at time scale 0 there are none.
    Base("base", {0, 0, 0});
    Pointer("pointer", {0, 0, 0});
    RunSeconds(1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "base stay pointer"), 49);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "base enter pointer"), 1);
    engine().time().timeScale = 0;
    log_.clear();
    RunSeconds(1);
    EXPECT_TRUE(log_.empty());
}

TEST_F(PhysicsStepTest, InstantiatedTriggersTakePartAndTemplatesDoNot) {
    GameObject* t = scene().CreateTemplate("Battery Base Obj");
    t->AddComponent<ContactLog>(&log_);
    t->AddComponent<BoxCollider>()->isTrigger = true;
    Pointer("pointer", {0, 0, 0});
    EXPECT_EQ(Step(), Log{});

    GameObject* copy = scene().Instantiate("Battery Base Obj");
    copy->SetName("copy");
    EXPECT_EQ(Step(), (Log{"pointer enter copy", "copy enter pointer"}));
}

// ---------------------------------------------------------------------------------------------
// Bodies

class PhysicsBodyTest : public test::EngineTest {
  protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine().physics().Step(kDt);
    }
};

TEST_F(PhysicsBodyTest, RigidbodyIntegration) {
    struct Case {
        const char* name;
        std::function<void(Rigidbody*)> setUp;
        int steps;
        Vec3 position, velocity;
    };
    const float g = -9.81f;
    const std::vector<Case> cases = {
        // Velocity first, then position: after one step the body has fallen g dt dt.
        {"gravity, one step", [](Rigidbody*) {}, 1, {0, g * kDt * kDt, 0}, {0, g * kDt, 0}},
        {"gravity, whatever the mass",
         [](Rigidbody* b) { b->mass = 5; },
         1,
         {0, g * kDt * kDt, 0},
         {0, g * kDt, 0}},
        {"gravity, ten steps", [](Rigidbody*) {}, 10, {0, g * kDt * kDt * 55, 0}, {0, g * kDt * 10, 0}},
        {"no gravity keeps its velocity",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->velocity = {1, 2, 3};
         },
         10,
         {0.2f, 0.4f, 0.6f},
         {1, 2, 3}},
        // Drag 5 at 0.02 s divides the velocity by 1.1 a step: after 10 steps 10 / 1.1^10, and the
        // distance is the sum of 0.2 / 1.1^k for k = 1..10.
        {"drag",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->velocity = {10, 0, 0};
             b->drag = 5;
         },
         10,
         {1.2289134f, 0, 0},
         {3.8554329f, 0, 0}},
        {"negative drag acts as none",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->velocity = {10, 0, 0};
             b->drag = -5;
         },
         1,
         {0.2f, 0, 0},
         {10, 0, 0}},
        {"kinematic stays put",
         [](Rigidbody* b) {
             b->isKinematic = true;
             b->velocity = {1, 1, 1};
         },
         10,
         {0, 0, 0},
         {1, 1, 1}},
        {"disabled stays put",
         [](Rigidbody* b) {
             b->SetEnabled(false);
             b->velocity = {1, 1, 1};
         },
         10,
         {0, 0, 0},
         {1, 1, 1}},
        {"switched off stays put",
         [](Rigidbody* b) { b->gameObject()->SetActive(false); },
         10,
         {0, 0, 0},
         {}},
        {"force over the mass, one step",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->mass = 4;
             b->AddForce({8, 0, 0});
         },
         2,
         {2 * kDt * kDt * 2, 0, 0},
         {2 * kDt, 0, 0}},  // the force is spent in the first step
        {"impulse over the mass, at once",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->mass = 4;
             b->AddForce({8, 0, 0}, eng::ForceMode::Impulse);
         },
         1,
         {2 * kDt, 0, 0},
         {2, 0, 0}},
        {"a massless body ignores forces",
         [](Rigidbody* b) {
             b->useGravity = false;
             b->mass = 0;
             b->AddForce({8, 0, 0});
             b->AddForce({8, 0, 0}, eng::ForceMode::Impulse);
         },
         1,
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = scene().CreateObject(c.name);
        auto* body = o->AddComponent<Rigidbody>();
        c.setUp(body);
        Steps(c.steps);
        ExpectVecNear(o->position(), c.position, 1e-5f);
        ExpectVecNear(body->velocity, c.velocity, 1e-5f);
        EXPECT_EQ(body->pendingForce(), Vec3{});
        scene().Destroy(o);
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsBodyTest, AngularVelocityTurnsTheObjectInDegreesPerSecond) {
    GameObject* o = scene().CreateObject("spinner");
    auto* body = o->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->angularDrag = 0;
    body->angularVelocity = {0, 90, 0};
    Steps(50);  // one second
    ExpectVecNear(o->rotation().Rotate({0, 0, 1}), {1, 0, 0}, 1e-3f);
    ExpectVecNear(o->position(), {});

    // Angular drag slows the turn as drag slows the motion; the body keeps its place under a
    // moved parent and turns in world space.
    GameObject* parent = scene().CreateObject("parent");
    parent->SetPosition({5, 0, 0});
    parent->SetEulerAngles({0, 0, 90});
    GameObject* child = scene().CreateObject("child", parent);
    auto* childBody = child->AddComponent<Rigidbody>();
    childBody->useGravity = false;
    childBody->angularDrag = 5;
    childBody->angularVelocity = {0, 110, 0};
    Steps(1);
    EXPECT_NEAR(childBody->angularVelocity.y, 100, 1e-3f);
    ExpectVecNear(child->position(), {5, 0, 0});
    eng::Quat expected = eng::Quat::AngleAxis(2, {0, 1, 0}) * eng::Quat::Euler({0, 0, 90});
    ExpectVecNear(child->rotation().Rotate({1, 0, 0}), expected.Rotate({1, 0, 0}), 1e-4f);
}

TEST_F(PhysicsBodyTest, Rigidbody2DIntegratesItsForcesAndClearsThem) {
    struct Case {
        const char* name;
        float mass;
        bool kinematic;
        Vec2 velocity, force;
        Vec2 expectedVelocity, expectedPosition;
    };
    const std::vector<Case> cases = {
        {"velocity alone", 1, false, {3, -1}, {}, {3, -1}, {3 * kDt, -kDt}},
        {"force over the mass", 2, false, {}, {4, 0}, {2 * kDt, 0}, {2 * kDt * kDt, 0}},
        {"massless: the force is dropped", 0, false, {1, 0}, {4, 0}, {1, 0}, {kDt, 0}},
        {"kinematic: moved by code only", 1, true, {3, 3}, {}, {3, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = scene().CreateObject(c.name);
        o->SetPosition({0, 0, 7});
        auto* body = o->AddComponent<Rigidbody2D>();
        body->mass = c.mass;
        body->velocity = c.velocity;
        body->AddForce(c.force);
        body->AddForce({1, 1}, eng::ForceMode2D::Impulse);  // recorded, already in the velocity
        body->velocity = c.velocity;
        body->isKinematic = c.kinematic;
        Steps(1);
        EXPECT_NEAR(body->velocity.x, c.expectedVelocity.x, 1e-5f);
        EXPECT_NEAR(body->velocity.y, c.expectedVelocity.y, 1e-5f);
        ExpectVecNear(o->position(), {c.expectedPosition.x, c.expectedPosition.y, 7}, 1e-5f);
        EXPECT_EQ(body->force, Vec2{});
        EXPECT_EQ(body->impulse, Vec2{});
        scene().Destroy(o);
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsBodyTest, TheEngineStepsBodiesWithoutSetUp) {
    GameObject* o = scene().CreateObject("faller");
    o->AddComponent<Rigidbody>();
    RunSeconds(1);  // 50 steps
    EXPECT_NEAR(o->position().y, -9.81f * kDt * kDt * (50 * 51 / 2), 1e-3f);
}

}  // namespace
