#pragma once
// A character standing on the merge board: its star count, the star colour on its body, the
// chosen skin, the wobble it plays whenever it lands somewhere, and the summon template that
// holds its fighting body.

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class UISlotController;
class SummonController;

class UICharacterController : public BaseGameScript {
    ENGINE_COMPONENT(UICharacterController)
  public:
    UICharacterController() { WantCallbacks(eng::kCallbackUpdate); }

    bool isWobbling = false;
    bool isSpawned = false;  // placed on the board
    int NowStarAmount = 0;
    float wobbleAmount = 25;     // degrees
    float rotationTime = 0.9f;   // seconds
    int wobbleInterval = 3;      // half-swings over rotationTime
    float originalRotation = 0;  // the body's z angle at Init, degrees
    float elapsedTime = 0;
    eng::Handle<eng::MeshRenderer> CharacterMesh;  // the body
    eng::Handle<eng::TextMesh> StarAmountText;
    std::vector<eng::Handle<eng::MeshRenderer>> SkinMeshsList;  // extra skin meshes
    eng::Handle<SummonController> NowSummonCharacterController;
    eng::Handle<UISlotController> NowFitSlotController;
    eng::Handle<eng::GameObject> SummonCharacterTemplate;  // carries a SummonController

    using BaseGameScript::Init;  // the scene-wide Init stays callable beside this one
    void Init(int starAmount);
    void DoSpawnCharacter();
    void DoBackToSlotPosition();
    void DoWobblingAnimation();
    void DoMouseEnter();
    void DoMouseExit();
    void DoUpgradeStar(bool merged);
    // The count on the label and star colour n − 1 on the body and every skin mesh. A count with
    // no star colour built (or before the board built them) keeps the body's look, with a warning.
    void DoDisplayStars(int n);
    // Skin 0 is the body itself with every extra mesh hidden; skin k ≥ 1 hides the body and
    // shows only extra mesh k − 1.
    void DoDisplayCharacter();
    // The wobble's angle after `elapsed` seconds (the body's world z rotation, degrees).
    float WobbleAngle(float elapsed) const;

    void Update() override;
    void RemapReferences(const eng::CloneMap& map) override;
};
