/*
 * Checks how scene objects live, nest, copy and move. Destroying only marks an object; a test then
 * runs a frame or calls FlushDestroyed, after which handles to it read empty. Counter is the
 * component shared by several tests: it reports its destruction through a pointer into the test
 * and carries a handle that copying a template has to remap. The closing math test uses no scene
 * and covers Euler angles alone.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Object.h"

namespace {

class Counter : public eng::Component {
    ENGINE_COMPONENT(Counter)
  public:
    int value = 0;
    eng::Handle<eng::GameObject> buddy;  // points into the same hierarchy in templates
    // Points at a local of the test, so the count can still be read once the component is gone;
    // null where a test does not count.
    int* destroyed = nullptr;
    void OnDestroy() override {
        if (destroyed) ++*destroyed;
    }
    // Expected to redirect buddy when its target was cloned too, and to leave it alone when the
    // target lies outside the copied hierarchy.
    void RemapReferences(const eng::CloneMap& map) override { map.Fix(buddy); }
};

using ObjectTest = test::EngineTest;

TEST_F(ObjectTest, HandleReadsEmptyOnlyAfterEndOfFrameDestruction) {
    eng::GameObject* o = scene().CreateObject("thing");
    auto* c = o->AddComponent<Counter>();
    eng::Handle<eng::GameObject> ho = o;
    eng::Handle<Counter> hc = c;
    int destroyed = 0;
    c->destroyed = &destroyed;

    // The raw pointers o and c stay usable after this call, but only until the frame ends.
    scene().Destroy(o);
    // Marked: still reachable this frame, but no longer found or active.
    EXPECT_EQ(ho.Get(), o);
    EXPECT_TRUE(o->IsDestroyed());
    EXPECT_FALSE(c->IsActiveAndEnabled());
    EXPECT_EQ(scene().Find("thing"), nullptr);
    EXPECT_EQ(scene().FindObjectOfType<Counter>(), nullptr);

    // From here on only the handles and the local counter may be read, as o and c no longer point
    // at live objects.
    Frames(1);
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hc);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, ReusedSlotDoesNotReviveOldHandle) {
    eng::Handle<eng::GameObject> old = scene().CreateObject("a");
    scene().Destroy(old.Get());
    scene().FlushDestroyed();
    // The test holds whether or not the slot is taken again; eight tries just make reuse likely.
    for (int i = 0; i < 8; ++i) scene().CreateObject("b");  // likely reuses the slot
    EXPECT_FALSE(old);
    // IsSet tells that a target was once assigned, not that it still exists, so it differs from
    // the handle's own truth value here.
    EXPECT_TRUE(old.IsSet());
}

TEST_F(ObjectTest, DestroyTakesChildrenAndOnDestroyMayDestroyMore) {
    eng::GameObject* parent = scene().CreateObject("p");
    eng::GameObject* child = scene().CreateObject("c", parent);
    eng::GameObject* other = scene().CreateObject("other");
    eng::Handle<eng::GameObject> hc = child, hother = other;

    struct Chain : eng::Component {
        ENGINE_COMPONENT(Chain)
      public:
        eng::Handle<eng::GameObject> next;
        void OnDestroy() override {
            // Going through the handle skips a target that is unset or already gone.
            if (auto* n = next.Get()) n->scene().Destroy(n);
        }
    };
    // The chain runs parent, child, other: the parent takes its child along, and the child's
    // OnDestroy destroys other, whose own next stays empty and ends it.
    child->AddComponent<Chain>()->next = other;
    other->AddComponent<Chain>();
    EXPECT_EQ(scene().ObjectCount(), 3u);
    EXPECT_EQ(scene().ComponentCount(), 2u);
    scene().Destroy(parent);
    EXPECT_EQ(scene().ComponentCount(), 2u);  // held until the end of the frame
    scene().FlushDestroyed();
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hother);  // destroyed from OnDestroy, in the same flush
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_EQ(scene().ComponentCount(), 0u);
}

TEST_F(ObjectTest, InstantiateCopiesHierarchyAndRemapsInnerReferences) {
    eng::GameObject* tpl = scene().CreateTemplate("Widget");
    eng::GameObject* part = scene().CreateObject("Part", tpl);
    part->SetLocalPosition({1, 2, 3});
    auto* c = tpl->AddComponent<Counter>();
    c->value = 7;
    c->buddy = part;
    eng::GameObject* outside = scene().CreateObject("Outside");
    // One reference points inside the template and this one outside it, so both outcomes of
    // remapping are covered.
    part->AddComponent<Counter>()->buddy = outside;

    // Templates are not part of the live scene.
    EXPECT_EQ(scene().FindObjectsOfType<Counter>().size(), 0u);

    eng::GameObject* copy = scene().Instantiate("Widget");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    auto* cc = copy->GetComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->value, 7);
    eng::GameObject* copiedPart = copy->FindChild("Part");
    ASSERT_NE(copiedPart, nullptr);
    EXPECT_EQ(cc->buddy.Get(), copiedPart);  // not the template's part
    EXPECT_EQ(copiedPart->localPosition(), (eng::Vec3{1, 2, 3}));
    EXPECT_EQ(copiedPart->GetComponent<Counter>()->buddy.Get(), outside);  // outside refs stay
    // The copy's root and its part hold one each; the template's own two are still not counted.
    EXPECT_EQ(scene().FindObjectsOfType<Counter>().size(), 2u);
}

TEST_F(ObjectTest, InactiveObjectsSkippedUnlessAsked) {
    eng::GameObject* root = scene().CreateObject("root");
    eng::GameObject* child = scene().CreateObject("child", root);
    child->AddComponent<Counter>();
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // Switching off the root leaves the child's own flag alone; only its state within the
    // hierarchy changes.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(scene().FindObjectOfType<Counter>(), nullptr);
    EXPECT_NE(scene().FindObjectOfType<Counter>(true), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Counter>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Counter>(true), nullptr);
}

TEST_F(ObjectTest, ReparentKeepsWorldTransform) {
    eng::GameObject* a = scene().CreateObject("a");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 0, 90});
    a->SetLocalScale({2, 2, 2});
    eng::GameObject* b = scene().CreateObject("b");
    b->SetLocalPosition({3, 4, 5});
    // To stay in place under a parent that is moved, turned and doubled in size, b needs local
    // position (2, 3.5, 2.5) and local scale 0.5.
    b->SetParent(a);
    eng::Vec3 p = b->position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.y, 4, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    eng::Vec3 s = b->lossyScale();
    EXPECT_NEAR(s.x, 1, 1e-5);
    // Moving the parent now moves the child.
    a->SetLocalPosition({20, 0, 0});
    // The parent went 10 along x, so 3 becomes 13.
    EXPECT_NEAR(b->position().x, 13, 1e-4);
    // A cycle is refused.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(MathTest, EulerRoundTrip) {
    for (eng::Vec3 e :
         {eng::Vec3{0, 0, -90}, eng::Vec3{30, 45, 60}, eng::Vec3{0, 180, 0}, eng::Vec3{10, 350, 5}}) {
        eng::Vec3 back = eng::Quat::Euler(eng::Quat::Euler(e).ToEuler()).ToEuler();
        // The reference is the angles after one trip, not the input, because one rotation can be
        // written in several ways: -90 comes back as 270.
        eng::Vec3 once = eng::Quat::Euler(e).ToEuler();
        EXPECT_NEAR(back.x, once.x, 1e-2);
        EXPECT_NEAR(back.y, once.y, 1e-2);
        EXPECT_NEAR(back.z, once.z, 1e-2);
    }
    // Fixes the direction of turn: a positive angle about z takes +x to +y.
    eng::Vec3 r = eng::Quat::Euler({0, 0, 90}).Rotate({1, 0, 0});
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_NEAR(eng::Quat::Euler({0, 0, -90}).ToEuler().z, 270, 1e-3);
}

}  // namespace
