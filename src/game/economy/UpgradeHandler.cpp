/*
 * Keeps the player's money and upgrade levels in the stored record, prices the upgrades and
 * derives the bonuses from the levels. Init brings the levels into range before anything is priced
 * or drawn from them. A grant or a deduction writes the balance, flashes the label and redraws
 * both this page and the shop page, so callers need not redraw them. Neither saves to disk:
 * DoUpgrade does so itself once the level is raised, and other callers must do the same if the
 * change has to last.
 */
#include "economy/UpgradeHandler.h"

#include <climits>
#include <string>

#include "economy/EconomyViews.h"
#include "economy/MergeHandler.h"
#include "economy/PurchaseRefusal.h"
#include "economy/ShopHandler.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "shell/EventHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "utilities/Vesk2Library.h"

namespace {
// Money is a 32-bit count; a long run of income must not wrap it round to a debt.
int SaturatingAdd(int a, long long b) {
    // The sum is made in 64 bits and then cut to the int range: 2147483600 + 100 stays at
    // 2147483647 instead of turning negative.
    long long r = static_cast<long long>(a) + b;
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}
}  // namespace

int UpgradeHandler::StoredMoney() {
    auto* ds = TechHandler::DatastoreHandler();
    return ds ? ds->GameDatabase().GamingMoney : 0;
}

// A missing record or entry counts as level 1, which gives no bonus.
int UpgradeHandler::StoredLevel(size_t index) {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return 1;
    const auto& levels = ds->GameDatabase().UpgradesNowLevelList;
    return index < levels.size() ? levels[index] : 1;
}

void UpgradeHandler::Init() {
    DoInitUpgradeDatabase();
    // Writes the stored balance back unchanged; the point is to fill the money labels.
    SetMoney(StoredMoney());
    DoTuneUpgradesParameter();
    DoRefreshUpgrade();
    EventHandler::GameResetEvent.Add(
        EventHandler::Bind<EventHandler::GameDelegate>(this, &UpgradeHandler::OnResetGame));
}

void UpgradeHandler::DoInitUpgradeDatabase() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    auto& levels = ds->GameDatabase().UpgradesNowLevelList;
    // Upgrades without a stored level start at 1, and levels already stored keep their place.
    for (size_t i = levels.size(); i < UpgradesButtonList.size(); ++i) levels.push_back(1);
    // The stored record comes from outside: a level below 1 would price an upgrade at 12 or less
    // (or below nothing), one past the limit would overflow its price.
    bool low = false, high = false;
    // Taken by reference, so the corrected levels go into the record itself.
    for (auto& level : levels) {
        if (level < 1) {
            level = 1;
            low = true;
        } else if (level > kMaxUpgradeLevel) {
            level = kMaxUpgradeLevel;
            high = true;
        }
    }
    if (low) eng::Log::Warning("UpgradeHandler: stored upgrade levels below 1 were set to 1");
    if (high)
        eng::Log::Warning("UpgradeHandler: stored upgrade levels above " + std::to_string(kMaxUpgradeLevel) +
                          " were set to " + std::to_string(kMaxUpgradeLevel));
}

// Sets the labels and the record together, so that they agree. Without a datastore only the labels
// change.
void UpgradeHandler::SetMoney(int money) {
    std::string text = Vesk2Library::KMBMaker(money, false);
    for (auto* label : {&NowMoneyText, &HomeMoneyAmountText, &GamingMoneyAmountText})
        if (auto* t = label->Get()) t->text = text;
    if (auto* ds = TechHandler::DatastoreHandler()) ds->GameDatabase().GamingMoney = money;
}

void UpgradeHandler::DoGrantMoneyAmount(int amount) {
    SetMoney(SaturatingAdd(StoredMoney(), amount));
    DoFlashMoneyAmount(false);
    DoTuneUpgradesParameter();
    DoRefreshUpgrade();
    if (GameSaver* gs = Registry::Saver())
        if (ShopHandler* shop = gs->GetShopHandler()) shop->DoRefreshShop();
}

void UpgradeHandler::DoDeductMoneyAmount(int amount) {
    // The amount is widened before it is negated, since the negative of the lowest int does not
    // fit in an int. The balance is not checked here and can go below zero, so callers ask
    // DoCheckMoneyEnough first.
    SetMoney(SaturatingAdd(StoredMoney(), -static_cast<long long>(amount)));
    DoFlashMoneyAmount(true);
    DoTuneUpgradesParameter();
    DoRefreshUpgrade();
    if (GameSaver* gs = Registry::Saver())
        if (ShopHandler* shop = gs->GetShopHandler()) shop->DoRefreshShop();
}

void UpgradeHandler::DoFlashMoneyAmount(bool isRed) {
    eng::Text* label = NowMoneyText.Get();
    if (!label) return;
    eng::GameObject* obj = label->gameObject();
    auto& tweens = eng::Engine::Current().tweens();
    // Stops a shrink still running from an earlier flash, so that two of them do not drive the
    // same scale.
    tweens.Cancel(obj);
    obj->SetLocalScale(eng::Vec3::One() * 1.5f);
    label->color = isRed ? eng::Rgba{1, 0, 0, 1} : eng::Rgba{0, 1, 0, 1};
    eng::Handle<eng::Text> h = label;
    // The label may be gone when the shrink ends, so the callback holds a handle and checks it.
    tweens.Scale(obj, eng::Vec3::One(), 0.25f).SetOnComplete([h] {
        if (auto* t = h.Get()) t->color = {1, 1, 1, 1};
    });
}

// A balance equal to the price is enough. Without a datastore the balance counts as 0.
bool UpgradeHandler::DoCheckMoneyEnough(int amount) const {
    return StoredMoney() >= amount;
}

// The price of going up from nowLevel, rising by 8 a level: 20 at level 1, 28 at level 2, 52 at
// level 5.
int UpgradeHandler::DoCalculateUpgradeNeededMoney(int nowLevel) {
    // Levels are kept within 1..kMaxUpgradeLevel, where this fits; the clamp keeps a caller's
    // stray level from overflowing.
    long long price = static_cast<long long>(nowLevel) * 8 + 12;
    return price > INT_MAX ? INT_MAX : price < INT_MIN ? INT_MIN : static_cast<int>(price);
}

void UpgradeHandler::DoUpgrade(int index) {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds || index < 0) return;
    auto& levels = ds->GameDatabase().UpgradesNowLevelList;
    if (static_cast<size_t>(index) >= levels.size()) return;
    // At level 3 the price is 36; with exactly 36 in hand the balance drops to 0, the level
    // becomes 4 and both are saved together.
    int level = levels[static_cast<size_t>(index)];
    int price = DoCalculateUpgradeNeededMoney(level);
    if (level < kMaxUpgradeLevel && DoCheckMoneyEnough(price)) {
        DoDeductMoneyAmount(price);
        // The deduction refreshed the pages and may have touched the record: index afresh.
        ds->GameDatabase().UpgradesNowLevelList[static_cast<size_t>(index)] = level + 1;
        ds->SaveAllModelsToDisk();
    } else {
        eng::GameObject* button = static_cast<size_t>(index) < UpgradesButtonList.size() &&
                                          UpgradesButtonList[static_cast<size_t>(index)].Get()
                                      ? UpgradesButtonList[static_cast<size_t>(index)].Get()->gameObject()
                                      : nullptr;
        // At the top level that reason is shown even when money is short too.
        purchase_refusal::Show(
            RefusalText.Get(), button,
            level >= kMaxUpgradeLevel ? purchase_refusal::kTopLevel : purchase_refusal::kNotEnoughGems);
    }
    // The deduction's own refresh ran while the old level was still stored, so the bonuses and
    // rows are worked out again with the new one.
    DoTuneUpgradesParameter();
    DoRefreshUpgrade();
}

void UpgradeHandler::ShowPage(bool shown) {
    if (eng::GameObject* page = HomeUpgradePageObj.Get()) page->SetActive(shown);
}

void UpgradeHandler::DoToggleUpgradeMenu() {
    IsShopMenuOut = !IsShopMenuOut;
    ShowPage(IsShopMenuOut);
}

// Closes the page and redraws from the record; money and levels are kept.
void UpgradeHandler::OnResetGame(eng::GameObject*) {
    IsShopMenuOut = false;
    ShowPage(false);
    SetMoney(StoredMoney());
    DoTuneUpgradesParameter();
    DoRefreshUpgrade();
}

// The position in the level list decides the bonus, so the order of upgrades must not change.
// Level 1 gives nothing; level 5 gives 0.2 ball power, 4 extra gems or 0.2 fire size.
void UpgradeHandler::DoTuneUpgradesParameter() {
    ExtraBallPower = static_cast<float>(StoredLevel(0) - 1) * 0.05f;
    ExtraGemAmount = StoredLevel(1) - 1;
    ExtraFireSize = static_cast<float>(StoredLevel(2) - 1) * 0.05f;
}

void UpgradeHandler::DoRefreshUpgrade() {
    auto* ds = TechHandler::DatastoreHandler();
    if (ds) {
        const auto& levels = ds->GameDatabase().UpgradesNowLevelList;
        const int money = StoredMoney();
        // Runs over the stored levels, and each list on the page is checked for its own length
        // because the lists need not match.
        for (size_t i = 0; i < levels.size(); ++i) {
            const int level = levels[i];
            const int price = DoCalculateUpgradeNeededMoney(level);
            // A stored list longer than the page has rows: the extra levels stay, unshown.
            if (i < UpgradesNowLevelTextList.size())
                if (auto* t = UpgradesNowLevelTextList[i].Get()) t->text = "Lvl. " + std::to_string(level);
            if (i < UpgradesNowMoneyTextList.size())
                if (auto* t = UpgradesNowMoneyTextList[i].Get())
                    t->text = Vesk2Library::KMBMaker(price, false);
            // At the top level the banner is hidden and the button disabled, however much money
            // there is.
            const bool affordable = money >= price && level < kMaxUpgradeLevel;
            if (i < UpgradesBannerObjList.size())
                if (auto* banner = UpgradesBannerObjList[i].Get()) banner->SetActive(affordable);
            if (i < UpgradesButtonList.size())
                if (auto* b = UpgradesButtonList[i].Get()) b->interactable = affordable;
        }
    }
    // Every change of money puts the summon price back to its base.
    GameSaver* gs = Registry::Saver();
    // From here on nothing needs the datastore, so the summon price and button are reset even
    // without one.
    if (!gs) return;
    if (MergeHandler* merge = gs->GetMergeHandler()) {
        // This follows any call of the refresh, so a reset of the game or a refused upgrade brings
        // the base price back too.
        merge->NowSummonPrice = merge->OriginalSummonPrice;
        if (auto* t = merge->SummonPriceText.Get()) t->text = std::to_string(merge->NowSummonPrice);
    }
    // The summon button is enabled without looking at the balance.
    if (EconomyScreens* gui = ViewOf<EconomyScreens>(gs->GUIHandler))
        if (auto* b = gui->SummonButton()) b->interactable = true;
}
