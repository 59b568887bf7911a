/*
 * Drives a round by flipping flags on the shared GameSaver and scheduling delayed calls that
 * finish each phase. Ready, start and end change their flags at once but raise their events only
 * after the delay, so listeners hear of a phase when its animation time is over. Presses reach
 * OnInput, which starts a ready round or restarts a lost one; points reach DoScored, which can end
 * the round by meeting the goals, and EndCompletion then records the outcome. Init must run first,
 * since Saver() finds no registry before it.
 */
#include "shell/GameManager.h"

#include <string>

#include "economy/AdHandler.h"
#include "economy/UpgradeHandler.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "puzzle/LevelSaver.h"
#include "shell/EventHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

// The game GUI, camera rig and joystick are not part of the scene yet. Where the flow hands them
// work (start and end animations, score and fever displays, gems, goal cards, the home screen, the
// end camera, the joystick), it does so once they join the registry; until then those steps are
// skipped and the flow's own state, timing and records behave exactly as they will with them.

GameSaver* GameManager::Saver() const { return gameSaver.Get(); }

// Gives 1 when the registry or its level saver is missing.
int GameManager::NowLevel() const {
    GameSaver* gs = Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    return ls ? ls->GetNowLevel() : 1;
}

void GameManager::Init() {
    // Looked up before the events are registered, so a handler called straight afterwards already
    // finds the registry.
    gameSaver = GetComponent<GameSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

// Fever is switched off here but its count is kept, unlike in DoFeverTimeDisable: a full count
// carries over, and the delayed call in StartGame offers fever again.
void GameManager::DoResetGame() {
    GameSaver* gs = Saver();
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
    StopRoutine(kHeartBeatRoutine);
    // The win slow motion lowers the time scale, and a new round must not begin slowed.
    eng::Engine::Current().time().timeScale = 1;
    EventHandler::DoGameResetEvent(gameObject());
}

void GameManager::DoReadyGame() {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameStartBlocked = true;
    gs->isGameReady = true;
    gs->isGameReadyAnimating = true;
    AdHandler* ads = gs->GetAdHandler();
    bool interstitialShown = ads && ads->DoStartInterstitial();

    // Phase delays are not tied to any object: a reset does not cancel them.
    auto& tweens = eng::Engine::Current().tweens();
    // The delayed calls can outlive both objects, so they hold handles and look them up again when
    // they run.
    eng::Handle<GameSaver> saver = gs;
    eng::Handle<GameManager> self = this;
    float delay = gs->GetGameBlockTime();
    tweens.DelayedCall(delay, [saver] {
        if (GameSaver* s = saver.Get()) s->isGameReadyBlocked = false;
    });
    tweens.DelayedCall(delay, [saver, self, interstitialShown] {
        GameSaver* s = saver.Get();
        GameManager* gm = self.Get();
        if (!s || !gm) return;
        if (interstitialShown)
            if (AdHandler* a = s->GetAdHandler()) {
                // Only a round that opened with an interstitial refills the interval; otherwise
                // both fields stay as they were.
                a->isReadyForInterstitial = false;
                a->nowInterstitialInterval = a->maxInterstitialInterval;
            }
        s->isGameReadyAnimating = false;
        EventHandler::DoGameReadyEvent(gm->gameObject());
    });
}

// Refuses a second start and a start after the end, which StartGame itself does not check.
// StartGame raises isGameStart at once, so a press during the start animation is refused too.
void GameManager::DoStartGame() {
    GameSaver* gs = Saver();
    if (!gs || gs->isGameStart || gs->isGameEnd) return;
    StartGame();
}

void GameManager::StartGame() {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameEndBlocked = true;
    gs->isGameStart = true;
    gs->isGameStartAnimating = true;

    auto& tweens = eng::Engine::Current().tweens();
    eng::Handle<GameSaver> saver = gs;
    eng::Handle<GameManager> self = this;
    tweens.DelayedCall(kStartAnimationSeconds, [saver] {
        if (GameSaver* s = saver.Get()) s->isGameStartBlocked = false;
    });
    tweens.DelayedCall(kStartAnimationSeconds, [saver, self] {
        GameSaver* s = saver.Get();
        GameManager* gm = self.Get();
        if (!s || !gm) return;
        s->isGameStartAnimating = false;
        // A count kept from an earlier round may already be full. Without this check fever would
        // not be offered until the next points came in.
        if (s->GetNowFeverTimeNeededCount() >= s->MaxFeverTimeNeededCount) gm->DoFeverTimeEnable();
        eng::Engine::Current().analytics().GameStarted(std::to_string(gm->NowLevel()));
        EventHandler::DoGameStartEvent(gm->gameObject());
    });
}

// Both round flags change before the delay, so points scored during the end animation cannot end
// the round again: running() in DoDeductGoal is already false. There is no such check here, so a
// direct caller must make sure the round is still running.
void GameManager::DoEndGame(bool succeed) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameReady = false;
    gs->isGameStart = false;
    gs->isGameEnd = true;
    gs->isGameEndAnimating = true;

    auto& tweens = eng::Engine::Current().tweens();
    eng::Handle<GameSaver> saver = gs;
    eng::Handle<GameManager> self = this;
    float delay = succeed ? kWinEndSeconds : kLossEndSeconds;
    tweens.DelayedCall(delay, [saver] {
        if (GameSaver* s = saver.Get()) s->isGameEndBlocked = false;
    });
    tweens.DelayedCall(delay, [self, succeed] {
        if (GameManager* gm = self.Get()) gm->EndCompletion(succeed);
    });
}

void GameManager::EndCompletion(bool succeed) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameEndAnimating = false;
    LevelSaver* ls = gs->GetLevelSaver();
    auto* ds = TechHandler::DatastoreHandler();
    if (succeed) {
        if (ls) {
            // The level moves on before it is copied to the database, so winning level 4 stores 5
            // there.
            ls->SetNowLevel(ls->GetNowLevel() + 1);
            if (ds) ds->GameDatabase().GamingFinalLevel = ls->GetNowLevel();
            ls->IsLevelGifted = false;
        }
        gs->isGameEndFailed = false;
        // Drops tweens tied to this object, so an earlier slow-motion ramp cannot write the time
        // scale alongside the new one.
        eng::Engine::Current().tweens().Cancel(gameObject());
        RunWinSlowMotion();
    } else {
        gs->isGameEndFailed = true;
    }
    // Equalling the best score writes nothing.
    if (gs->GetNowBestScore() < gs->GetNowGamingScore()) {
        gs->SetNowBestScore(gs->GetNowGamingScore());
        if (ds) ds->GameDatabase().GamingBestScore = gs->GetNowBestScore();
    }
    eng::Engine::Current().analytics().GameFinished(succeed, static_cast<double>(gs->GetNowGamingScore()),
                                                    std::to_string(NowLevel()));
    // Raised last, so listeners already see the new level, the best score and the failed flag.
    EventHandler::DoGameEndEvent(gameObject());
}

// Ramps the time scale from 1 to 0.2, holds it, then ramps back: 0.25 + 0.2 + 0.25, or 0.7 seconds
// on the tweens' clock. Each leg is tied to the game object, so cancelling its tweens stops the
// chain wherever it is.
void GameManager::RunWinSlowMotion() {
    auto& tweens = eng::Engine::Current().tweens();
    eng::GameObject* self = gameObject();
    auto setScale = [](float v) { eng::Engine::Current().time().timeScale = v; };
    eng::Handle<eng::GameObject> h = self;
    tweens.Value(self, 1.0f, 0.2f, 0.25f, setScale).SetOnComplete([h, setScale] {
        eng::GameObject* o = h.Get();
        if (!o) return;
        eng::Engine::Current().tweens().DelayedCall(o, 0.2f, [h, setScale] {
            if (eng::GameObject* o2 = h.Get()) eng::Engine::Current().tweens().Value(o2, 0.2f, 1.0f, 0.25f, setScale);
        });
    });
}

void GameManager::DoFirstGame() {
    DoResetGame();
    DoReadyGame();
}

// The goal is deducted last because that may end the round, and by then the score, fever count and
// reward must include these points.
void GameManager::DoScored(eng::GameObject*, int score, bool isFeverSkill, LevelGoalType goalType) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->SetNowGamingScore(gs->GetNowGamingScore() + score);
    // Points made by the fever skill do not charge the next fever.
    if (!isFeverSkill) DoIncreaseFeverTimeCount(score);
    AdHandler* ads = gs->GetAdHandler();
    int levelReward = ads ? ads->FinalLevelRewardingGem : 0;
    // The cap is checked before this score is added, so the reward may end a little above it.
    if (levelReward < gs->MaxFinalReward) {
        if (UpgradeHandler* money = gs->GetUpgradeHandler()) money->DoGrantMoneyAmount(score);
        // Where the flying gem starts; drawn even before the GUI exists, so the random sequence
        // the rest of the game sees is the same with and without it.
        int gemX = eng::Random::Range(350, 450);
        int gemY = eng::Random::Range(950, 1050);
        (void)gemX;
        (void)gemY;
        if (ads) ads->DoGrantFinalLevelRewardingGem(score);
    }
    DoDeductGoal(score, goalType);
}

void GameManager::DoDeductGoal(int amount, LevelGoalType goalType) {
    GameSaver* gs = Saver();
    if (!gs) return;
    LevelSaver* ls = gs->GetLevelSaver();
    std::shared_ptr<GoalMap> goals = ls ? ls->GetNowLevelContent().goalsList : nullptr;
    // Goals are deducted in any phase, but only a running round can be ended by them.
    auto running = [gs] { return gs->isGameStart && !gs->isGameEnd; };
    if (!goals || goals->empty()) {
        // No goals at all counts as every goal met.
        if (running()) DoEndGame(true);
        return;
    }
    for (auto& [type, remaining] : *goals) {
        if (type != goalType) continue;
        // Widened so the subtraction cannot overflow, then held at zero: 3 remaining less 5 gives
        // -2 and stores 0.
        long long left = static_cast<long long>(remaining) - amount;
        remaining = left <= 0 ? 0 : static_cast<int>(left);
    }
    // Goals of the other types count here too, so one finished type does not win the round alone.
    bool allMet = true;
    for (auto& entry : *goals)
        if (entry.second > 0) allMet = false;
    if (allMet && running()) DoEndGame(true);
}

// Points are not counted while fever is on offer or its skill is running.
void GameManager::DoIncreaseFeverTimeCount(int count) {
    GameSaver* gs = Saver();
    if (!gs || gs->isFeverActive || gs->isFeverSkilling) return;
    long long total = static_cast<long long>(gs->GetNowFeverTimeNeededCount()) + count;
    if (total < gs->MaxFeverTimeNeededCount) {
        gs->SetNowFeverTimeNeededCount(static_cast<int>(total));
    } else {
        DoFeverTimeEnable();
        // Stores the maximum, not the total: with a maximum of 50, 45 + 10 keeps 50.
        gs->SetNowFeverTimeNeededCount(gs->MaxFeverTimeNeededCount);
    }
}

void GameManager::DoFeverTimeEnable() {
    GameSaver* gs = Saver();
    if (!gs || gs->isFeverActive) return;
    // The flag goes up before the routine starts, because HeartBeat quits when it finds it down.
    gs->isFeverActive = true;
    StopRoutine(kHeartBeatRoutine);
    StartRoutine(kHeartBeatRoutine, HeartBeat());
}

void GameManager::DoFeverTimeDisable() {
    GameSaver* gs = Saver();
    if (!gs || !gs->isFeverActive) return;
    gs->isFeverActive = false;
    StopRoutine(kHeartBeatRoutine);
    // Emptied so that the next fever has to be earned from zero.
    gs->SetNowFeverTimeNeededCount(0);
}

eng::Routine GameManager::HeartBeat() {
    // While fever time is offered, a ghost of the fever icon leaves it every half second (drawn by
    // the GUI once it exists).
    for (;;) {
        // The registry is read afresh after every wait, so the loop ends by itself once fever is
        // off or the registry is gone.
        GameSaver* gs = Saver();
        if (!gs || !gs->isFeverActive) co_return;
        co_await eng::WaitForSeconds(0.5f);
    }
}

void GameManager::DoInputEvent() { EventHandler::DoInputEvent(gameObject()); }
void GameManager::DoInputDownEvent() { EventHandler::DoInputDownEvent(gameObject()); }
void GameManager::DoInputUpEvent() { EventHandler::DoInputUpEvent(gameObject()); }

// In a started round a press only ends the tutorial, and not before the start animation is over.
// After a loss both the ready and start flags are down, so the press falls through to the restart
// below; a win is not restarted from here.
void GameManager::OnInput(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs) return;  // before Init
    if (gs->isGameReady || gs->isGameStart) {
        if (gs->isGameStart) {
            if (!gs->isGameEnd && !gs->isGameStartAnimating && gs->isGameTutorialing) gs->isGameTutorialing = false;
            return;
        }
        if (!gs->isGameEnd && !gs->isGameReadyAnimating) {
            DoStartGame();
            return;
        }
    }
    if (gs->isGameEnd && gs->isGameEndFailed && !gs->isGameEndAnimating) {
        DoResetGame();
        DoReadyGame();
    }
}

// isDrag pairs presses with releases: a repeated press, or a release without a press, changes
// nothing.
void GameManager::OnInputDown(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs || gs->isDrag) return;
    gs->isDrag = true;
}

void GameManager::OnInputUp(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs || !gs->isDrag) return;
    gs->isDrag = false;
}
