/*
 * Copies what the economy's handlers hold and what their pages show into one JSON object. The
 * entry point asks the saver for each handler and leaves out the parts of those that are missing.
 * The small helpers at the top turn dead handles, short lists and missing labels into null or
 * false, so the dump also works on screens that are only partly built. Nothing here changes the
 * game's state.
 */
#include "scene/EconomyDump.h"

#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace scene {

namespace {
using json = nlohmann::ordered_json;

// The handlers keep parallel lists, one entry per row in each. An index past the end gives null,
// the same as a dead handle, so callers need just one check.
template <class T>
const T* At(const std::vector<eng::Handle<T>>& list, size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}
// A missing label becomes null, which keeps it apart from a label whose text is empty.
json TextOf(const eng::Text* t) {
    return t ? json(t->text) : json(nullptr);
}
// True only if the object and all its parents are active, so a button on a closed page does not
// count as shown.
bool Shown(const eng::Component* c) {
    return c && c->gameObject()->activeInHierarchy();
}
bool Shown(const eng::GameObject* o) {
    return o && o->activeInHierarchy();
}

json Upgrades(const UpgradeHandler& u) {
    json j = json::object();
    j["NowMoneyText"] = TextOf(u.NowMoneyText.Get());
    j["HomeMoneyAmountText"] = TextOf(u.HomeMoneyAmountText.Get());
    j["GamingMoneyAmountText"] = TextOf(u.GamingMoneyAmountText.Get());
    json page = json::object();
    page["IsShopMenuOut"] = u.IsShopMenuOut;
    page["shown"] = Shown(u.HomeUpgradePageObj.Get());
    json rows = json::array();
    // The button list sets the number of rows; the other lists are read by the same index and may
    // be shorter.
    for (size_t i = 0; i < u.UpgradesButtonList.size(); ++i) {
        json r = json::object();
        r["level"] = TextOf(At(u.UpgradesNowLevelTextList, i));
        r["price"] = TextOf(At(u.UpgradesNowMoneyTextList, i));
        const eng::GameObject* banner = At(u.UpgradesBannerObjList, i);
        // Looks at the banner's own switch and not at its parents, so the value is right even
        // while the page is closed. The page's own visibility is reported in "shown".
        r["banner"] = banner && banner->activeSelf();
        const eng::Button* b = At(u.UpgradesButtonList, i);
        r["interactable"] = b && b->interactable;
        rows.push_back(std::move(r));
    }
    page["rows"] = std::move(rows);
    j["upgradePage"] = std::move(page);
    j["ExtraBallPower"] = u.ExtraBallPower;
    j["ExtraGemAmount"] = u.ExtraGemAmount;
    j["ExtraFireSize"] = u.ExtraFireSize;
    return j;
}

json Shop(const ShopHandler& s) {
    json page = json::object();
    page["IsShopMenuOut"] = s.IsShopMenuOut;
    page["shown"] = Shown(s.HomeShopPageObj.Get());
    auto* ds = TechHandler::DatastoreHandler();
    json skins = json::array();
    for (size_t i = 0; i < s.ShopItemsButtonList.size(); ++i) {
        json k = json::object();
        // The conditional yields a vector by value, and binding it to a const reference keeps it
        // alive until the end of this pass. The empty vector stands in when there is no datastore,
        // so every skin then reads as not owned.
        const auto& owned = ds ? ds->GameDatabase().ShopItemsUnlockedList : std::vector<bool>{};
        // The bounds check comes first, so a saved list with fewer entries than the shop has items
        // counts the rest as not owned.
        k["owned"] = i < owned.size() && owned[i];
        const eng::Button* buy = At(s.ShopItemsButtonList, i);
        // Buyable needs the button switched on as well as interactable. As with the banners, the
        // parents are ignored, so a closed page still gives an answer.
        k["buyable"] = buy && buy->gameObject()->activeSelf() && buy->interactable;
        const eng::Button* choose = At(s.ShopItemsChooseButtonList, i);
        k["choosable"] = choose && choose->interactable;
        const eng::Image* marker = At(s.ShopItemsChooseImageList, i);
        k["marker"] = marker && marker->gameObject()->activeSelf();
        skins.push_back(std::move(k));
    }
    page["skins"] = std::move(skins);
    // Without a renderer the key is left out and not set to null.
    if (const eng::SpriteRenderer* spot = s.FingerPointerSkinRenderer.Get())
        page["fingerPointer"] = spot->sprite;
    return page;
}

json Reward(const AdHandler& a) {
    json r = json::object();
    const eng::Button* button = a.RewardedAdButton.Get();
    // Shown is false for a null button, and the && then stops before the pointer is used. The
    // order of the two tests matters.
    r["button"] = Shown(button) && button->interactable;
    const eng::RectTransform* cursor = a.RewardCursorRectTrans.Get();
    r["cursorX"] = cursor ? json(cursor->anchoredPosition().x) : json(nullptr);
    r["isStopCursor"] = a.isStopCursor;
    r["nowMultiple"] = a.nowMultiple;
    r["bar"] = Shown(a.RVMultiplierObj.Get());
    r["earnedText"] = TextOf(a.RVMResultMoneyText.Get());
    return r;
}
}  // namespace

json EconomyDump(const GameSaver& saver) {
    json e = json::object();
    // The upgrade values are merged into the top level, while the shop and the reward get keys of
    // their own. A new key in Upgrades must therefore not clash with one set below, which would
    // overwrite it.
    if (const UpgradeHandler* u = saver.GetUpgradeHandler()) e.update(Upgrades(*u));
    if (const ShopHandler* s = saver.GetShopHandler()) e["shopPage"] = Shop(*s);
    if (const AdHandler* a = saver.GetAdHandler()) {
        e["reward"] = Reward(*a);
        e["interstitial"] = json{{"nowInterstitialInterval", a->nowInterstitialInterval},
                                 {"isReadyForInterstitial", a->isReadyForInterstitial}};
    }
    if (const MergeHandler* m = saver.GetMergeHandler()) e["NowSummonPrice"] = m->NowSummonPrice;
    return e;
}

}  // namespace scene
