#pragma once
// The merge board of summoned characters. This game does not start it: nothing initialises the
// board, and no character is ever placed on it. What the rest of the economy reaches of it lives
// here: the summon price that every change of money sets back to its base, the label showing it,
// and the skin redraw of the characters on the board (none, in this game).

#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "shell/BaseGameScript.h"

// A character standing on the merge board; here only the part that wears the chosen skin.
class UICharacterController : public BaseGameScript {
    ENGINE_COMPONENT(UICharacterController)
  public:
    eng::Handle<eng::MeshRenderer> CharacterMesh;               // the body
    std::vector<eng::Handle<eng::MeshRenderer>> SkinMeshsList;  // extra skin meshes

    // Skin 0 is the body itself with every extra mesh hidden; skin k ≥ 1 hides the body and
    // shows only extra mesh k − 1.
    void DoDisplayCharacter();
};

class MergeHandler : public BaseGameScript {
    ENGINE_COMPONENT(MergeHandler)
  public:
    bool isDraggingCharacter = false;
    int NowSummonStar = 1;
    int NowSummonPrice = 100;
    int OriginalSummonPrice = 100;
    int LimitStarAmount = 11;
    std::vector<eng::Handle<UICharacterController>> NowAllUICharactersList;
    eng::Handle<eng::Text> SummonPriceText;  // the summon price in plain decimal

    // Redraws every character on the board with the chosen skin.
    void DoRefreshCharacterSkin();
};
