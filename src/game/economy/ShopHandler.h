#pragma once
// The skin page of the home screen: a row of skins, each locked or owned, each bought for the same
// price, one of them chosen. The first skin is owned from the start. Buying spends money through
// the money owner and saves the record at once; choosing an owned skin stores its index and
// redraws what wears it: the merge board's characters and the player's finger pointer.

#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "puzzle/PuzzleViews.h"
#include "shell/BaseGameScript.h"

class ShopHandler : public BaseGameScript, public PuzzleShop {
    ENGINE_COMPONENT(ShopHandler)
  public:
    bool IsShopMenuOut = false;  // the skin page is shown
    // Entry i of every list belongs to skin i (scene); the buy buttons' count is the number of skins.
    std::vector<eng::Handle<eng::Button>> ShopItemsButtonList;
    std::vector<std::shared_ptr<eng::Material>> ShopItemsMaterialList;  // configured; not applied here
    std::vector<eng::Handle<eng::Image>> ShopItemsLockedImageList;
    std::vector<eng::Handle<eng::Image>> ShopItemsUnlockedImageList;
    std::vector<eng::Handle<eng::Image>> ShopItemsChooseImageList;  // the chosen marker
    std::vector<eng::Handle<eng::Button>> ShopItemsChooseButtonList;
    eng::Handle<eng::GameObject> HomeShopPageObj;
    int SkinPrice = 1000;
    // The finger pointer's mark on the board; it takes the chosen skin's picture and colour (its
    // own transparency stays), so a purchase shows in the battery game too.
    eng::Handle<eng::SpriteRenderer> FingerPointerSkinRenderer;
    // The page's line that says why a press bought or chose nothing (scene).
    eng::Handle<eng::Text> RefusalText;

    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    // Grows the stored owned list to one flag per skin (the first owned), and puts a stored choice
    // outside the skins back on the first skin.
    void DoInitShopDatabase();
    void DoRefreshShop();
    void DoToggleShopMenu();
    void DoBuyShopItem(int index);
    void DoChooseShopItem(int index) override;
    void OnResetGame(eng::GameObject* sender);

    int SkinCount() const { return static_cast<int>(ShopItemsButtonList.size()); }

  private:
    void DoDisplayFingerPointer(int index);
};
