/*
 * Takes a gift box off its slot, either opened or skipped, and passes a press on its button to the
 * ad handler. Both ways out share one step that hides the visuals and clears the link from both
 * ends. Opening then plays a particle effect, while skipping deactivates the whole object.
 */
#include "economy/UIGiftController.h"

#include "economy/AdHandler.h"
#include "economy/UISlotController.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

void UIGiftController::HideAndUnlink() {
    if (eng::GameObject* body = UIGiftMeshObj.Get()) body->SetActive(false);
    if (eng::GameObject* badge = UIDemoRVObj.Get()) badge->SetActive(false);
    // The slot's link is cleared only while it still names this gift, so a different gift linked
    // there since keeps its place.
    if (UISlotController* slot = NowFitUISlotController.Get())
        if (slot->NowFitUIGiftController.Get() == this) slot->NowFitUIGiftController = nullptr;
    NowFitUISlotController = nullptr;
}

void UIGiftController::DoOpenGift() {
    HideAndUnlink();
    if (eng::ParticleSystem* p = OpenParticle.Get()) p->Play();
}

void UIGiftController::DoSkipGift() {
    HideAndUnlink();
    gameObject()->SetActive(false);
}

void UIGiftController::OnGiftRewardedButtonClicked() {
    GameSaver* gs = Registry::Saver();
    AdHandler* ads = gs ? gs->GetAdHandler() : nullptr;
    // An opened or skipped box keeps its button; only the gift still waiting pays out.
    if (ads && ads->NowUIGiftController.Get() == this) ads->DoSendPlayerGiftReward();
}

void UIGiftController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(UIGiftMeshObj);
    map.Fix(UIDemoRVObj);
    map.Fix(OpenParticle);
}
