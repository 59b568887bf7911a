/*
 * Shows the chosen shop item's picture on a badge, or hides the badge for the plain skin. Refresh
 * compares the stored choice with the last one applied and does the work only on a change, so it
 * can be called every frame.
 */
#include "presentation/BatterySkinBadge.h"

#include "economy/ShopHandler.h"
#include "engine/Ui.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

void BatterySkinBadge::Refresh() {
    auto* ds = TechHandler::DatastoreHandler();
    const int skin = ds ? ds->GameDatabase().ShopNowChooseItemIndex : kPlainSkin;
    if (skin == applied_) return;
    GameSaver* gs = Registry::Saver();
    ShopHandler* shop = gs ? gs->GetShopHandler() : nullptr;
    if (!shop) return;  // asked again next frame
    const eng::Image* look = nullptr;
    if (skin > kPlainSkin && static_cast<size_t>(skin) < shop->ShopItemsUnlockedImageList.size())
        look = shop->ShopItemsUnlockedImageList[static_cast<size_t>(skin)].Get();
    if (eng::SpriteRenderer* emblem = Emblem.Get(); emblem && look) {
        emblem->sprite = look->sprite;
        // Takes the shop picture's tint but forces full opacity.
        emblem->color = {look->color.r, look->color.g, look->color.b, 1};
    }
    if (eng::GameObject* badge = BadgeObj.Get()) badge->SetActive(look != nullptr);
    // An index with no look (only stored data can hold one) shows the plain look.
    applied_ = skin;
    // applied_ keeps even an index without a look, so it is not looked up again.
    shown_ = look ? skin : kPlainSkin;
}
