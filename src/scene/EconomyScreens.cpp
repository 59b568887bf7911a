#include "scene/EconomyScreens.h"

#include <string>

#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/GUIHandler.h"
#include "puzzle/PlayerSaver.h"
#include "scene/GameScreens.h"
#include "scene/SceneKit.h"
#include "scene/UiKit.h"
#include "shell/GameSaver.h"
#include "utilities/Vesk2Library.h"

namespace scene {

namespace {
using eng::GameObject;
using eng::Rgba;
using eng::Vec2;
using eng::Vec3;
using namespace scene::ui;
using L = EconomyLayout;

constexpr Rgba kGemBlue{0.35f, 0.85f, 1, 1};
// Pages are opaque: the home screen behind them would only muddle their rows.
constexpr Rgba kPageColor{0.12f, 0.13f, 0.2f, 1};
constexpr Rgba kCardColor{1, 1, 1, 0.1f};
// Buttons carry white text, so their faces are dark enough for it (past 4.5:1).
constexpr Rgba kBuyColor{0.10f, 0.50f, 0.25f, 1};
constexpr Rgba kUseColor{0.12f, 0.36f, 0.78f, 1};
constexpr Rgba kToggleColor{0.2f, 0.22f, 0.32f, 1};
// Secondary text on the dark pages: quieter than white, opaque so nothing behind decides its
// contrast.
constexpr Rgba kQuietWhite{0.80f, 0.82f, 0.88f, 1};
constexpr int kMinTextSize = ScreenLayout::kMinTextSize;
// Every button is at least this tall and wide: 44 CSS pixels on a phone page 390 pixels wide.
constexpr Vec2 kCloseSize{ScreenLayout::kMinTouchSize, ScreenLayout::kMinTouchSize};

// A button with a coloured face; its action is set by the caller.
eng::Button* ButtonObj(eng::Scene& s, GameObject* parent, const std::string& name, Vec2 size, Vec3 pos,
                       Rgba color) {
    GameObject* o = Node(s, parent, name, size, pos);
    auto* img = o->AddComponent<eng::Image>();
    img->color = color;
    return o->AddComponent<eng::Button>();
}

// A page over the home screen: it takes every press that lands on it, so a tap meant for one of
// its rows never starts the level underneath. Closed until its toggle opens it.
GameObject* Page(eng::Scene& s, GameObject* home, const std::string& name, const std::string& title) {
    GameObject* page = Node(s, home, name, L::kPageSize, L::kPage);
    auto* back = page->AddComponent<eng::Image>();
    back->color = kPageColor;
    back->blocksPointer = true;
    Label(s, page, name + " Title", {700, 100}, {0, 650, 0}, title, 72, kWhite);
    // Why a press did nothing ("Not enough gems"), shown for a moment under the title.
    auto* why =
        Label(s, page, name + " Refusal Text", {900, 60}, {0, -712, 0}, "", 44, {1.0f, 0.85f, 0.2f, 1});
    why->color.a = 0;
    page->SetActive(false);
    return page;
}

eng::Text* RefusalText(GameObject* page) {
    for (GameObject* child : page->children())
        if (child->name().ends_with(" Refusal Text")) return child->GetComponent<eng::Text>();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Upgrades

struct UpgradeLook {
    const char* name;
    const char* sprite;
};
constexpr UpgradeLook kUpgrades[L::kUpgradeRows] = {
    {"Battery Power", "bolt"}, {"Gem Bonus", "gem"}, {"Spark Size", "burst"}};

void BuildUpgradePage(eng::Scene& s, GameObject* home, UpgradeHandler* money) {
    GameObject* page = Page(s, home, "Home Upgrade Page", "UPGRADES");
    money->HomeUpgradePageObj = page;
    money->RefusalText = RefusalText(page);
    eng::Handle<UpgradeHandler> h = money;
    for (int i = 0; i < L::kUpgradeRows; ++i) {
        const std::string k = std::to_string(i + 1);
        GameObject* row =
            Node(s, page, "Upgrade Row " + k, {920, 290}, {0, 330 - 330.0f * static_cast<float>(i), 0});
        Picture(s, row, "Upgrade Row Background", {920, 290}, {0, 0, 0}, kCardColor);
        Picture(s, row, "Upgrade Icon", {150, 150}, {-365, 0, 0}, {1.0f, 0.85f, 0.2f, 1},
                kUpgrades[i].sprite);
        Label(s, row, "Upgrade Name Text", {420, 70}, {-65, 80, 0}, kUpgrades[i].name, 48, kWhite);
        money->UpgradesNowLevelTextList.push_back(
            Label(s, row, "Upgrade Level Text " + k, {420, 60}, {-70, 5, 0}, "Lvl. 1", 44, kQuietWhite));
        // The banner says the upgrade can be bought now.
        GameObject* banner = Node(s, row, "Upgrade Banner " + k, {220, 60}, {-70, -75, 0});
        auto* bannerImg = banner->AddComponent<eng::Image>();
        bannerImg->color = kBuyColor;
        bannerImg->raycastTarget = false;
        Label(s, banner, "Upgrade Banner Text", {220, 60}, {0, 0, 0}, "READY", kMinTextSize, kWhite);
        banner->SetActive(false);
        money->UpgradesBannerObjList.push_back(banner);

        eng::Button* buy = ButtonObj(s, row, "Upgrade Buy Button " + k, {280, 170}, {300, 0, 0}, kBuyColor);
        buy->onClick = [h, i] {
            if (auto* m = h.Get()) m->DoUpgrade(i);
        };
        buy->onRefusedClick = buy->onClick;  // says why it cannot be bought
        GameObject* face = buy->gameObject();
        Label(s, face, "Upgrade Buy Text", {280, 60}, {0, 40, 0}, "UPGRADE", kMinTextSize, kWhite);
        Picture(s, face, "Upgrade Price Gem", {50, 50}, {-60, -35, 0}, kGemBlue, "gem");
        money->UpgradesNowMoneyTextList.push_back(
            Label(s, face, "Upgrade Price Text " + k, {160, 60}, {30, -35, 0}, "20", 44, kWhite));
        money->UpgradesButtonList.push_back(buy);
    }
    eng::Button* close = ButtonObj(s, page, "Upgrade Close Button", kCloseSize, {400, 650, 0}, kToggleColor);
    Label(s, close->gameObject(), "Close Text", kCloseSize, {0, 0, 0}, "X", 56, kWhite);
    close->onClick = [h] {
        if (auto* m = h.Get()) m->DoToggleUpgradeMenu();
    };
}

// ---------------------------------------------------------------------------------------------
// Skins

struct SkinLook {
    const char* name;
    const char* sprite;
    Rgba color;
};
// The first look is the finger pointer's own mark, so a fresh game looks as it always did.
constexpr SkinLook kSkins[L::kSkins] = {{"Spark", "circle", {1, 1, 1, 1}},
                                        {"Bolt", "bolt", {1.0f, 0.85f, 0.2f, 1}},
                                        {"Star", "star", {1.0f, 0.55f, 0.8f, 1}},
                                        {"Gem", "gem", {0.35f, 0.85f, 1, 1}}};

void BuildShopPage(eng::Scene& s, GameObject* home, ShopHandler* shop) {
    GameObject* page = Page(s, home, "Home Shop Page", "SKINS");
    Label(s, page, "Shop Caption", {900, 60}, {0, 570, 0}, "Worn on your batteries' caps", kMinTextSize,
          kQuietWhite);
    shop->HomeShopPageObj = page;
    shop->RefusalText = RefusalText(page);
    eng::Handle<ShopHandler> h = shop;
    for (int i = 0; i < L::kSkins; ++i) {
        const std::string k = std::to_string(i + 1);
        const float x = i % 2 == 0 ? -235.0f : 235.0f;
        const float y = i < 2 ? 225.0f : -385.0f;
        GameObject* card = Node(s, page, "Shop Item " + k, {440, 600}, {x, y, 0});
        Picture(s, card, "Shop Item Background", {440, 600}, {0, 0, 0}, kCardColor);
        shop->ShopItemsUnlockedImageList.push_back(Picture(s, card, "Shop Skin Image " + k, {180, 180},
                                                           {0, 170, 0}, kSkins[i].color, kSkins[i].sprite));
        GameObject* locked = Node(s, card, "Shop Locked Image " + k, {180, 180}, {0, 170, 0});
        Picture(s, locked, "Locked Skin Shadow", {180, 180}, {0, 0, 0}, {0, 0, 0, 0.35f}, kSkins[i].sprite);
        auto* lockedImg = locked->AddComponent<eng::Image>();
        lockedImg->sprite = "padlock";
        lockedImg->color = {0.85f, 0.87f, 0.92f, 1};
        lockedImg->raycastTarget = false;
        shop->ShopItemsLockedImageList.push_back(lockedImg);
        auto* marker = Picture(s, card, "Shop Chosen Image " + k, {80, 80}, {160, 250, 0},
                               {0.3f, 0.85f, 0.45f, 1}, "tick");
        shop->ShopItemsChooseImageList.push_back(marker);
        Label(s, card, "Shop Skin Name", {400, 60}, {0, 40, 0}, kSkins[i].name, 44, kWhite);

        const Vec2 wide{300, ScreenLayout::kMinTouchSize};
        eng::Button* buy = ButtonObj(s, card, "Shop Buy Button " + k, wide, {0, -85, 0}, kBuyColor);
        buy->onClick = [h, i] {
            if (auto* m = h.Get()) m->DoBuyShopItem(i);
        };
        buy->onRefusedClick = buy->onClick;  // says why it cannot be bought
        Picture(s, buy->gameObject(), "Shop Price Gem", {50, 50}, {-50, 0, 0}, kGemBlue, "gem");
        Label(s, buy->gameObject(), "Shop Price Text", {150, 60}, {30, 0, 0},
              Vesk2Library::KMBMaker(shop->SkinPrice, false), 40, kWhite);
        shop->ShopItemsButtonList.push_back(buy);

        eng::Button* choose = ButtonObj(s, card, "Shop Choose Button " + k, wide, {0, -228, 0}, kUseColor);
        choose->onClick = [h, i] {
            if (auto* m = h.Get()) m->DoChooseShopItem(i);
        };
        choose->onRefusedClick = choose->onClick;  // says the skin is still locked
        Label(s, choose->gameObject(), "Shop Choose Text", wide, {0, 0, 0}, "USE", 44, kWhite);
        shop->ShopItemsChooseButtonList.push_back(choose);
        shop->ShopItemsMaterialList.push_back(
            NewMaterial(std::string("Skin ") + kSkins[i].name, kSkins[i].color));
    }
    eng::Button* close = ButtonObj(s, page, "Shop Close Button", kCloseSize, {400, 650, 0}, kToggleColor);
    Label(s, close->gameObject(), "Close Text", kCloseSize, {0, 0, 0}, "X", 56, kWhite);
    close->onClick = [h] {
        if (auto* m = h.Get()) m->DoToggleShopMenu();
    };
}

void BuildToggles(eng::Scene& s, GameObject* home, UpgradeHandler* money, ShopHandler* shop) {
    eng::Handle<UpgradeHandler> hm = money;
    eng::Handle<ShopHandler> hs = shop;
    // Along the bottom edge, clear of a phone's home indicator.
    GameObject* bottom = ui::Layer(s, home, "Home Bottom Safe Area");
    bottom->AddComponent<eng::SafeAreaEdge>()->edge = eng::SafeAreaEdge::Edge::Bottom;
    eng::Button* upgrades =
        ButtonObj(s, bottom, "Home Upgrade Button", L::kToggleSize, L::kUpgradeToggle, kToggleColor);
    Label(s, upgrades->gameObject(), "Home Upgrade Text", L::kToggleSize, {0, 0, 0}, "UPGRADES", 42, kWhite);
    upgrades->onClick = [hm] {
        if (auto* m = hm.Get()) m->DoToggleUpgradeMenu();
    };
    eng::Button* skins =
        ButtonObj(s, bottom, "Home Shop Button", L::kToggleSize, L::kShopToggle, kToggleColor);
    Label(s, skins->gameObject(), "Home Shop Text", L::kToggleSize, {0, 0, 0}, "SKINS", 42, kWhite);
    skins->onClick = [hs] {
        if (auto* m = hs.Get()) m->DoToggleShopMenu();
    };
}

// ---------------------------------------------------------------------------------------------
// The reward on the result screen

struct Band {
    float from, to;
    const char* label;
    Rgba color;
};

void BuildRewardBar(eng::Scene& s, GameObject* result, AdHandler* ads) {
    GameObject* bar = Node(s, result, "RV Multiplier Obj", {760, 480}, L::kRewardBar);
    Picture(s, bar, "RV Multiplier Background", {760, 480}, {0, -70, 0}, kWhite);
    Label(s, bar, "RVM Result Caption", {600, 50}, {0, 120, 0}, "GEMS THIS LEVEL", 40, kInk);
    Picture(s, bar, "RVM Result Gem", {70, 70}, {-70, 55, 0}, kGemBlue, "gem");
    ads->RVMResultMoneyText = Label(s, bar, "RVM Result Money Text", {200, 80}, {30, 55, 0}, "0", 64, kInk);

    // The bands of the track, each side of the middle alike, at the cursor's height.
    const float y = ads->startPosition.y;
    const Band bands[] = {
        {ads->minX, -AdHandler::kOneAndHalfBand, "x1", {0.55f, 0.6f, 0.7f, 1}},
        {-AdHandler::kOneAndHalfBand, -AdHandler::kDoubleBand, "x1.5", {1.0f, 0.78f, 0.22f, 1}},
        {-AdHandler::kDoubleBand, AdHandler::kDoubleBand, "x2", {0.26f, 0.78f, 0.42f, 1}},
        {AdHandler::kDoubleBand, AdHandler::kOneAndHalfBand, "x1.5", {1.0f, 0.78f, 0.22f, 1}},
        {AdHandler::kOneAndHalfBand, ads->maxX, "x1", {0.55f, 0.6f, 0.7f, 1}}};
    GameObject* track = Node(s, bar, "RV Multiplier Track", {ads->maxX - ads->minX, 80}, {0, y, 0});
    for (const Band& b : bands) {
        Vec3 at{(b.from + b.to) / 2, 0, 0};
        Picture(s, track, "RV Multiplier Band", {b.to - b.from - 4, 80}, at, b.color, "rect");
        Label(s, track, "RV Multiplier Band Text", {b.to - b.from, 60}, at, b.label, 40, kInk);
    }
    GameObject* cursor = Node(s, bar, "Reward Cursor", {22, 120}, {ads->startPosition.x, y, 0});
    auto* cursorImg = cursor->AddComponent<eng::Image>();
    cursorImg->sprite = "rect";
    cursorImg->color = kInk;
    cursorImg->raycastTarget = false;
    ads->RewardCursorRectTrans = cursor->GetComponent<eng::RectTransform>();

    eng::Button* claim =
        ButtonObj(s, bar, "Rewarded Ad Button", {520, 130}, {0, -235, 0}, {0.72f, 0.3f, 0.02f, 1});
    Label(s, claim->gameObject(), "Rewarded Ad Text", {520, 130}, {0, 0, 0}, "CLAIM BONUS", 54, kWhite);
    eng::Handle<AdHandler> h = ads;
    claim->onClick = [h] {
        if (auto* a = h.Get()) a->DoDirectRewardedButtonClicked();
    };
    ads->RewardedAdButton = claim;
    // Slow near the ends of the track: at an end the cursor follows a quarter of the way each
    // step, from the slow-down range inwards all of it.
    ads->slowdownCurve = eng::FloatCurve::EaseInOut(0, 0.25f, 1, 1);
    ads->RVMultiplierObj = bar;
    bar->SetActive(false);
}
}  // namespace

void BuildEconomyScreens(eng::Scene& s, GameSaver* saver, const Screens& screens) {
    GUIHandler* gui = screens.gui;
    UpgradeHandler* money = saver->UpgradeHandler.Get();
    ShopHandler* shop = saver->ShopHandler.Get();
    AdHandler* ads = saver->AdHandler.Get();
    GameObject* home = gui->HomeUIGroup.Get();
    if (money && home) BuildUpgradePage(s, home, money);
    if (shop && home) BuildShopPage(s, home, shop);
    if (money && shop && home) BuildToggles(s, home, money, shop);
    if (ads)
        if (GameObject* result = gui->ResultUIGroup.Get()) BuildRewardBar(s, result, ads);

    // The summon button stays off (the merge board is not started), but its price label is there
    // for the money owner to keep up to date.
    if (MergeHandler* merge = saver->MergeHandler.Get())
        if (eng::Button* summon = gui->HomeSummonButton.Get())
            merge->SummonPriceText = Label(s, summon->gameObject(), "Home Summon Price Text", {170, 50},
                                           {0, -60, 0}, "100", 34, kWhite);

    // The finger pointer's mark wears the chosen skin.
    if (PlayerSaver* player = saver->PlayerSaver.Get())
        if (GameObject* pointer = player->PlayerMouseObj.Get())
            for (GameObject* child : pointer->children())
                if (auto* spot = child->GetComponent<eng::SpriteRenderer>()) {
                    if (shop) shop->FingerPointerSkinRenderer = spot;
                    break;
                }
}

}  // namespace scene
