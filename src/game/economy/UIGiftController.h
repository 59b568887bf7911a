#pragma once
// A gift box sitting on an empty merge slot. Opening it summons a character there; skipping it
// takes it away. Either way the gift and its slot forget each other.

#include "engine/Object.h"
#include "engine/Particles.h"
#include "shell/BaseGameScript.h"

class UISlotController;

class UIGiftController : public BaseGameScript {
    ENGINE_COMPONENT(UIGiftController)
  public:
    eng::Handle<eng::GameObject> UIGiftMeshObj;  // the box's body
    eng::Handle<eng::GameObject> UIDemoRVObj;    // the badge marking it as a reward
    eng::Handle<eng::ParticleSystem> OpenParticle;
    eng::Handle<UISlotController> NowFitUISlotController;

    void DoOpenGift();
    void DoSkipGift();
    // The gift's own button.
    void OnGiftRewardedButtonClicked();
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    void HideAndUnlink();
};
