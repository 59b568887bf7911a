// Images that take the pointer: a page drawn over the play screen keeps presses from the play
// surface and from buttons under it, while its own buttons still work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Ui.h"

namespace {

class PointerBlockTest : public ::testing::Test {
  protected:
    PointerBlockTest() {
        eng::Scene& s = engine_.scene();
        canvas_ = s.CreateObject("Canvas");
        canvas_->AddComponent<eng::Canvas>();
        canvas_->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
        eng::GameObject* surface = s.CreateObject("Surface", canvas_);
        auto* srt = surface->AddComponent<eng::RectTransform>();
        srt->anchorMin = {0, 0};
        srt->anchorMax = {1, 1};
        srt->sizeDelta = {0, 0};
        auto* ps = surface->AddComponent<eng::PlaySurface>();
        ps->onDown = [this] { seen_.push_back("down"); };
        ps->onUp = [this] { seen_.push_back("up"); };
        ps->onClick = [this] { seen_.push_back("click"); };
    }
    eng::GameObject* Rect(const std::string& name, eng::GameObject* parent, eng::Vec2 size) {
        eng::GameObject* o = engine_.scene().CreateObject(name, parent);
        o->AddComponent<eng::RectTransform>()->sizeDelta = size;
        return o;
    }
    eng::Button* AddButton(eng::GameObject* o, const std::string& name) {
        auto* b = o->AddComponent<eng::Button>();
        b->onClick = [this, name] { seen_.push_back(name); };
        return b;
    }
    eng::Image* AddPage(eng::GameObject* parent) {
        auto* img = Rect("Page", parent, {600, 600})->AddComponent<eng::Image>();
        img->blocksPointer = true;
        return img;
    }
    // A press and release at the canvas centre.
    std::vector<std::string> Tap() {
        seen_.clear();
        engine_.input().QueuePointerDown({562.5f, 1218});
        engine_.input().QueuePointerUp({562.5f, 1218});
        engine_.Frame(1.0 / 60);
        return seen_;
    }

    eng::Engine engine_;
    eng::GameObject* canvas_ = nullptr;
    std::vector<std::string> seen_;
};

TEST_F(PointerBlockTest, APageTakesPressesFromTheSurfaceAndFromButtonsUnderIt) {
    eng::GameObject* under = Rect("Under", canvas_, {100, 100});
    AddButton(under, "under");
    eng::Image* page = AddPage(canvas_);
    EXPECT_EQ(Tap(), std::vector<std::string>{});
    EXPECT_EQ(eng::Input::ButtonAt(engine_.scene(), {562.5f, 1218}), nullptr);
    EXPECT_EQ(eng::Input::PointerTargetAt(engine_.scene(), {562.5f, 1218}), page);

    // A button on the page is drawn over it and takes the press.
    AddButton(Rect("On Page", page->gameObject(), {100, 100}), "on page");
    EXPECT_EQ(Tap(), std::vector<std::string>{"on page"});

    // Closed, the page lets presses through again.
    page->gameObject()->SetActive(false);
    EXPECT_EQ(Tap(), std::vector<std::string>{"under"});
}

TEST_F(PointerBlockTest, OnlyAnEnabledBlockingImageTakesThePointer) {
    AddButton(Rect("Under", canvas_, {100, 100}), "under");
    eng::Image* page = AddPage(canvas_);
    page->SetEnabled(false);
    EXPECT_EQ(Tap(), std::vector<std::string>{"under"});
    page->SetEnabled(true);
    page->blocksPointer = false;
    EXPECT_EQ(Tap(), std::vector<std::string>{"under"});
    page->blocksPointer = true;
    EXPECT_EQ(Tap(), std::vector<std::string>{});
}

TEST_F(PointerBlockTest, PlainImagesAndPressesBesideAPageStillReachTheSurface) {
    Rect("Picture", canvas_, {600, 600})->AddComponent<eng::Image>();  // draws, takes nothing
    EXPECT_EQ(Tap(), (std::vector<std::string>{"down", "up", "click"}));
    eng::Image* page = AddPage(canvas_);
    page->gameObject()->GetComponent<eng::RectTransform>()->SetAnchoredPosition({0, 800});
    EXPECT_EQ(Tap(), (std::vector<std::string>{"down", "up", "click"}));
}

}  // namespace

// A cancelled press (the system took the touch away) releases the surface where it was pressed
// but clicks nothing: neither the surface nor a button pressed under it.
TEST_F(PointerBlockTest, ACancelledPressReleasesTheSurfaceButClicksNothing) {
    engine_.input().QueuePointerDown({562.5f, 1218});
    engine_.input().QueuePointerCancel({562.5f, 1218});
    engine_.Frame(1.0 / 60);
    EXPECT_EQ(seen_, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(engine_.input().pointerHeld());
    EXPECT_TRUE(engine_.input().pointerUpThisFrame());

    AddButton(Rect("Button", canvas_, {100, 100}), "button");
    seen_.clear();
    engine_.input().QueuePointerDown({562.5f, 1218});
    engine_.Frame(1.0 / 60);
    EXPECT_TRUE(engine_.input().pointerHeld());
    engine_.input().QueuePointerCancel({562.5f, 1218});
    engine_.Frame(1.0 / 60);
    EXPECT_EQ(seen_, std::vector<std::string>{});
    EXPECT_FALSE(engine_.input().pointerHeld());
    // The next tap is a tap as ever.
    EXPECT_EQ(Tap(), std::vector<std::string>{"button"});
    // A cancel with nothing pressed does nothing.
    seen_.clear();
    engine_.input().QueuePointerCancel({562.5f, 1218});
    engine_.Frame(1.0 / 60);
    EXPECT_EQ(seen_, std::vector<std::string>{});
}
