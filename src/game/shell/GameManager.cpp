/*
 * Drives a play-through from reset to ready, start and end by setting flags on the GameSaver, and
 * raises the matching event at each phase. Ready, start and end each set their flags at once and
 * finish in a delayed call, which lifts the blocking and animating flags and then raises the
 * event. Those delays are tied to a round number that DoResetGame raises, so an abandoned
 * play-through cannot finish late. During play DoScored feeds the score, the fever count, the
 * money and the goals, and meeting the last goal ends the game. Taps arrive in OnInput, which
 * reads the flags to decide whether they start, continue or retry.
 */
#include "shell/GameManager.h"

#include <algorithm>
#include <string>

#include "economy/AdHandler.h"
#include "economy/UpgradeHandler.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/Joystick.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LevelStars.h"
#include "puzzle/UIGoalController.h"
#include "shell/EventHandler.h"
#include "shell/GameAnalytics.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "utilities/Vesk2Library.h"

// The joystick is not part of the scene yet: press and release only keep the drag flag.

GameSaver* GameManager::Saver() const {
    return gameSaver.Get();
}

GUIHandler* GameManager::Gui() const {
    GameSaver* gs = Saver();
    return gs ? gs->GetGUIHandler() : nullptr;
}

void GameManager::SetFeverIconScale(float scale) {
    GUIHandler* gui = Gui();
    if (auto* icon = gui ? gui->GamingFeverTimeIconImage.Get() : nullptr)
        icon->gameObject()->SetLocalScale(eng::Vec3::One() * scale);
}

// Falls back to level 1 when there is no saver or level saver.
int GameManager::NowLevel() const {
    GameSaver* gs = Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    return ls ? ls->GetNowLevel() : 1;
}

// The saver is looked up on this same game object. Until this has run Saver() yields nothing,
// which is why the methods here test it before doing anything.
void GameManager::Init() {
    gameSaver = GetComponent<GameSaver>();
    _RegisterEvent();
    BaseGameScript::Init();
}

void GameManager::DoResetGame() {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isDrag = false;
    gs->isGameReady = false;
    // Stays blocked until the delay set up in DoReadyGame has passed.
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
    SetFeverIconScale(1);
    StopRoutine(kHeartBeatRoutine);
    // Makes every pending RoundDelayedCall void: a delay made in round 3 finds round 4 when it
    // fires and does nothing.
    ++nowRound_;
    // A win's slow motion may still be running; left alone it would keep writing the time scale
    // into the next level.
    eng::Engine::Current().tweens().Cancel(gameObject());
    eng::Engine::Current().time().timeScale = 1;
    // Raised last, so handlers find the flags, the score and the time scale already reset.
    EventHandler::DoGameResetEvent(gameObject());
}

// Expects DoResetGame to have run just before, since that call sets the flags this one builds on
// and starts the round its delays belong to.
void GameManager::DoReadyGame() {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameStartBlocked = true;
    gs->isGameReady = true;
    gs->isGameReadyAnimating = true;
    AdHandler* ads = gs->GetAdHandler();
    bool interstitialShown = ads && ads->DoStartInterstitial();

    float delay = gs->GetGameBlockTime();
    RoundDelayedCall(delay, [](GameSaver& s, GameManager&) { s.isGameReadyBlocked = false; });
    RoundDelayedCall(delay, [interstitialShown](GameSaver& s, GameManager& gm) {
        // After a shown interstitial the waiting interval starts again from its maximum, counted
        // from the end of the ready delay.
        if (interstitialShown)
            if (AdHandler* a = s.GetAdHandler()) {
                a->isReadyForInterstitial = false;
                a->nowInterstitialInterval = a->maxInterstitialInterval;
            }
        s.isGameReadyAnimating = false;
        if (GUIHandler* gui = s.GetGUIHandler())
            if (eng::GameObject* home = gui->HomeUIGroup.Get()) home->SetActive(true);
        EventHandler::DoGameReadyEvent(gm.gameObject());
    });
}

// The guarded way in: a game already started or ended is left alone. StartGame itself makes no
// such check, so calling it twice would schedule the start twice.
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
    if (GUIHandler* gui = Gui()) gui->DoReadyToStartGame();

    RoundDelayedCall(kStartAnimationSeconds,
                     [](GameSaver& s, GameManager&) { s.isGameStartBlocked = false; });
    // The start counts as done only here, after the animation. A play-through reset before then
    // sends no start report and raises no start event.
    RoundDelayedCall(kStartAnimationSeconds, [](GameSaver& s, GameManager& gm) {
        s.isGameStartAnimating = false;
        if (GUIHandler* gui = s.GetGUIHandler())
            gui->SetFeverTimePercent(static_cast<float>(s.GetNowFeverTimeNeededCount()) /
                                     static_cast<float>(s.MaxFeverTimeNeededCount));
        // DoResetGame clears the fever flags but not the count, so a count filled in the last
        // play-through offers fever again as soon as this one starts.
        if (s.GetNowFeverTimeNeededCount() >= s.MaxFeverTimeNeededCount) gm.DoFeverTimeEnable();
        eng::Engine::Current().analytics().Report(GameAnalytics::GameStarted(std::to_string(gm.NowLevel())));
        EventHandler::DoGameStartEvent(gm.gameObject());
    });
}

// There is no check for a game already ended. A second call in one round would schedule
// EndCompletion twice, so a caller makes sure first that the game is running, as DoDeductGoal
// does.
void GameManager::DoEndGame(bool succeed) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameReady = false;
    gs->isGameStart = false;
    gs->isGameEnd = true;
    gs->isGameEndAnimating = true;
    if (CameraHandler* cam = gs->GetCameraHandler()) cam->SetAllVCamFollow(cam->EndCameraFollow.Get());
    if (GUIHandler* gui = Gui()) {
        // The result screen is filled in now, before it can show: this play-through's score and
        // the stars its moves left earn (none after a loss).
        gui->SetResultScore(gs->GetNowGamingScore(),
                            std::max(gs->GetNowBestScore(), gs->GetNowGamingScore()));
        // Must happen before EndCompletion, which may move the level on; the stars belong to the
        // level just played.
        LevelSaver* ls = gs->GetLevelSaver();
        gui->SetResultStarAmount(succeed && ls ? puzzle::StarsForWin(ls->GetNowLevel(), ls->NowMoveSteps)
                                               : 0);
        gui->DoStartToEndGame(succeed);
    }

    // Wins and losses wait for different times. Both calls use the same delay, so the blocking
    // flag lifts at the moment the end is completed.
    float delay = succeed ? kWinEndSeconds : kLossEndSeconds;
    RoundDelayedCall(delay, [](GameSaver& s, GameManager&) { s.isGameEndBlocked = false; });
    RoundDelayedCall(delay, [succeed](GameSaver&, GameManager& gm) { gm.EndCompletion(succeed); });
}

// Runs `fn` after the delay if the saver, this manager and the round are all still the same. `fn`
// receives live references and needs no checks of its own for them.
void GameManager::RoundDelayedCall(float seconds, std::function<void(GameSaver&, GameManager&)> fn) {
    // Not attached to an object, so hiding or rebuilding screens never drops them; the round
    // number is what tells a delay that its play-through was abandoned.
    eng::Handle<GameSaver> saver = Saver();
    eng::Handle<GameManager> self = this;
    const int round = nowRound_;
    eng::Engine::Current().tweens().DelayedCall(seconds, [saver, self, round, fn = std::move(fn)] {
        GameSaver* s = saver.Get();
        GameManager* gm = self.Get();
        if (s && gm && gm->nowRound_ == round) fn(*s, *gm);
    });
}

// Second half of DoEndGame, run after the result delay: settles the level, the rewards and the
// best score, saves, and then announces the end. For a first win of level 7 the stars are kept
// under 7, the level becomes 8 and is stored, and the attempt is closed. For a won replay of level
// 3 with level 8 stored, the attempt is closed while the level is still 3, and then the level
// returns to 8.
void GameManager::EndCompletion(bool succeed) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->isGameEndAnimating = false;
    LevelSaver* ls = gs->GetLevelSaver();
    auto* ds = TechHandler::DatastoreHandler();
    // A level already won played again: the stored level, its attempts and its kept deal stay as
    // they are, and the next level action goes back to the stored level.
    const bool replay = ls && ls->IsReplay();
    if (succeed) {
        if (ls) {
            // Has to come before SetNowLevel, or the stars would be filed under the next level.
            if (ds)
                puzzle::KeepBestStars(ds->GameDatabase().GamingLevelStarsList, ls->GetNowLevel(),
                                      puzzle::StarsForWin(ls->GetNowLevel(), ls->NowMoveSteps));
            if (replay) {
                ls->DoEndLevelAttempt(true);
            } else {
                ls->SetNowLevel(ls->GetNowLevel() + 1);
                if (ds) ds->GameDatabase().GamingFinalLevel = ls->GetNowLevel();
            }
        }
        if (GUIHandler* gui = Gui()) gui->DoSuccessParticle();
        if (AdHandler* ads = gs->GetAdHandler())
            if (eng::GameObject* bar = ads->RVMultiplierObj.Get()) bar->SetActive(false);
        if (ls) ls->IsLevelGifted = false;
        gs->isGameEndFailed = false;
        // Clears tweens still attached to this object, so that only the new slow motion writes the
        // time scale.
        eng::Engine::Current().tweens().Cancel(gameObject());
        RunWinSlowMotion();
        if (GUIHandler* gui = Gui()) gui->SetProgressBarPercent(1.0f);
    } else {
        gs->isGameEndFailed = true;
    }
    // Once the level has moved on: a loss deals this level anew next time, a win starts the count
    // of the next one.
    if (ls) {
        // A won replay already closed its attempt above, so only the level is put back here. A
        // lost replay takes the other branch and keeps its level for another try.
        if (replay && succeed)
            ls->SetNowLevel(ls->GetStoredLevel());
        else
            ls->DoEndLevelAttempt(succeed);
    }
    if (GUIHandler* gui = Gui()) gui->DoRefreshGoalList();
    // An equal score changes nothing; only a higher one replaces the best.
    if (gs->GetNowBestScore() < gs->GetNowGamingScore()) {
        gs->SetNowBestScore(gs->GetNowGamingScore());
        if (ds) ds->GameDatabase().GamingBestScore = gs->GetNowBestScore();
    }
    if (GUIHandler* gui = Gui()) gui->SetResultScore(gs->GetNowGamingScore(), gs->GetNowBestScore());
    // The level, best score and money just earned reach the disk now: a phone may end the app
    // at any moment without warning.
    if (ds) ds->SaveGameDbToDiskIfOk();
    eng::Engine::Current().analytics().Report(GameAnalytics::GameFinished(
        succeed, static_cast<double>(gs->GetNowGamingScore()), std::to_string(NowLevel())));
    // Raised last, so handlers see the settled level and best score, after the save.
    EventHandler::DoGameEndEvent(gameObject());
}

// Slows time from 1 to 0.2 over 0.25 seconds, holds it for 0.2, and brings it back to 1 over 0.25.
// Each step is attached to this object, so cancelling the object's tweens in DoResetGame stops the
// chain wherever it is; that is also why DoResetGame must put the scale back to 1 itself.
void GameManager::RunWinSlowMotion() {
    auto& tweens = eng::Engine::Current().tweens();
    eng::GameObject* self = gameObject();
    auto setScale = [](float v) { eng::Engine::Current().time().timeScale = v; };
    eng::Handle<eng::GameObject> h = self;
    tweens.Value(self, 1.0f, 0.2f, 0.25f, setScale).SetOnComplete([h, setScale] {
        eng::GameObject* o = h.Get();
        if (!o) return;
        eng::Engine::Current().tweens().DelayedCall(o, 0.2f, [h, setScale] {
            if (eng::GameObject* o2 = h.Get())
                eng::Engine::Current().tweens().Value(o2, 0.2f, 1.0f, 0.25f, setScale);
        });
    });
}

void GameManager::DoFirstGame() {
    DoResetGame();
    DoReadyGame();
}

// One number serves as score, fever charge, money and goal amount. The score is added before the
// goal is deducted, since the deduction can end the game and DoEndGame copies the score to the
// result screen.
void GameManager::DoScored(eng::GameObject*, int score, bool isFeverSkill, LevelGoalType goalType) {
    GameSaver* gs = Saver();
    if (!gs) return;
    gs->SetNowGamingScore(gs->GetNowGamingScore() + score);
    if (GUIHandler* gui = Gui()) {
        gui->DoGood();
        gui->SetNowScoreText(gs->GetNowGamingScore());
    }
    // Points made by the fever skill do not charge the next fever.
    if (!isFeverSkill) DoIncreaseFeverTimeCount(score);
    AdHandler* ads = gs->GetAdHandler();
    // Without an ad handler the level reward reads as 0, so the cap does not hold back the money.
    int levelReward = ads ? ads->FinalLevelRewardingGem : 0;
    // The cap is checked before this score is added, so the reward may end a little above it.
    if (levelReward < gs->MaxFinalReward) {
        if (UpgradeHandler* money = gs->GetUpgradeHandler()) money->DoGrantMoneyAmount(score);
        // Where the flying gem starts, near the goal cards.
        int gemX = eng::Random::Range(350, 450);
        int gemY = eng::Random::Range(950, 1050);
        if (GUIHandler* gui = Gui())
            gui->DoRewardingGemAnimation({static_cast<float>(gemX), static_cast<float>(gemY)});
        if (ads) ads->DoGrantFinalLevelRewardingGem(score);
    }
    DoDeductGoal(score, goalType);
}

// Counts `amount` off the goal of this type, updates its card, and ends the game as won once no
// goal has anything left. A type that is not among the goals changes no count, but the check for a
// win still runs.
void GameManager::DoDeductGoal(int amount, LevelGoalType goalType) {
    GameSaver* gs = Saver();
    if (!gs) return;
    LevelSaver* ls = gs->GetLevelSaver();
    // The map is shared, not copied, so the amounts written below are the level's own remaining
    // counts. Holding the pointer also keeps the map alive through DoEndGame.
    std::shared_ptr<GoalMap> goals = ls ? ls->GetNowLevelContent().goalsList : nullptr;
    // Keeps a won game from being ended again when more scores arrive during the end animation.
    auto running = [gs] { return gs->isGameStart && !gs->isGameEnd; };
    GUIHandler* gui = Gui();
    if (!goals || goals->empty()) {
        // No goals at all counts as every goal met.
        if (running()) DoEndGame(true);
        if (gui) gui->DoRefreshGoalList();
        return;
    }
    for (auto& [type, remaining] : *goals) {
        if (type != goalType) continue;
        // The wider type keeps the subtraction from overflowing. Going past the goal stops at
        // zero: 3 left minus 5 gives -2, stored as 0.
        long long left = static_cast<long long>(remaining) - amount;
        remaining = left <= 0 ? 0 : static_cast<int>(left);
        UIGoalController* widget = nullptr;
        if (gui)
            if (auto it = gui->NowUIGoalControllersList.find(type); it != gui->NowUIGoalControllersList.end())
                widget = it->second.Get();
        if (widget) {
            if (remaining == 0)
                widget->DoGoalDone();
            else
                widget->DoFlashGoalAmount(false);
        }
    }
    bool allMet = true;
    for (auto& entry : *goals)
        if (entry.second > 0) allMet = false;
    if (allMet && running()) DoEndGame(true);
    if (gui) gui->DoRefreshGoalList();
}

// Charging pauses while fever is offered or its skill runs. With a maximum of 100, a count of 30
// plus 15 stores 45 and sets the bar to 0.45; a count of 90 plus 15 reaches the maximum, so fever
// is enabled and 100 is stored, not 105.
void GameManager::DoIncreaseFeverTimeCount(int count) {
    GameSaver* gs = Saver();
    if (!gs || gs->isFeverActive || gs->isFeverSkilling) return;
    long long total = static_cast<long long>(gs->GetNowFeverTimeNeededCount()) + count;
    if (total < gs->MaxFeverTimeNeededCount) {
        gs->SetNowFeverTimeNeededCount(static_cast<int>(total));
    } else {
        DoFeverTimeEnable();
        gs->SetNowFeverTimeNeededCount(gs->MaxFeverTimeNeededCount);
    }
    if (GUIHandler* gui = Gui())
        gui->SetFeverTimePercent(static_cast<float>(total) / static_cast<float>(gs->MaxFeverTimeNeededCount));
}

void GameManager::DoFeverTimeEnable() {
    GameSaver* gs = Saver();
    if (!gs || gs->isFeverActive) return;
    // Must be set before the routine starts, because HeartBeat ends as soon as it finds the flag
    // off.
    gs->isFeverActive = true;
    if (GUIHandler* gui = Gui()) {
        if (auto* button = gui->GamingFeverTimeButton.Get()) button->interactable = true;
        if (eng::GameObject* obj = gui->GamingFeverTimeButtonObj.Get()) obj->SetActive(true);
    }
    // Stopping first keeps a single heartbeat running, so ghosts are not spawned at double the
    // rate.
    StopRoutine(kHeartBeatRoutine);
    StartRoutine(kHeartBeatRoutine, HeartBeat());
}

void GameManager::DoFeverTimeDisable() {
    GameSaver* gs = Saver();
    if (!gs || !gs->isFeverActive) return;
    gs->isFeverActive = false;
    SetFeverIconScale(1);
    StopRoutine(kHeartBeatRoutine);
    // The charge starts again from zero after fever, unlike after DoResetGame, which keeps it.
    gs->SetNowFeverTimeNeededCount(0);
}

eng::Routine GameManager::HeartBeat() {
    // While fever time is offered, a ghost of the fever icon leaves it every half second, growing
    // and fading out within a second.
    SetFeverIconScale(1.5f);
    for (;;) {
        // Everything is looked up anew on each pass, since the objects may be gone after the wait.
        // If the template or the parent is missing, the loop skips the ghost and tries again half
        // a second later.
        GameSaver* gs = Saver();
        if (!gs || !gs->isFeverActive) co_return;
        GUIHandler* gui = Gui();
        eng::GameObject* tmpl = gui ? gui->GamingFeverTimeIconTemplate.Get() : nullptr;
        eng::GameObject* parent = gui ? gui->GamingFeverTimeIconGhostParentObj.Get() : nullptr;
        if (tmpl && parent) {
            auto& tweens = eng::Engine::Current().tweens();
            eng::GameObject* ghost = eng::Engine::Current().scene().Instantiate(tmpl, parent);
            ghost->SetLocalPosition({});
            ghost->SetLocalScale(eng::Vec3::One() * 1.5f);
            ghost->SetLocalEulerAngles({0, 0, -90});
            // The tweens hold a handle, so a ghost destroyed early is skipped. The scale tween
            // destroys the ghost when it completes; the fade runs beside it for the same second,
            // so about two ghosts are visible at a time.
            eng::Handle<eng::GameObject> h = ghost;
            tweens.Scale(ghost, eng::Vec3::One() * 2.0f, 1.0f).SetEase(eng::Ease::InCubic).SetOnComplete([h] {
                if (eng::GameObject* g = h.Get()) g->scene().Destroy(g);
            });
            tweens
                .Value(ghost, 1.0f, 0.0f, 1.0f,
                       [h](float a) {
                           if (eng::GameObject* g = h.Get()) Vesk2Library::ChangeImageColor(g, a);
                       })
                .SetEase(eng::Ease::InCubic);
        }
        co_await eng::WaitForSeconds(0.5f);
    }
}

void GameManager::DoInputEvent() {
    EventHandler::DoInputEvent(gameObject());
}
void GameManager::DoInputDownEvent() {
    EventHandler::DoInputDownEvent(gameObject());
}
void GameManager::DoInputUpEvent() {
    EventHandler::DoInputUpEvent(gameObject());
}

// Decides what a tap means from the phase flags: it starts a ready game, dismisses the tutorial in
// a started one, or retries after a loss. Taps during the ready, start or end animation have no
// effect.
void GameManager::OnInput(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs) return;  // before Init
    if (gs->isGameReady || gs->isGameStart) {
        // Tested before the ready case because isGameReady stays set after the start and is
        // cleared only at the end or by a reset.
        if (gs->isGameStart) {
            if (!gs->isGameEnd && !gs->isGameStartAnimating && gs->isGameTutorialing) {
                gs->isGameTutorialing = false;
                if (GUIHandler* gui = Gui()) gui->DoDisableAllTutorial();
            }
            return;
        }
        if (!gs->isGameEnd && !gs->isGameReadyAnimating) {
            DoStartGame();
            return;
        }
    }
    // isGameEndFailed keeps the previous result until EndCompletion writes the new one, so it
    // means something only once isGameEndAnimating is off. After a win a tap does nothing here.
    if (gs->isGameEnd && gs->isGameEndFailed && !gs->isGameEndAnimating) {
        DoResetGame();
        DoReadyGame();
    }
}

// isDrag pairs presses with releases: a second press before the release is ignored, and so is a
// release without a press.
void GameManager::OnInputDown(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs || gs->isDrag) return;
    gs->isDrag = true;
    if (Joystick* stick = Joystick::instance()) stick->StartJoyStick();
}

void GameManager::OnInputUp(eng::GameObject*) {
    GameSaver* gs = Saver();
    if (!gs || !gs->isDrag) return;
    gs->isDrag = false;
    if (Joystick* stick = Joystick::instance()) stick->StopJoyStick();
}
