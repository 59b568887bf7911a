// Every text a player reads on the home, in-game, hint, result and settings screens and on the
// upgrade and skin pages, in all three level themes: its contrast against what it is drawn on
// (WCAG's 4.5:1 for normal text) and its size (at least ScreenLayout::kMinTextSize canvas pixels,
// about 13 pt on a phone). Every button shown on those screens is large enough to press on a
// phone (ScreenLayout::kMinTouchSize a side, 44 CSS pixels on a page 390 pixels wide).
//
// The backdrop of a text is worked out from the scene as built: the pictures drawn before it, in
// the renderer's order, that reach into where its letters go. A picture that covers the letters
// whole is blended in; one that covers only part of them makes two backdrops, with and without
// it, and the text has to read on both. What is behind the interface (the 3D view) is unknown
// here, so it is taken as black and as white: a text must read on a see-through backdrop whatever
// shows through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "engine/Ui.h"
#include "presentation/GUIHandler.h"
#include "presentation/SettingsPanel.h"
#include "puzzle/LevelSaver.h"
#include "scene/GameScreens.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {

using eng::Rgba;

using test::Contrast;
using test::Linear;
using test::Luminance;

// `top` drawn over the opaque colour `under`.
Rgba Over(Rgba top, Rgba under) {
    auto mix = [&](float t, float u) { return t * top.a + u * (1 - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

TEST(ContrastTest, MatchesTheReferenceValues) {
    EXPECT_NEAR(Contrast({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0, 1e-6);
    EXPECT_NEAR(Contrast({1, 1, 1, 1}, {1, 1, 1, 1}), 1.0, 1e-6);
    // #777777 on white, the classic just-failing grey.
    EXPECT_NEAR(Contrast({0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, {1, 1, 1, 1}), 4.48, 0.01);
    // Half-transparent black over white is a mid grey.
    EXPECT_NEAR(Over({0, 0, 0, 0.5f}, {1, 1, 1, 1}).g, 0.5f, 1e-6);
}

bool Inside(eng::Rect outer, eng::Rect inner) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.w <= outer.x + outer.w + 0.5f && inner.y + inner.h <= outer.y + outer.h + 0.5f;
}
bool Overlaps(eng::Rect a, eng::Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Where a label's letters go: a generous estimate of their extent (wide letters, full line
// height), placed in its rectangle as the label's alignment puts them.
eng::Rect InkBox(const eng::Text& t, eng::Rect r) {
    const float em = static_cast<float>(t.fontSize);
    const float advance = (t.font.find("Bold") != std::string::npos ? 0.66f : 0.60f) * em;
    std::istringstream lines(t.text);
    std::string line;
    size_t widest = 0, count = 0;
    while (std::getline(lines, line)) {
        widest = std::max(widest, line.size());
        ++count;
    }
    float w = std::min(r.w, advance * static_cast<float>(widest));
    float h = std::min(r.h, 1.2f * em * static_cast<float>(count));
    float x = t.alignment == eng::TextAnchor::MiddleLeft || t.alignment == eng::TextAnchor::UpperLeft ||
                      t.alignment == eng::TextAnchor::LowerLeft
                  ? r.x
                  : r.x + (r.w - w) / 2;
    return {x, r.y + (r.h - h) / 2, w, h};
}

// How much of `box` the picture covers: all of it, part of it, or none.
enum class Cover { None, Part, Whole };
Cover Covers(const eng::Image& img, eng::Rect box) {
    eng::Rect r = img.GetComponent<eng::RectTransform>()->CanvasRect();
    r.w *= std::clamp(img.fillAmount, 0.0f, 1.0f);  // a fill cuts the picture off from the left
    if (!Overlaps(r, box)) return Cover::None;
    if (img.sprite.empty() || img.sprite == "rect") return Inside(r, box) ? Cover::Whole : Cover::Part;
    if (img.sprite == "circle") {
        float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        for (float x : {box.x, box.x + box.w})
            for (float y : {box.y, box.y + box.h}) {
                float dx = (x - cx) / (r.w / 2), dy = (y - cy) / (r.h / 2);
                if (dx * dx + dy * dy > 1) return Cover::Part;
            }
        return Cover::Whole;
    }
    return Cover::Part;  // a drawn shape (star, gem, gear...) may be anywhere under the letters
}

struct Finding {
    std::string name, text;
    double contrast;
    int size;
};

// Walks the canvases in drawing order and returns, for every shown text, its worst contrast.
class Reader {
  public:
    std::vector<Finding> Read(eng::Scene& scene) {
        std::vector<eng::Canvas*> canvases = scene.FindObjectsOfType<eng::Canvas>();
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
        for (eng::Canvas* c : canvases) Walk(*c->gameObject());
        std::vector<Finding> out;
        for (size_t i = 0; i < drawn_.size(); ++i)
            if (drawn_[i].text) Judge(i, out);
        return out;
    }

  private:
    struct Drawn {
        const eng::Image* image = nullptr;
        const eng::Text* text = nullptr;
    };
    void Walk(const eng::GameObject& o) {
        if (!o.activeSelf()) return;
        if (o.GetComponent<eng::RectTransform>())
            for (const auto& c : o.components()) {
                if (!c->enabled()) continue;
                if (auto* img = dynamic_cast<const eng::Image*>(c.get());
                    img && img->color.a > 0 && img->fillAmount > 0)
                    drawn_.push_back({img, nullptr});
                else if (auto* t = dynamic_cast<const eng::Text*>(c.get());
                         t && !t->text.empty() && t->color.a > 0)
                    drawn_.push_back({nullptr, t});
            }
        for (const eng::GameObject* child : o.children()) Walk(*child);
    }
    // A button that cannot be pressed is drawn dimmed and half see-through, as the renderer does.
    static Rgba FaceColor(const eng::Image& img) {
        const eng::Button* b = img.GetComponent<eng::Button>();
        if (!b || b->interactable) return img.color;
        return {img.color.r * 0.78f, img.color.g * 0.78f, img.color.b * 0.78f, img.color.a * 0.5f};
    }
    void Judge(size_t at, std::vector<Finding>& out) const {
        const eng::Text& t = *drawn_[at].text;
        eng::Rect box = InkBox(t, t.GetComponent<eng::RectTransform>()->CanvasRect());
        // A text under a modal layer (the settings backdrop) is not being read.
        for (size_t j = at + 1; j < drawn_.size(); ++j)
            if (const eng::Image* img = drawn_[j].image;
                img && img->color.a >= 0.5f && Covers(*img, box) == Cover::Whole)
                return;
        std::vector<Rgba> backdrops = {{0, 0, 0, 1}, {1, 1, 1, 1}};
        for (size_t j = 0; j < at; ++j) {
            const eng::Image* img = drawn_[j].image;
            if (!img) continue;
            Cover cover = Covers(*img, box);
            if (cover == Cover::None) continue;
            std::vector<Rgba> next;
            for (Rgba b : backdrops) {
                next.push_back(Over(FaceColor(*img), b));
                if (cover == Cover::Part) next.push_back(b);
            }
            backdrops = std::move(next);
        }
        double worst = 21;
        for (Rgba b : backdrops) worst = std::min(worst, Contrast(Over(t.color, b), b));
        out.push_back({t.gameObject()->name(), t.text, worst, t.fontSize});
    }
    std::vector<Drawn> drawn_;
};

class LegibilityTest : public test::EngineTest {
  protected:
    void Boot(int level, bool debugMenu = false) {
        game_ = scene::BuildStartupScene(engine(),
                                         {.testMode = false, .startLevel = level, .debugMenu = debugMenu});
        engine().RunStarts();
        gs_ = game_->GetGameSaver();
        gui_ = gs_->GetGUIHandler();
        settings_ = scene().FindObjectOfType<SettingsPanel>();
        RunSeconds(0.6);
    }
    void TapQuietSpot() {
        engine().input().QueuePointerDown({562, 2330});
        engine().input().QueuePointerUp({562, 2330});
        Frames(1);
    }
    // Every shown text on screen now reads: contrast and size. Returns how many were looked at.
    size_t ExpectLegible(const std::string& screen) {
        SCOPED_TRACE(screen);
        std::vector<Finding> found = Reader().Read(scene());
        for (const Finding& f : found) {
            EXPECT_GE(f.contrast, 4.5) << f.name << " \"" << f.text << "\"";
            EXPECT_GE(f.size, scene::ScreenLayout::kMinTextSize) << f.name << " \"" << f.text << "\"";
        }
        return found.size();
    }
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
    GUIHandler* gui_ = nullptr;
    SettingsPanel* settings_ = nullptr;
};

// One level of each theme.
class LegibilityInThemes : public LegibilityTest, public ::testing::WithParamInterface<int> {};

TEST_P(LegibilityInThemes, HomeInGameHintAndSettingsTextsRead) {
    Boot(GetParam());
    EXPECT_GE(ExpectLegible("home"), 8u);  // title, level, money, slots, prompt
    settings_->DoOpenPanel();
    EXPECT_GE(ExpectLegible("settings over the home screen"), 8u);
    settings_->DoClosePanel();

    TapQuietSpot();
    RunSeconds(4.1);
    // Each hint card in turn (only some levels show one of their own).
    for (auto& hint : gui_->FixedTutorialObjsList) {
        gui_->DoDisableAllTutorial();
        hint.Get()->SetActive(true);
        EXPECT_GE(ExpectLegible("hint " + hint.Get()->name()), 3u);
    }
    gui_->DoDisableAllTutorial();

    // The fever caption over the bar at every charge, with a praise broadcast and the fever
    // button up.
    for (float charge : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
        gui_->SetFeverTimePercent(charge);
        EXPECT_GE(ExpectLegible("in game, fever " + std::to_string(charge)), 8u);
    }
    gui_->DoGood();
    gui_->GamingFeverTimeButtonObj.Get()->SetActive(true);
    gui_->GamingFeverTimeButton.Get()->interactable = true;
    EXPECT_GE(ExpectLegible("in game with a broadcast and the fever button"), 10u);
    settings_->DoOpenPanel();
    EXPECT_GE(ExpectLegible("settings in game"), 9u);
}

TEST_P(LegibilityInThemes, ResultTextsReadAfterAWin) {
    Boot(GetParam());
    TapQuietSpot();
    RunSeconds(4.1);
    gs_->GetGameManager()->DoEndGame(true);
    RunSeconds(7.5);
    ASSERT_TRUE(gui_->ResultUIGroup.Get()->activeInHierarchy());
    EXPECT_GE(ExpectLegible("result after a win"), 5u);
}

TEST_P(LegibilityInThemes, ResultTextsReadAfterALoss) {
    Boot(GetParam());
    TapQuietSpot();
    RunSeconds(4.1);
    gs_->GetGameManager()->DoEndGame(false);
    RunSeconds(1.6);
    ASSERT_TRUE(gui_->ResultUIGroup.Get()->activeInHierarchy());
    EXPECT_GE(ExpectLegible("result after a loss"), 5u);
}

// The upgrade and skin pages with nothing affordable and with everything affordable (the READY
// banners up, the prices pressable), before and after a refusal, and the reward bar on the result.
TEST_P(LegibilityInThemes, EconomyPagesRead) {
    Boot(GetParam());
    UpgradeHandler* money = gs_->GetUpgradeHandler();
    ShopHandler* shop = gs_->GetShopHandler();
    for (int gems : {0, 100000}) {
        SCOPED_TRACE("gems " + std::to_string(gems));
        TechHandler::DatastoreHandler()->GameDatabase().GamingMoney = gems;
        money->OnResetGame(nullptr);
        shop->DoRefreshShop();
        money->DoToggleUpgradeMenu();
        EXPECT_GE(ExpectLegible("upgrade page"), 3u * 5 + 2);  // per row name, level, UPGRADE, price
        money->DoUpgrade(0);                                   // bought, or refused with a reason
        EXPECT_GE(ExpectLegible("upgrade page after a press"), 3u * 4 + 2);
        money->DoToggleUpgradeMenu();
        shop->DoToggleShopMenu();
        EXPECT_GE(ExpectLegible("skin page"), 4u * 2 + 2);  // per skin its name and USE
        shop->DoChooseShopItem(2);                          // locked: refused with a reason
        EXPECT_GE(ExpectLegible("skin page after a refusal"), 4u * 2 + 3);
        shop->DoToggleShopMenu();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, LegibilityInThemes, ::testing::Values(1, 7, 13));

// Every button a player can see on each screen, each page and the settings panel is at least
// kMinTouchSize on its shorter side.
TEST_F(LegibilityTest, EveryShownButtonIsLargeEnoughToPress) {
    Boot(1);
    auto expectLarge = [&](const std::string& screen) {
        SCOPED_TRACE(screen);
        size_t seen = 0;
        for (eng::Button* b : scene().FindObjectsOfType<eng::Button>()) {
            if (!b->gameObject()->activeInHierarchy()) continue;
            const eng::Rect r = b->GetComponent<eng::RectTransform>()->CanvasRect();
            EXPECT_GE(std::min(std::fabs(r.w), std::fabs(r.h)), scene::ScreenLayout::kMinTouchSize)
                << b->gameObject()->name() << " is " << r.w << " x " << r.h;
            ++seen;
        }
        return seen;
    };
    UpgradeHandler* money = gs_->GetUpgradeHandler();
    ShopHandler* shop = gs_->GetShopHandler();
    EXPECT_GE(expectLarge("home"), 3u);  // the gear and the two page toggles
    money->DoToggleUpgradeMenu();
    EXPECT_GE(expectLarge("upgrade page"), 3u + 1);
    money->DoToggleUpgradeMenu();
    shop->DoToggleShopMenu();
    EXPECT_GE(expectLarge("skin page"), 3u * 2 + 2 + 1);
    shop->DoToggleShopMenu();
    settings_->DoOpenPanel();
    EXPECT_GE(expectLarge("settings"), 5u);
    settings_->DoClosePanel();
    TapQuietSpot();
    RunSeconds(4.1);
    gui_->GamingFeverTimeButtonObj.Get()->SetActive(true);
    EXPECT_GE(expectLarge("in game with the fever button"), 2u);
    gs_->GetGameManager()->DoEndGame(true);
    RunSeconds(7.5);
    EXPECT_GE(expectLarge("result after a win"), 2u);  // next level, claim bonus
}

// The testers' debug menu: the menu button, every page's list of buttons (and the page buttons that
// choose them) and the log, on the home screen and over a level being played.
TEST_F(LegibilityTest, EveryDebugMenuPageReads) {
    Boot(1, true);
    BackdoorHandler* menu = gs_->GetBackdoorHandler();
    ASSERT_TRUE(menu);
    ASSERT_GE(menu->pageObjsList.size(), 2u);
    EXPECT_GE(ExpectLegible("home with the menu button"), 9u);
    for (bool playing : {false, true}) {
        if (playing) {
            TapQuietSpot();
            RunSeconds(4.1);
        }
        menu->DoToggleMenu();
        RunSeconds(0.6);
        ASSERT_TRUE(menu->isMenuOut);
        for (size_t i = 0; i < menu->pageObjsList.size(); ++i) {
            menu->DoChoosePage(static_cast<int>(i));
            RunSeconds(0.6);
            const auto* page = menu->pageObjsList[i].Get()->GetComponent<BackdoorPageController>();
            ASSERT_TRUE(page);
            const std::string where = std::string(playing ? "in game, " : "home, ") + "debug page " +
                                      std::to_string(i) + " " + page->Title;
            // Its buttons' labels (a spacing has none), at least, and the page buttons.
            size_t labels = menu->pageObjsList.size();
            for (const auto& item : page->ButtonObjsList)
                labels += item.Get()->GetComponent<eng::Button>() != nullptr;
            EXPECT_GE(ExpectLegible(where), labels) << where;
        }
        menu->DoLogStatus("a line of the log, long enough to wrap across the menu's width at least once");
        EXPECT_GE(ExpectLegible(playing ? "in game, the log" : "home, the log"), 1u);
        menu->DoToggleMenu();
        RunSeconds(0.6);
    }
}

// The reader itself: it must fail what the issue reported and pass its mends, or its passes mean
// nothing.
TEST_F(LegibilityTest, ReaderFailsGreyOnWhiteAndWhiteOnYellow) {
    eng::GameObject* canvas = scene().CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
    auto add = [&](const char* name, eng::Vec2 size, eng::Vec3 at) {
        eng::GameObject* o = scene().CreateObject(name, canvas);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition3D(at);
        return o;
    };
    struct Case {
        const char* what;
        Rgba backdrop;
        float fill;
        Rgba text;
        bool reads;
    };
    const Case cases[] = {
        {"half-ink on white (the old hint prompt)", {1, 1, 1, 0.95f}, 1, {0.13f, 0.14f, 0.2f, 0.5f}, false},
        {"white on the yellow fever fill", {1.0f, 0.85f, 0.2f, 1}, 1, {1, 1, 1, 1}, false},
        {"white on a part-filled dark bar", {0.1f, 0.1f, 0.1f, 1}, 0.5f, {1, 1, 1, 1}, false},
        {"white on a see-through shade", {0, 0, 0, 0.35f}, 1, {1, 1, 1, 1}, false},
        {"ink on white", {1, 1, 1, 1}, 1, {0.13f, 0.14f, 0.2f, 1}, true},
        {"white on a dark, nearly opaque shade", {0, 0, 0, 0.8f}, 1, {1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::GameObject* back = add("Back", {600, 120}, {0, 0, 0});
        auto* img = back->AddComponent<eng::Image>();
        img->color = c.backdrop;
        img->fillAmount = c.fill;
        auto* t = add("Label", {600, 120}, {0, 0, 0})->AddComponent<eng::Text>();
        t->text = "Tap to play";
        t->fontSize = 40;
        t->color = c.text;
        t->alignment = eng::TextAnchor::MiddleCenter;
        std::vector<Finding> found = Reader().Read(scene());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].contrast >= 4.5, c.reads) << found[0].contrast;
        back->SetActive(false);
        t->gameObject()->SetActive(false);
    }
}

}  // namespace
