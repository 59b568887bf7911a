/*
 * Counts down to the next interstitial while a game is started, and keeps the level's gem reward.
 * Init fills the timer, UpdateThis drains it, and readiness then holds until DoResetInterstitial.
 */
#include "economy/AdHandler.h"

#include <climits>

#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/UpdateHandler.h"

void AdHandler::Init() {
    DoResetInterstitial();
    EventHandler::GameResetEvent.Add(EventHandler::Bind<EventHandler::GameDelegate>(this, &AdHandler::OnResetGame));
}

void AdHandler::UpdateThis() {
    GameHandler* gh = GameHandler::Instance();
    GameSaver* gs = gh ? gh->GetGameSaver() : nullptr;
    if (!gs) return;
    if (gs->isGameStart) DoInterstitialCount();
}

// Needs a live GameHandler, which UpdateThis checks first. The flag rises one call after the timer
// runs out: 0.01 - 0.02 leaves -0.01, and the next call sets it.
void AdHandler::DoInterstitialCount() {
    if (nowInterstitialInterval > 0) {
        GameSaver* gs = GameHandler::Instance()->GetGameSaver();
        UpdateHandler* uh = gs ? gs->GetUpdateHandler() : nullptr;
        nowInterstitialInterval -= uh ? uh->GetNowDeltaTime() : 0.02f;
    } else {
        nowInterstitialInterval = 0;
        isReadyForInterstitial = true;
    }
}

void AdHandler::DoResetInterstitial() {
    isReadyForInterstitial = false;
    nowInterstitialInterval = maxInterstitialInterval;
}

void AdHandler::DoGrantFinalLevelRewardingGem(int amount) {
    // Summed in 64 bits and clamped, so INT_MAX + 1 stays INT_MAX.
    long long total = static_cast<long long>(FinalLevelRewardingGem) + amount;
    FinalLevelRewardingGem = total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<int>(total);
}

void AdHandler::OnResetGame(eng::GameObject*) {
    FinalLevelRewardingGem = 0;
    if (eng::GameObject* bar = RVMultiplierObj.Get()) bar->SetActive(false);
}
