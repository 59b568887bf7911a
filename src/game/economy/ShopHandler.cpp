/*
 * Keeps the stored skin flags and the chosen index in step with the page's buttons. Init first
 * makes the record fit the number of skins, so later calls can index it; buying and choosing then
 * change the record, and the page is redrawn from it. A purchase redraws the page through the
 * money owner's deduction, while a choice redraws it directly. A press refused for lack of money
 * or for a locked skin leaves the record as it was and shows the reason.
 */
#include "economy/ShopHandler.h"

#include <algorithm>
#include <string>

#include "economy/MergeHandler.h"
#include "economy/PurchaseRefusal.h"
#include "economy/UpgradeHandler.h"
#include "engine/Log.h"
#include "shell/EventHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
// Gives null both for an index past the list and for an entry whose object is missing, so the
// lists may differ in length.
template <class T>
T* At(const std::vector<eng::Handle<T>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

void Show(eng::Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}
}  // namespace

// Draws nothing: the page takes its look from a later DoRefreshShop, such as the one that follows
// a change of money or a reset.
void ShopHandler::Init() {
    DoInitShopDatabase();
    EventHandler::GameResetEvent.Add(
        EventHandler::Bind<EventHandler::GameDelegate>(this, &ShopHandler::OnResetGame));
}

void ShopHandler::DoInitShopDatabase() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    GameDatabase& db = ds->GameDatabase();
    auto& owned = db.ShopItemsUnlockedList;
    const size_t skins = ShopItemsButtonList.size();
    // An empty list is a fresh record; a shorter one comes from a record written for fewer skins.
    if (!owned.empty() && owned.size() < skins)
        eng::Log::Warning("ShopHandler: the stored skin list has " + std::to_string(owned.size()) +
                          " entries for " + std::to_string(skins) + " skins; the missing skins start locked");
    // Only the missing tail is added, so stored flags are never overwritten. With four skins an
    // empty record becomes owned, locked, locked, locked; a record of two flags gains two locked
    // ones.
    for (size_t i = owned.size(); i < skins; ++i) owned.push_back(i == 0);
    // Extra stored entries stay in the record (a later version may have those skins) but are
    // never shown or bought here.
    if (owned.size() > skins)
        eng::Log::Warning("ShopHandler: the stored skin list has " + std::to_string(owned.size()) +
                          " entries for " + std::to_string(skins) + " skins; the extra entries are ignored");
    // The negative test comes first because the cast would turn -1 into a huge number. With no
    // skins at all, every index fails and 0 is stored.
    if (db.ShopNowChooseItemIndex < 0 || static_cast<size_t>(db.ShopNowChooseItemIndex) >= skins) {
        eng::Log::Warning("ShopHandler: the stored chosen skin " + std::to_string(db.ShopNowChooseItemIndex) +
                          " is not one of the " + std::to_string(skins) + " skins; the first skin is chosen");
        db.ShopNowChooseItemIndex = 0;
    }
}

void ShopHandler::DoRefreshShop() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    const GameDatabase& db = ds->GameDatabase();
    const int chosen = db.ShopNowChooseItemIndex;
    const bool affordable = db.GamingMoney >= SkinPrice;
    // The shorter length bounds the loop, so neither extra stored flags nor a record not yet grown
    // is read out of range.
    const size_t count = std::min(db.ShopItemsUnlockedList.size(), ShopItemsButtonList.size());
    for (size_t i = 0; i < count; ++i) {
        const bool owned = db.ShopItemsUnlockedList[i];
        if (eng::Button* buy = At(ShopItemsButtonList, i)) {
            // A locked skin that costs too much keeps its buy button in view but disabled; an
            // owned skin loses the button altogether.
            buy->interactable = !owned && affordable;
            buy->gameObject()->SetActive(!owned);
        }
        Show(At(ShopItemsLockedImageList, i), !owned);
        Show(At(ShopItemsUnlockedImageList, i), owned);
        if (eng::Button* choose = At(ShopItemsChooseButtonList, i)) choose->interactable = owned;
        // The marker follows the stored choice even on a skin not owned (only stored data can
        // make that so).
        Show(At(ShopItemsChooseImageList, i), static_cast<int>(i) == chosen);
    }
}

void ShopHandler::DoToggleShopMenu() {
    IsShopMenuOut = !IsShopMenuOut;
    if (eng::GameObject* page = HomeShopPageObj.Get()) page->SetActive(IsShopMenuOut);
}

void ShopHandler::DoBuyShopItem(int index) {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds || index < 0 || index >= SkinCount()) return;
    auto& owned = ds->GameDatabase().ShopItemsUnlockedList;
    if (static_cast<size_t>(index) >= owned.size()) return;
    if (owned[static_cast<size_t>(index)]) {
        // Its buy button is hidden once owned; a second charge for the same skin would be lost money.
        eng::Log::Warning("ShopHandler: skin " + std::to_string(index) +
                          " is already owned; nothing charged");
        return;
    }
    GameSaver* gs = Registry::Saver();
    UpgradeHandler* money = gs ? gs->GetUpgradeHandler() : nullptr;
    if (!money) return;
    if (!money->DoCheckMoneyEnough(SkinPrice)) {
        eng::Button* buy = At(ShopItemsButtonList, static_cast<size_t>(index));
        purchase_refusal::Show(RefusalText.Get(), buy ? buy->gameObject() : nullptr,
                               purchase_refusal::kNotEnoughGems);
        return;
    }
    // The flag is set before the charge because the deduction redraws this page from the record;
    // the other way round, the skin would still be drawn as locked. Saving last puts the flag and
    // the lower balance on disk together.
    owned[static_cast<size_t>(index)] = true;
    money->DoDeductMoneyAmount(SkinPrice);  // refreshes this page and the upgrade page
    ds->SaveAllModelsToDisk();
}

void ShopHandler::DoChooseShopItem(int index) {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds || index < 0 || index >= SkinCount()) return;
    GameDatabase& db = ds->GameDatabase();
    // The length is tested before the flag is read, so a skin with no stored flag counts as
    // locked.
    if (static_cast<size_t>(index) >= db.ShopItemsUnlockedList.size() ||
        !db.ShopItemsUnlockedList[static_cast<size_t>(index)]) {
        eng::Button* use = At(ShopItemsChooseButtonList, static_cast<size_t>(index));
        purchase_refusal::Show(RefusalText.Get(), use ? use->gameObject() : nullptr,
                               purchase_refusal::kSkinLocked);
        return;
    }
    // Stored before the redraw, which reads the chosen index from the record to place the marker.
    db.ShopNowChooseItemIndex = index;
    DoRefreshShop();
    if (GameSaver* gs = Registry::Saver())
        if (MergeHandler* merge = gs->GetMergeHandler()) merge->DoRefreshCharacterSkin();
    DoDisplayFingerPointer(index);
}

// The look comes from the skin's unlocked image. If either the pointer or that image is missing,
// the pointer keeps its present look.
void ShopHandler::DoDisplayFingerPointer(int index) {
    eng::SpriteRenderer* spot = FingerPointerSkinRenderer.Get();
    eng::Image* look = At(ShopItemsUnlockedImageList, static_cast<size_t>(index));
    if (!spot || !look) return;
    spot->sprite = look->sprite;
    spot->color = {look->color.r, look->color.g, look->color.b, spot->color.a};
}

// Closes the page and redraws it; owned skins and the choice are left as they are.
void ShopHandler::OnResetGame(eng::GameObject*) {
    IsShopMenuOut = false;
    if (eng::GameObject* page = HomeShopPageObj.Get()) page->SetActive(false);
    DoRefreshShop();
}
