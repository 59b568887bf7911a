// The board as the GL renderer draws it, offscreen: draw layers, shut covers that hide their
// battery and read as locked, and a group flying off under the groups still in play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OffscreenTest.h"
#include "TestSupport.h"
#include "economy/ShopHandler.h"
#include "engine/CameraRig.h"
#include "engine/Render.h"
#include "presentation/BatterySkinBadge.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "scene/BoardTemplates.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/GameDatabase.h"
#include "tech/TechHandler.h"

namespace {

using eng::Rgba;
using test::Frame;
using test::Near;
using test::Px;
using test::Show;

// ---------------------------------------------------------------------------------------------
// Draw layers

class DrawLayerTest : public test::FlatViewRenderTest {
  protected:
    DrawLayerTest() : FlatViewRenderTest({0, 0, 0, 1}) {}
    eng::GameObject* Quad(eng::Vec3 at, Rgba color, eng::GameObject* parent = nullptr) {
        eng::GameObject* o = scene().CreateObject("Quad", parent);
        o->SetPosition(at);
        o->SetLocalScale({4, 4, 1});
        o->AddComponent<eng::MeshFilter>()->primitive = eng::PrimitiveMesh::Quad;
        o->AddComponent<eng::MeshRenderer>()->OwnMaterial().color = color;
        return o;
    }
    Px Centre(const Frame& f) const { return f.At(kWidth / 2, kHeight / 2); }
};

TEST_F(DrawLayerTest, AHigherLayerShowsOverANearerLowerOneAndChildrenShareTheirParentsLayer) {
    const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    eng::GameObject* nearQuad = Quad({0, 0, 0}, red);
    eng::GameObject* holder = scene().CreateObject("Holder");
    eng::GameObject* farQuad = Quad({0, 0, 5}, blue, holder);
    // Without layers the nearer one hides the farther.
    EXPECT_TRUE(Near(Centre(Render()), red)) << Show(Centre(Render()));
    // The far one's holder on a higher layer: it shows through.
    holder->AddComponent<eng::DrawLayer>()->layer = 1;
    EXPECT_TRUE(Near(Centre(Render()), blue)) << Show(Centre(Render()));
    // Lower instead: back behind, and so is a sprite on the lower layer in front of the red quad.
    holder->GetComponent<eng::DrawLayer>()->layer = -1;
    eng::GameObject* spriteObj = scene().CreateObject("Sprite", holder);
    spriteObj->SetPosition({0, 0, -2});
    spriteObj->SetLocalScale({1, 1, 1});
    auto* sprite = spriteObj->AddComponent<eng::SpriteRenderer>();
    sprite->sprite = "rect";
    sprite->color = {0, 1, 0, 1};
    Frame f = Render();
    EXPECT_TRUE(Near(Centre(f), red)) << Show(Centre(f));
    // Within one layer depth still decides: the far quad's own child in front of it shows.
    scene().Destroy(spriteObj);
    scene().FlushDestroyed();
    eng::GameObject* front = Quad({0, 0, 4}, {0, 1, 0, 1}, farQuad);
    front->SetLocalScale({0.25f, 0.25f, 1});
    nearQuad->SetActive(false);
    EXPECT_TRUE(Near(Centre(Render()), {0, 1, 0, 1})) << Show(Centre(Render()));
}

// ---------------------------------------------------------------------------------------------
// The real board

class BoardArtTest : public test::OffscreenRenderTest {
  protected:
    void Open(int level) {
        game_ = scene::BuildStartupScene(engine(), {false, level});
        engine().RunStarts();
        ls_ = game_->GetGameSaver()->GetLevelSaver();
        for (int i = 0; i < 120 && ls_->NowTotalLevelGroupList.empty(); ++i) Frames(1);
        ASSERT_FALSE(ls_->NowTotalLevelGroupList.empty());
        // Play begins (a tap, the start animation), and every battery and cover settles.
        engine().input().QueuePointerDown({300, 300});
        engine().input().QueuePointerUp({300, 300});
        Frames(1);
        RunSeconds(8);
    }
    eng::Camera* MainCamera() {
        for (eng::Camera* c : scene().FindObjectsOfType<eng::Camera>())
            if (c->IsActiveAndEnabled() && c->gameObject()->tag() == "MainCamera") return c;
        return nullptr;
    }
    // Where a world point shows in a frame of kWidth × kHeight.
    std::pair<int, int> PixelOf(eng::Vec3 world) {
        eng::Vec3 v = eng::WorldToViewportPoint(*MainCamera(), world);
        return {static_cast<int>(v.x * kWidth), static_cast<int>(v.y * kHeight)};
    }
    // The mean luma of the pixels within `r` of where a shut lid's top shows, off its middle.
    double MeanLumaAround(const Frame& f, const BatteryBaseController* base, int r = 6) {
        auto [cx, cy] = PixelOf(base->gameObject()->position() + eng::Vec3(2.8f, 1.6f, 0));
        double sum = 0;
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x, ++n) sum += f.At(x, y).Luma();
        return sum / n;
    }
    // The pixels whose colour differs between the frames inside [x0, x1) × [y0, y1).
    static int Differing(const Frame& a, const Frame& b, int x0 = 0, int y0 = 0, int x1 = kWidth,
                         int y1 = kHeight) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) {
                Px p = a.At(x, y), q = b.At(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6;
            }
        return n;
    }
    std::vector<BatteryBaseController*> Bases(const BatteryGroupController* g) {
        std::vector<BatteryBaseController*> out;
        for (const auto& h : g->batteryBaseControllersList) out.push_back(h.Get());
        return out;
    }

    GameHandler* game_ = nullptr;
    LevelSaver* ls_ = nullptr;
};

TEST_F(BoardArtTest, NothingOfABatteryShowsUnderAShutCoverAndAShutBaseLooksNothingLikeAnEmptyOne) {
    Open(9);  // covers; the last group starts empty
    std::vector<BatteryController*> covered;
    BatteryBaseController* shutBase = nullptr;
    for (const auto& g : ls_->NowTotalLevelGroupList)
        for (BatteryBaseController* b : Bases(g.Get()))
            if (b->IsCoverClosed && b->NowConnectedBatteryController) {
                covered.push_back(b->NowConnectedBatteryController.Get());
                shutBase = b;
            }
    ASSERT_GE(covered.size(), 3u);
    BatteryGroupController* emptyGroup = ls_->GetNowBatteryGroup(1, 1);
    ASSERT_NE(emptyGroup, nullptr);
    BatteryBaseController* emptyBase = Bases(emptyGroup)[1];
    ASSERT_FALSE(emptyBase->NowConnectedBatteryController);
    ASSERT_FALSE(emptyBase->IsCoverClosed);

    Frame shown = Render();
    for (BatteryController* b : covered) b->gameObject()->SetActive(false);
    Frame hidden = Render();
    EXPECT_EQ(Differing(shown, hidden), 0) << "a covered battery shows somewhere";
    // The view does see the batteries that are not covered.
    for (const auto& g : ls_->NowTotalLevelGroupList)
        for (BatteryBaseController* b : Bases(g.Get()))
            if (!b->IsCoverClosed && b->NowConnectedBatteryController)
                b->NowConnectedBatteryController->gameObject()->SetActive(false);
    EXPECT_GT(Differing(hidden, Render()), 200);

    // A shut base is a dark plate; an empty tray is in the light wall colour.
    const double shut = MeanLumaAround(shown, shutBase), empty = MeanLumaAround(shown, emptyBase);
    EXPECT_LT(shut, 90);
    EXPECT_GT(empty - shut, 80) << "shut " << shut << ", empty " << empty;
}

TEST_F(BoardArtTest, AGroupFlyingOffPassesUnderTheGroupBehindIt) {
    Open(1);  // 2 x 2 groups of two; (0, 0) in front of (0, 1)
    BatteryGroupController* leaving = ls_->GetNowBatteryGroup(0, 0);
    BatteryGroupController* behind = ls_->GetNowBatteryGroup(0, 1);
    ASSERT_TRUE(leaving && behind);
    for (BatteryBaseController* b : Bases(leaving)) b->NowConnectedBatteryController->DoChangeBatteryColor(0);
    leaving->DoCheckBatteriesPairs();
    ASSERT_TRUE(leaving->IsFitted);
    Bases(leaving).back()->DoFitBattery();
    // The fitted sequence: 0.95 s of snap-in, 1.6 s of shine and shake, then 0.75 s of flight
    // over the group behind; somewhere in the flight the two overlap on screen.
    RunSeconds(0.95 + 1.6);
    ASSERT_TRUE(leaving->IsCompleted);
    eng::DrawLayer* layer = leaving->gameObject()->GetComponent<eng::DrawLayer>();
    ASSERT_TRUE(layer);

    auto differs = [](const Frame& a, const Frame& b, int x, int y) {
        Px p = a.At(x, y), q = b.At(x, y);
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6;
    };
    // Pixels of the group behind (where `without` and `neither` differ) that `f` shows
    // differently from `without`.
    auto spoiled = [&](const Frame& f, const Frame& without, const Frame& neither) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += differs(without, neither, x, y) && differs(f, without, x, y);
        return n;
    };
    // Step through the flight to the first moment the plain depth order would cover part of the
    // group behind.
    bool overlapped = false;
    for (int step = 0; step < 14 && !overlapped; ++step) {
        RunSeconds(0.05);
        SCOPED_TRACE("flight step " + std::to_string(step));
        Frame with = Render();
        leaving->gameObject()->SetActive(false);
        Frame without = Render();
        // Where the group behind shows: what changes when it goes too.
        behind->gameObject()->SetActive(false);
        Frame neither = Render();
        behind->gameObject()->SetActive(true);
        leaving->gameObject()->SetActive(true);
        layer->SetEnabled(false);
        Frame plain = Render();
        layer->SetEnabled(true);
        if (spoiled(plain, without, neither) <= 100) continue;
        overlapped = true;
        // The leaving group is on screen...
        EXPECT_GT(Differing(with, without), 500);
        // ...but it passes under the group behind: nothing of that group changes for it (but for
        // a few pixels where the lamps' see-through glow lets what is behind it show).
        EXPECT_LE(spoiled(with, without, neither), 10);
    }
    EXPECT_TRUE(overlapped) << "the flying group never crossed the group behind on screen";
}

TEST_F(BoardArtTest, TheChosenSkinIsWornOnEveryBatterysCap) {
    Open(1);
    ShopHandler* shop = game_->GetGameSaver()->GetShopHandler();
    GameDatabase& db = TechHandler::DatastoreHandler()->GameDatabase();
    ASSERT_TRUE(shop);
    std::vector<BatteryController*> batteries;
    for (const auto& g : ls_->NowTotalLevelGroupList)
        for (BatteryBaseController* b : Bases(g.Get()))
            if (!b->IsCoverClosed && b->NowConnectedBatteryController)
                batteries.push_back(b->NowConnectedBatteryController.Get());
    ASSERT_FALSE(batteries.empty());
    const Frame plain = Render();
    // The pixels of each battery's cap band, where the badge lies.
    auto capPixels = [&](const Frame& a, const Frame& b, BatteryController* battery) {
        auto [cx, cy] =
            PixelOf(battery->gameObject()->position() +
                    eng::Vec3(scene::BoardLayout::kSkinBadgeX, scene::BoardLayout::kBatteryDiameter / 2, 0));
        return Differing(a, b, cx - 5, cy - 5, cx + 6, cy + 6);
    };
    struct Case {
        int skin;
        const char* sprite;
    };
    const Case cases[] = {{1, "bolt"}, {2, "star"}, {3, "gem"}};
    std::vector<Frame> worn;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("skin ") + c.sprite);
        db.ShopItemsUnlockedList.resize(std::max<size_t>(db.ShopItemsUnlockedList.size(), 4), false);
        db.ShopItemsUnlockedList[static_cast<size_t>(c.skin)] = true;
        shop->DoChooseShopItem(c.skin);
        ASSERT_EQ(db.ShopNowChooseItemIndex, c.skin);
        Frames(1);
        for (BatteryController* battery : batteries) {
            const auto* badge = battery->gameObject()->GetComponent<BatterySkinBadge>();
            ASSERT_TRUE(badge && badge->Emblem.Get());
            EXPECT_EQ(badge->ShownSkin(), c.skin);
            EXPECT_EQ(badge->Emblem.Get()->sprite, c.sprite);
        }
        worn.push_back(Render());
        // Every cap shows it: a good part of the band's pixels change, and the dark disc under the
        // emblem stands out from every cap colour.
        for (BatteryController* battery : batteries) EXPECT_GT(capPixels(plain, worn.back(), battery), 30);
        // Nothing but the caps changes: every changed pixel is within a badge's width of a cap.
        int far = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (Differing(plain, worn.back(), x, y, x + 1, y + 1) == 0) continue;
                bool nearCap = false;
                for (BatteryController* battery : batteries) {
                    auto [cx, cy] = PixelOf(battery->gameObject()->position() +
                                            eng::Vec3(scene::BoardLayout::kSkinBadgeX, 0, 0));
                    nearCap = nearCap || (std::abs(x - cx) < 20 && std::abs(y - cy) < 20);
                }
                far += !nearCap;
            }
        EXPECT_EQ(far, 0);
    }
    // Each skin looks its own on the board.
    for (size_t i = 1; i < worn.size(); ++i)
        for (BatteryController* battery : batteries) EXPECT_GT(capPixels(worn[i - 1], worn[i], battery), 8);
    // Back to the first skin: the plain battery, as drawn before.
    shop->DoChooseShopItem(0);
    Frames(1);
    EXPECT_EQ(Differing(plain, Render()), 0);
}

}  // namespace
