#include "shell/GameManager.h"

#include "shell/EventHandler.h"
#include "shell/GameSaver.h"

void GameManager::Init() {
    gameSaver = GetComponent<GameSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

void GameManager::DoResetGame() {
    GameSaver* gs = gameSaver.Get();
    if (!gs) return;
    gs->isDrag = false;
    gs->isGameReady = false;
    gs->isGameReadyBlocked = true;
    gs->SetNowGamingScore(0);
    gs->isGameReadyAnimating = false;
    gs->isGameStart = false;
    gs->isGameStartBlocked = false;
    gs->isGameStartAnimating = false;
    gs->isGameEnd = false;
    gs->isGameEndBlocked = false;
    gs->isGameEndAnimating = false;
    gs->isGameEndingReward = false;
    gs->isFeverActive = false;
    gs->isFeverSkilling = false;
    gs->isGameTutorialing = false;
    // The fever icon and its heart-beat belong to the game GUI, which resets them once it exists.
    eng::Engine::Current().time().timeScale = 1;
    EventHandler::DoGameResetEvent(gameObject());
}

void GameManager::DoReadyGame() {
    GameSaver* gs = gameSaver.Get();
    if (!gs) return;
    gs->isGameStartBlocked = true;
    gs->isGameReady = true;
    gs->isGameReadyAnimating = true;
    // No ad handler yet, so no interstitial is ever shown at ready.
    auto& tweens = eng::Engine::Current().tweens();
    eng::Handle<GameSaver> saver = gs;
    eng::Handle<eng::GameObject> self = gameObject();
    float delay = gs->GetGameBlockTime();
    // Phase delays are not tied to any object: a reset does not cancel them.
    tweens.DelayedCall(delay, [saver] {
        if (GameSaver* s = saver.Get()) s->isGameReadyBlocked = false;
    });
    tweens.DelayedCall(delay, [saver, self] {
        GameSaver* s = saver.Get();
        if (!s) return;
        s->isGameReadyAnimating = false;
        EventHandler::DoGameReadyEvent(self.Get());
    });
}

void GameManager::DoInputEvent() { EventHandler::DoInputEvent(gameObject()); }
void GameManager::DoInputDownEvent() { EventHandler::DoInputDownEvent(gameObject()); }
void GameManager::DoInputUpEvent() { EventHandler::DoInputUpEvent(gameObject()); }

void GameManager::OnInput(eng::GameObject*) {
    // The tap rules (start, dismiss a hint, retry after a loss) arrive with the rest of the
    // play-through flow; until then a tap only reaches the subscribers.
}

void GameManager::OnInputDown(eng::GameObject*) {
    GameSaver* gs = gameSaver.Get();
    if (!gs || gs->isDrag) return;
    gs->isDrag = true;
}

void GameManager::OnInputUp(eng::GameObject*) {
    GameSaver* gs = gameSaver.Get();
    if (!gs || !gs->isDrag) return;
    gs->isDrag = false;
}
