#pragma once
// Interstitial pacing and the level's reward bookkeeping. No advertisement is ever shown: the
// interstitial request always answers that none was. The end screen's reward multiplier and the
// gift box join when the screens are built.

#include "platform/Object.h"
#include "shell/BaseGameScript.h"

class AdHandler : public BaseUpdate {
    ENGINE_COMPONENT(AdHandler)
public:
    bool isReadyForInterstitial = false;
    float maxInterstitialInterval = 40;
    float nowInterstitialInterval = 0;
    int FinalLevelRewardingGem = 0;
    // The end screen's reward multiplier bar (scene); hidden on reset and after a won level.
    eng::Handle<eng::GameObject> RVMultiplierObj;

    // Unlike most scripts this one writes no initialisation line.
    void Init() override;
    void UpdateThis() override;
    void DoInterstitialCount();
    void DoReadyInterstitial() { isReadyForInterstitial = true; }
    void DoResetInterstitial();
    bool DoStartInterstitial() { return false; }
    void DoGrantFinalLevelRewardingGem(int amount);
    void OnResetGame(eng::GameObject* sender);
};
