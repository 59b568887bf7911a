// The screen's safe area: which part of the canvas it leaves, and the layers that keep a top row
// or a bottom bar inside it (drawn and pressed where they moved to).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Ui.h"

namespace {

struct RectCase {
    const char* what;
    float screenW, screenH;
    eng::SafeInsets insets;
    eng::Rect expected;
};

TEST(SafeCanvasRectTest, IsThePartOfTheCanvasTheInsetsLeave) {
    const RectCase cases[] = {
        {"no insets: the whole canvas", 1125, 2436, {}, {0, 0, 1125, 2436}},
        {"a notch and a home indicator", 1125, 2436, {135, 0, 98, 0}, {0, 98, 1125, 2203}},
        {"the same at twice the pixels", 2250, 4872, {270, 0, 196, 0}, {0, 98, 1125, 2203}},
        // 1000 pixels wider than the canvas: a bar of 500 on either side.
        {"a side inset inside the bar", 2125, 2436, {0, 0, 0, 300}, {0, 0, 1125, 2436}},
        {"a side inset past the bar", 2125, 2436, {0, 0, 0, 600}, {100, 0, 1025, 2436}},
        {"a right inset past the bar", 2125, 2436, {0, 700, 0, 0}, {0, 0, 925, 2436}},
        {"negative insets count as none", 1125, 2436, {-50, -1, -50, -1}, {0, 0, 1125, 2436}},
        {"insets that cross leave a line", 1125, 2436, {2000, 0, 1000, 0}, {0, 1000, 1125, 0}},
    };
    for (const RectCase& c : cases) {
        const eng::CanvasScaler scaler(c.screenW, c.screenH, c.insets);
        const eng::Rect r = scaler.SafeCanvasRect();
        EXPECT_NEAR(r.x, c.expected.x, 0.01f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 0.01f) << c.what;
        EXPECT_NEAR(r.w, c.expected.w, 0.01f) << c.what;
        EXPECT_NEAR(r.h, c.expected.h, 0.01f) << c.what;
    }
}

class SafeAreaLayerTest : public ::testing::Test {
  protected:
    SafeAreaLayerTest() {
        canvas_ = engine_.scene().CreateObject("Canvas");
        canvas_->AddComponent<eng::Canvas>();
        canvas_->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
    }
    // A layer the size of the canvas, kept clear of `edge`.
    eng::GameObject* Layer(const std::string& name, eng::SafeAreaEdge::Edge edge) {
        eng::GameObject* o = engine_.scene().CreateObject(name, canvas_);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        o->AddComponent<eng::SafeAreaEdge>()->edge = edge;
        return o;
    }
    // A rectangle at `pos` from the canvas centre, as the screens lay out their rows.
    eng::RectTransform* Row(eng::GameObject* parent, eng::Vec2 pos, eng::Vec2 size) {
        eng::GameObject* o = engine_.scene().CreateObject("Row", parent);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition({pos.x, pos.y});
        return rt;
    }
    std::vector<std::string> TapAt(eng::Vec2 canvasPoint) {
        seen_.clear();
        const eng::Vec2 p = engine_.canvasScaler().CanvasToScreen(canvasPoint);
        engine_.input().QueuePointerDown(p);
        engine_.input().QueuePointerUp(p);
        engine_.Frame(1.0 / 60);
        return seen_;
    }

    eng::Engine engine_;
    eng::GameObject* canvas_ = nullptr;
    std::vector<std::string> seen_;
};

TEST_F(SafeAreaLayerTest, TopAndBottomRowsMoveInsideTheSafeAreaAndBack) {
    eng::RectTransform* top = Row(Layer("Top", eng::SafeAreaEdge::Edge::Top), {0, 1160}, {300, 80});
    eng::RectTransform* bottom = Row(Layer("Bottom", eng::SafeAreaEdge::Edge::Bottom), {0, -1092}, {760, 40});
    eng::RectTransform* free = Row(canvas_, {0, 1160}, {300, 80});
    engine_.SetScreenSize(1170, 2532);
    const eng::Rect before = top->CanvasRect();
    EXPECT_NEAR(before.y + before.h, 2436 - 18, 0.01f);

    // A phone with a notch 47 px deep and a home indicator 34 px high at three pixels a point.
    engine_.SetSafeInsets({141, 0, 102, 0});
    const eng::Rect safe = engine_.canvasScaler().SafeCanvasRect();
    EXPECT_GT(safe.y, 90);
    EXPECT_LT(safe.y + safe.h, 2436 - 130);
    const eng::Rect t = top->CanvasRect(), b = bottom->CanvasRect();
    // Each row keeps its distance from its edge, now measured from the safe area's.
    EXPECT_NEAR(t.y + t.h, safe.y + safe.h - 18, 0.01f);
    EXPECT_NEAR(b.y, safe.y + (1218 - 1092 - 20), 0.01f);
    EXPECT_NEAR(t.x, before.x, 0.01f);
    // What is not in such a layer stays where it was.
    EXPECT_NEAR(free->CanvasRect().y, before.y, 0.01f);

    // A taller screen changes what the same insets hide: the rows follow.
    engine_.SetScreenSize(1170, 1800);
    EXPECT_NEAR(top->CanvasRect().y + top->CanvasRect().h,
                engine_.canvasScaler().SafeCanvasRect().y + engine_.canvasScaler().SafeCanvasRect().h - 18,
                0.01f);

    engine_.SetSafeInsets({});
    engine_.SetScreenSize(1170, 2532);
    EXPECT_NEAR(top->CanvasRect().y, before.y, 0.01f);
    EXPECT_NEAR(bottom->CanvasRect().y, -1092 - 20 + 1218, 0.01f);
}

TEST_F(SafeAreaLayerTest, ALayerMadeAfterTheInsetsAndItsInactiveSiblingsArePlacedToo) {
    eng::GameObject* hidden = Layer("Hidden", eng::SafeAreaEdge::Edge::Bottom);
    hidden->SetActive(false);
    engine_.SetSafeInsets({0, 0, 100, 0});
    EXPECT_NEAR(hidden->localPosition().y, 100, 0.01f);
    eng::GameObject* late = Layer("Late", eng::SafeAreaEdge::Edge::Top);
    engine_.SetSafeInsets({0, 0, 100, 0});  // placed again: a top layer is not moved by the bottom inset
    EXPECT_NEAR(late->localPosition().y, 0, 0.01f);
    engine_.SetSafeInsets({200, 0, 100, 0});
    EXPECT_NEAR(late->localPosition().y, -200, 0.01f);
    EXPECT_NEAR(Layer("Later", eng::SafeAreaEdge::Edge::Top)->localPosition().y, -200, 0.01f);
}

TEST_F(SafeAreaLayerTest, SideLayersMoveInFromTheirEdge) {
    engine_.SetScreenSize(2436, 1125);  // sideways: the canvas stands in the middle with bars
    eng::GameObject* left = Layer("Left", eng::SafeAreaEdge::Edge::Left);
    eng::GameObject* right = Layer("Right", eng::SafeAreaEdge::Edge::Right);
    const float scale = engine_.canvasScaler().Scale(), bar = (2436 - 1125 * scale) / 2;
    engine_.SetSafeInsets({0, bar + 50 * scale, 0, bar + 30 * scale});
    EXPECT_NEAR(left->localPosition().x, 30, 0.01f);
    EXPECT_NEAR(right->localPosition().x, -50, 0.01f);
}

TEST_F(SafeAreaLayerTest, AButtonInAMovedRowIsPressedWhereItIsDrawn) {
    engine_.SetScreenSize(1125, 2436);
    eng::RectTransform* gear = Row(Layer("Top", eng::SafeAreaEdge::Edge::Top), {-488, 1160}, {120, 120});
    gear->gameObject()->AddComponent<eng::Button>()->onClick = [this] { seen_.push_back("gear"); };
    engine_.SetSafeInsets({140, 0, 0, 0});
    const eng::Rect r = gear->CanvasRect();
    EXPECT_EQ(TapAt({r.x + r.w / 2, r.y + r.h / 2}), std::vector<std::string>{"gear"});
    // Where it was drawn before is under the notch now, and presses there reach nothing.
    EXPECT_EQ(TapAt({562.5f - 488, 1218 + 1160 + 50}), std::vector<std::string>{});
}

}  // namespace
