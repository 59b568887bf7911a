/*
 * Runs the game's on-screen interface through a round. Game events reset the widgets, lay out the
 * home row and clear the hints, while the start and end sequences are coroutines started by name,
 * so that a reset can stop them midway. Level, money, stars and goals are read from the savers and
 * the datastore at the moment they are needed. Tweens hang on the object they change, so
 * cancelling by object clears what an earlier call left running. DoInitGoalList has to come after
 * a reset and before DoRefreshGoalList, because it takes the total that the refresh measures
 * progress against.
 */
#include "presentation/GUIHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "presentation/CameraHandler.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LevelStars.h"
#include "puzzle/PuzzleViews.h"
#include "puzzle/UIGoalController.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "tech/ZulKey.h"

namespace {
eng::Tweens& Tw() {
    return eng::Engine::Current().tweens();
}

// Like the helpers below, does nothing when the handle has no object, so callers need not check
// whether a widget is set in the scene.
void Show(const eng::Handle<eng::GameObject>& o, bool shown) {
    if (auto* obj = o.Get()) obj->SetActive(shown);
}
template <class T>
void Enable(const eng::Handle<T>& c, bool on) {
    if (auto* comp = c.Get()) comp->SetEnabled(on);
}
// Null when the component is missing, so a caller tests the result before using it; SetAlpha takes
// the null itself.
template <class T>
eng::GameObject* ObjOf(const eng::Handle<T>& c) {
    auto* comp = c.Get();
    return comp ? comp->gameObject() : nullptr;
}
void SetText(const eng::Handle<eng::Text>& t, const std::string& s) {
    if (auto* text = t.Get()) text->text = s;
}
void SetColor(const eng::Handle<eng::Image>& i, eng::Rgba c) {
    if (auto* img = i.Get()) img->color = c;
}
// Changes the alpha of an image and of a text on the same object and leaves their colour as it is,
// so one fade serves the broadcast's backdrop, picture and words.
void SetAlpha(eng::GameObject* o, float a) {
    if (!o) return;
    if (auto* img = o->GetComponent<eng::Image>()) img->color.a = a;
    if (auto* text = o->GetComponent<eng::Text>()) text->color.a = a;
}
// Without a datastore the balance reads as 0 rather than failing.
int StoredMoney() {
    DatastoreHandler* ds = TechHandler::DatastoreHandler();
    return ds ? ds->GameDatabase().GamingMoney : 0;
}
int KeptStarsOf(int level) {
    DatastoreHandler* ds = TechHandler::DatastoreHandler();
    return ds ? puzzle::KeptStars(ds->GameDatabase().GamingLevelStarsList, level) : 0;
}
}  // namespace

// Falls back to level 1 while the saver or its level saver is not there.
int GUIHandler::NowLevel() const {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    return ls ? ls->GetNowLevel() : 1;
}

// Gives an index into FixedTutorialObjsList, or -1 for a level without a hint. The indices do not
// follow the level order: level 5 uses entry 5, while level 9 uses entry 3, so reordering the
// scene's list changes which hint a level gets.
int GUIHandler::TutorialIndexForLevel(int level) {
    switch (level) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 5:
            return 5;
        case 9:
            return 3;
        case 16:
            return 4;
        default:
            return -1;
    }
}

void GUIHandler::Init() {
    GameHandler* game = GameHandler::Instance();
    // With no game handler the game counts as not being in test mode, so both objects are hidden.
    if (!game || !game->TestMode) {
        Show(FixedProgressBarObj, false);
        Show(FixedXRSafeAreaObj, false);
    }
    SetText(HomeTitleText, ZulKey::AppShortNameOnDevice);
    using EH = EventHandler;
    EH::GameResetEvent.Add(EH::Bind<EH::GameDelegate>(this, &GUIHandler::OnResetGame));
    EH::GameReadyEvent.Add(EH::Bind<EH::GameDelegate>(this, &GUIHandler::OnGameReady));
    EH::GameEndEvent.Add(EH::Bind<EH::GameDelegate>(this, &GUIHandler::OnGameEnd));
    EH::InputDownEvent.Add(EH::Bind<EH::InputDelegate>(this, &GUIHandler::OnInputDown));
    EH::InputUpEvent.Add(EH::Bind<EH::InputDelegate>(this, &GUIHandler::OnInputUp));
    BaseGameScript::Init();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void GUIHandler::OnResetGame(eng::GameObject*) {
    isScoring = false;
    // The start and end animations belong to the play-through being abandoned: left running they
    // would bring back its screens, hints and camera moves over the next one.
    StopRoutine(kStartAnimationRoutine);
    StopRoutine(kEndAnimationRoutine);
    // Has to come before the alphas and the stats bar are put back further down, or a tween still
    // running would write over them.
    ClearRoundEffects();
    Show(HomeUIGroup, false);
    Show(GamingUIGroup, false);
    Show(ResultUIGroup, false);

    SetNowScoreText(0);
    // Zero of one gives an empty bar without dividing by zero. It also shows the unfinished
    // picture, through SetProgressBarPercent.
    SetNowLevel(NowLevel(), 0, 1);

    if (auto* p = FixedGameSuccessParticle001.Get()) p->Stop();
    if (auto* p = FixedGameSuccessParticle002.Get()) p->Stop();
    // Stays up until OnGameReady or DoReadyToStartGame hides it.
    Show(FixedProgressBarObj, true);
    Enable(FixedFingerImage, false);
    Enable(FixedHandImage, false);
    Show(ResultSuccessLightObj, false);

    SetStarAmount(3);
    SetProgressText(0, 1);
    SetFeverTimePercent(0);
    if (auto* t = GamingFeverTimeText.Get()) t->color = {1, 1, 1, 1};
    if (eng::GameObject* icon = ObjOf(GamingFeverTimeIconImage)) icon->SetLocalScale(eng::Vec3::One());
    if (auto* b = GamingFeverTimeButton.Get()) b->interactable = false;
    Show(GamingFeverTimeButtonObj, false);
    Show(GamingFeverGroupObj, false);

    // The broadcast is hidden by alpha and not by switching its objects off, because
    // DoBroadcastMessage brings it back by raising the alpha alone.
    SetAlpha(ObjOf(FixedBroadcastBackgroundImage), 0);
    SetAlpha(ObjOf(FixedBroadcastImage), 0);
    SetAlpha(ObjOf(FixedBroadcastText), 0);

    // The slots go back to rest; a hop still running from before would move them again.
    StopRoutine(kHomeSlotRoutine);
    // The slot, image and text lists are filled separately and may differ in length, so each is
    // checked against its own size. The caption "1" is a placeholder until DoArrangeLevelSlots
    // writes the real levels.
    for (size_t i = 0; i < HomeLevelSlotObjsList.size(); ++i) {
        if (eng::GameObject* slot = HomeLevelSlotObjsList[i].Get()) {
            Tw().Cancel(slot);
            eng::Vec3 p = slot->localPosition();
            slot->SetLocalPosition({p.x, 0, p.z});
        }
        if (i < HomeLevelSlotImagesList.size()) SetColor(HomeLevelSlotImagesList[i], DisableLevelSlotColor);
        if (i < HomeLevelSlotTextsList.size()) SetText(HomeLevelSlotTextsList[i], "1");
    }
    for (size_t i = 0; i < HomeLevelMidCubeObjsList.size(); ++i) {
        if (eng::GameObject* cube = HomeLevelMidCubeObjsList[i].Get()) {
            Tw().Cancel(cube);
            eng::Vec3 p = cube->localPosition();
            cube->SetLocalPosition({p.x, 0, p.z});
        }
        if (i < HomeLevelMidCubeImagesList.size())
            SetColor(HomeLevelMidCubeImagesList[i], DisableLevelSlotColor);
    }

    // SetNowLevel above has just switched the unfinished picture on, so hiding both pictures has
    // to come after it. DoReadyToStartGame shows the unfinished one again.
    Show(GamingUnfinishImageObj, false);
    Show(GamingFinishedImageObj, false);
    for (auto& bar : GamingProgressFillBarImagesList)
        if (auto* img = bar.Get()) img->fillAmount = 0;

    if (auto* p = ResultFinishedPictureBackgroundParticle.Get()) p->Stop();
    DoDisableAllTutorial();

    // The map holds handles to the goal cards, so emptying it alone would leave the old cards on
    // the stats bar beside those of the next level.
    for (auto& [type, widget] : NowUIGoalControllersList)
        if (auto* w = widget.Get()) eng::Engine::Current().scene().Destroy(w->gameObject());
    NowUIGoalControllersList = {};
    // A total of zero keeps DoRefreshGoalList from touching the header until DoInitGoalList has
    // summed the new goals.
    goalTotal_ = 0;

    SetMoneyCounterShown(true);
    // A start animation stopped midway can leave the bar at kStatsBarStartY, or at a scale
    // anywhere from 0 to 1.25, so both its place and its size are restored.
    if (eng::GameObject* bar = GamingLevelStatsBarObj.Get()) {
        bar->SetLocalPosition({0, kStatsBarY, 0});
        bar->SetLocalScale(eng::Vec3::One());
    }

    Show(ResultNextLevelButtonObj, false);
    if (eng::GameObject* prompt = ObjOf(ResultTapToRetryText)) prompt->SetActive(false);
    Show(ResultBlackBackgroundObj, false);
}

void GUIHandler::OnGameReady(eng::GameObject*) {
    Show(FixedProgressBarObj, false);
    DoArrangeLevelSlots(NowLevel());
}

void GUIHandler::OnGameEnd(eng::GameObject*) {
    DoDisableAllTutorial();
}
void GUIHandler::OnInputDown(eng::GameObject*) {
    Enable(FixedHandImage, true);
}
void GUIHandler::OnInputUp(eng::GameObject*) {
    Enable(FixedHandImage, false);
}

// Besides the objects in flight, this covers a broadcast that is still showing: its pending fade
// hangs on the backdrop, which is among the objects whose tweens are cancelled.
void GUIHandler::ClearRoundEffects() {
    // Flying gems and fever-icon ghosts clean up after themselves when their flight ends; a reset
    // takes the ones still on their way with it.
    // The gem layer also holds the gem's template and the scoring text, which stay.
    eng::Scene& scene = eng::Engine::Current().scene();
    // An unset widget gives a null entry here, which matches no child and so protects nothing by
    // mistake.
    const eng::GameObject* kept[] = {ObjOf(GamingGemImageTemplate), ObjOf(GamingScoringText)};
    for (eng::GameObject* layer : {GamingAnimationGemParentObj.Get(), GamingFeverTimeIconGhostParentObj.Get(),
                                   ResultGemParentObj.Get()})
        if (layer)
            for (eng::GameObject* effect : layer->children())
                if (std::find(std::begin(kept), std::end(kept), effect) == std::end(kept))
                    scene.Destroy(effect);
    // A fade or a stats-bar move still running would undo what the reset below puts back.
    for (eng::GameObject* o : {ObjOf(FixedBroadcastBackgroundImage), ObjOf(FixedBroadcastImage),
                               ObjOf(FixedBroadcastText), GamingLevelStatsBarObj.Get(), ResultMoneyObj.Get()})
        if (o) Tw().Cancel(o);
}

// The counter and its background are separate objects and are switched together, so that neither
// is left on screen alone.
void GUIHandler::SetMoneyCounterShown(bool shown) {
    if (eng::GameObject* bg = ObjOf(GamingMoneyBackgroundImage)) bg->SetActive(shown);
    Show(GamingMoneyObj, shown);
}

// ---------------------------------------------------------------------------------------------
// Phase animations

void GUIHandler::DoReadyToStartGame() {
    Show(FixedProgressBarObj, false);
    Show(GamingUnfinishImageObj, true);
    Show(GamingFinishedImageObj, false);
    // The home row is about to be hidden, so its endless hop is stopped here instead of at its
    // next check.
    StopRoutine(kHomeSlotRoutine);
    StartRoutine(kStartAnimationRoutine, StartAnimation());
}

// The bar grows to 1.25 times its size in the first 0.5 s and holds there until 2.5 s. It shrinks
// and moves to its playing height by 3 s, when the goals flash and the money counter returns. At 4
// s the blur clears and the level's hint appears, if it has one.
eng::Routine GUIHandler::StartAnimation() {
    // Looks the camera up on each call, because the two uses are 4 seconds apart and a pointer
    // kept across the waits could go stale.
    auto setBlur = [](bool on) {
        GameSaver* gs = Registry::Saver();
        if (CameraHandler* cam = gs ? gs->GetCameraHandler() : nullptr)
            if (auto* blur = cam->MainCameraBlur.Get()) blur->SetEnabled(on);
    };

    Show(GamingUIGroup, true);
    Show(HomeUIGroup, false);
    setBlur(true);
    SetMoneyCounterShown(false);
    eng::GameObject* bar = GamingLevelStatsBarObj.Get();
    if (bar) {
        bar->SetLocalPosition({0, kStatsBarStartY, 0});
        bar->SetLocalScale(eng::Vec3::Zero());
        Tw().Cancel(bar);
        Tw().Scale(bar, eng::Vec3::One() * 1.25f, 0.5f).SetEase(eng::Ease::InOutSine);
    }
    co_await eng::WaitForSeconds(2.5f);

    // Read from the handle again, since the bar may have gone during the wait.
    bar = GamingLevelStatsBarObj.Get();
    if (bar) {
        Tw().Cancel(bar);
        Tw().Scale(bar, eng::Vec3::One(), 0.5f).SetEase(eng::Ease::InOutSine);
        Tw().MoveLocalY(bar, kStatsBarY, 0.5f).SetEase(eng::Ease::InOutSine);
    }
    co_await eng::WaitForSeconds(0.5f);

    for (auto& [type, widget] : NowUIGoalControllersList)
        if (auto* w = widget.Get()) {
            w->DoFlashGoalAmount(true);
            w->DoGoalShake();
        }
    SetMoneyCounterShown(true);
    co_await eng::WaitForSeconds(1.0f);

    setBlur(false);
    int hint = TutorialIndexForLevel(NowLevel());
    // This check covers both the -1 of a level without a hint and a hint list shorter than the
    // table expects.
    if (hint >= 0 && hint < static_cast<int>(FixedTutorialObjsList.size())) {
        Show(FixedTutorialObjsList[static_cast<size_t>(hint)], true);
        if (GameSaver* s = Registry::Saver()) s->isGameTutorialing = true;
    }
    // Keeps the routine alive while the tutorial flag is set; a missing saver also ends the wait.
    // OnResetGame can stop it here by its name.
    co_await eng::WaitUntil([] {
        GameSaver* s = Registry::Saver();
        return !s || !s->isGameTutorialing;
    });
}

// The texts, button and prompt are chosen before EndAnimation starts, so they already match the
// outcome when it shows the result screen.
void GUIHandler::DoStartToEndGame(bool succeed) {
    SetResultGameOver(succeed);
    Show(ResultNextLevelButtonObj, succeed);
    if (eng::GameObject* prompt = ObjOf(ResultTapToRetryText)) prompt->SetActive(!succeed);
    Show(ResultBlackBackgroundObj, !succeed);
    // The light burst is the win's; nothing else would ever show it.
    Show(ResultSuccessLightObj, succeed);
    StartRoutine(kEndAnimationRoutine, EndAnimation(succeed));
}

// A win takes 7 seconds to reach the result screen: the camera pulls back at 4 s, the level's
// ending starts at 5 s and the screen shows at 7 s. A loss shows it after half a second. The
// savers are looked up again after each wait.
eng::Routine GUIHandler::EndAnimation(bool succeed) {
    Show(GamingUIGroup, false);
    if (succeed) {
        co_await eng::WaitForSeconds(4.0f);
        GameSaver* gs = Registry::Saver();
        if (CameraHandler* cam = gs ? gs->GetCameraHandler() : nullptr) {
            cam->SetAllCameraDistance(105, 0.5f);
            // Lasts beyond this round's end: CameraHandler::OnResetGame is what sets the group
            // back to StartCameraIndex.
            cam->SetCameraGroupIndex(2);
        }
        co_await eng::WaitForSeconds(1.0f);
        GameSaver* s = Registry::Saver();
        LevelSaver* ls = s ? s->GetLevelSaver() : nullptr;
        if (LevelManager* lm = ls ? ls->GetLevelManager() : nullptr) lm->DoLevelEnding();
        co_await eng::WaitForSeconds(2.0f);
    } else {
        co_await eng::WaitForSeconds(0.5f);
    }
    // Read after the waits, so money stored in the meantime is included.
    SetText(ResultMoneyText, std::to_string(StoredMoney()));
    Show(ResultUIGroup, true);
    if (succeed)
        if (auto* p = ResultFinishedPictureBackgroundParticle.Get()) p->Play();
}

// ---------------------------------------------------------------------------------------------
// Home level slots

void GUIHandler::DoArrangeLevelSlots(int startLevel) {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    // The row is a map around the level reached: two levels won before it where there are, the
    // levels after it. Levels below the reached one are won and can be chosen again; the chosen
    // level (startLevel) is the one that hops.
    const int reached = std::max(startLevel, ls ? ls->GetStoredLevel() : startLevel);
    // With level 7 reached the row starts at 5, showing two won levels before it. With level 2
    // reached, 2 - 2 = 0 is raised to 1, so the row starts at level 1 and the reached level sits
    // in the second slot.
    const int first = std::max(1, reached - 2);
    // Stays 0, the first slot, if startLevel is not found in the row.
    int current = 0;
    homeSlotLevels_.clear();
    for (int k = 0; k < kLevelSlotCount; ++k) {
        const int level = first + k;
        const size_t i = static_cast<size_t>(k);
        // Remembers which level each slot stands for, so that DoChooseLevelSlot can turn a pressed
        // slot back into a level.
        homeSlotLevels_.push_back(level);
        if (ls) ls->DoArrangeScheduleTemplate(level);
        if (i < HomeLevelSlotTextsList.size()) SetText(HomeLevelSlotTextsList[i], std::to_string(level));
        // The reached level is not won yet, so it takes the disabled colour together with the
        // levels after it, even though its button can be pressed.
        eng::Rgba color = level < reached ? EnableLevelSlotColor : DisableLevelSlotColor;
        if (i < HomeLevelSlotImagesList.size()) SetColor(HomeLevelSlotImagesList[i], color);
        // Cube k follows slot k and takes that slot's colour; HomeSlotAnimation uses the same
        // order when it lights the cube before the hopping slot.
        if (i < 4 && i < HomeLevelMidCubeImagesList.size()) SetColor(HomeLevelMidCubeImagesList[i], color);
        const int stars = level < reached ? KeptStarsOf(level) : 0;
        // The star images lie in one flat list, three to a slot: slot 2 owns entries 6, 7 and 8,
        // and with two kept stars 6 and 7 are on and 8 is off.
        for (size_t j = 0; j < 3; ++j)
            if (3 * i + j < HomeLevelSlotStarImagesList.size())
                Enable(HomeLevelSlotStarImagesList[3 * i + j], static_cast<int>(j) < stars);
        if (i < HomeLevelSlotButtonsList.size())
            if (eng::Button* b = HomeLevelSlotButtonsList[i].Get()) b->interactable = level <= reached;
        if (level == startLevel) current = k;
    }
    // A level won before, chosen again, says so.
    if (ls && ls->IsReplay())
        SetText(HomeNowLevelAmountText, "Level " + std::to_string(startLevel) + " (replay)");
    StartRoutine(kHomeSlotRoutine, HomeSlotAnimation(current));
}

// Works only while the home screen waits: the game must be ready, with no ready animation running,
// and neither started nor ended. The index is checked against the row last laid out, so a press
// before the first layout is ignored, as is a press on the level already chosen.
void GUIHandler::DoChooseLevelSlot(int slotIndex) {
    GameSaver* gs = Registry::Saver();
    if (!gs || !gs->isGameReady || gs->isGameReadyAnimating || gs->isGameStart || gs->isGameEnd) return;
    if (slotIndex < 0 || slotIndex >= static_cast<int>(homeSlotLevels_.size())) return;
    const int level = homeSlotLevels_[static_cast<size_t>(slotIndex)];
    LevelSaver* ls = gs->GetLevelSaver();
    PuzzleFlow* gm = ViewOf<PuzzleFlow>(gs->GameManager);
    if (!ls || !gm || level == ls->GetNowLevel()) return;
    // The game is started over only when the level saver accepts the choice.
    if (ls->DoChooseLevel(level)) gm->DoFirstGame();
}

// One round of the loop lasts 2.2 s: up 50 and back in 0.4 s each, up 25 and back in 0.2 s each,
// then a second at rest. The stop test follows the waits, so the routine ends by itself once play
// begins; a slot left off its base is put back by OnResetGame.
eng::Routine GUIHandler::HomeSlotAnimation(int slotIndex) {
    auto stop = [] {
        GameSaver* gs = Registry::Saver();
        return !gs || gs->isGameStart || gs->isGameEnd;
    };
    if (stop()) co_return;
    size_t i = static_cast<size_t>(slotIndex);
    eng::Handle<eng::GameObject> slotH = i < HomeLevelSlotObjsList.size() ? HomeLevelSlotObjsList[i] : Obj{};
    eng::Handle<eng::Image> cubeH;
    // The cube before the slot glows with it. The first slot has none, so the handle stays empty
    // and glow does nothing.
    if (i > 0 && i - 1 < HomeLevelMidCubeImagesList.size()) cubeH = HomeLevelMidCubeImagesList[i - 1];
    eng::Rgba rest = EnableLevelSlotColor;
    auto glow = [cubeH](eng::Rgba from, eng::Rgba to) {
        eng::Image* cube = cubeH.Get();
        if (!cube) return;
        Tw().Cancel(cube->gameObject());
        // The tween captures the handle and not the image, because the image may be gone before
        // the 0.8 s are over. Those 0.8 s equal the two 0.4 s waits of the big hop, so the cube
        // reaches white as the fade back begins.
        Tw().Value(cube->gameObject(), from, to, 0.8f, [cubeH](eng::Rgba c) {
            if (auto* img = cubeH.Get()) img->color = c;
        });
    };
    auto hop = [slotH](float y, float seconds, eng::Ease ease) {
        if (eng::GameObject* slot = slotH.Get()) Tw().MoveLocalY(slot, y, seconds).SetEase(ease);
    };
    for (;;) {
        if (stop()) co_return;
        // Clears any move left on the slot, so that two tweens do not pull its height at once.
        if (eng::GameObject* slot = slotH.Get()) Tw().Cancel(slot);
        hop(50, 0.4f, eng::Ease::OutSine);
        if (eng::Image* cube = cubeH.Get()) {
            float a = cube->color.a;
            glow({rest.r, rest.g, rest.b, a}, {1, 1, 1, a});
        }
        co_await eng::WaitForSeconds(0.4f);

        if (stop()) co_return;
        hop(0, 0.4f, eng::Ease::InSine);
        co_await eng::WaitForSeconds(0.4f);

        if (stop()) co_return;
        hop(25, 0.2f, eng::Ease::OutSine);
        if (eng::Image* cube = cubeH.Get()) {
            float a = cube->color.a;
            glow({1, 1, 1, a}, {rest.r, rest.g, rest.b, a});
        }
        co_await eng::WaitForSeconds(0.2f);

        if (stop()) co_return;
        hop(0, 0.2f, eng::Ease::InSine);
        // 0.2 s for the landing and 1 s of rest before the next hop.
        co_await eng::WaitForSeconds(1.2f);
    }
}

// ---------------------------------------------------------------------------------------------
// Goals

void GUIHandler::DoInitGoalList() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    if (!ls) return;
    // Holding the shared pointer keeps the goal map alive while the loops below run.
    std::shared_ptr<GoalMap> goals = ls->GetNowLevelContent().goalsList;
    eng::GameObject* tmpl = GamingLeftGoalTemplate.Get();
    eng::GameObject* parent = GamingLevelStatsBarObj.Get();
    if (!goals || goals->empty() || !tmpl) return;
    eng::Scene& scene = eng::Engine::Current().scene();
    int k = 0;
    goalTotal_ = 0;
    // The sum is taken now, while the amounts are still whole: DoRefreshGoalList later reads the
    // same list as what is left. A negative amount counts as nothing, so goals of 10, 5 and -1
    // total 15.
    for (const auto& entry : *goals) goalTotal_ += std::max(0, entry.second);
    for (const auto& [type, amount] : *goals) {
        eng::GameObject* card = scene.Instantiate(tmpl, parent);
        card->SetLocalRotation(eng::Quat::Identity());
        card->SetLocalScale(eng::Vec3::One());
        // Cards run along x from 0, one spacing apart. The count goes up before the widget check,
        // so a card without a UIGoalController still takes its place.
        card->SetLocalPosition({kGoalCardSpacing * static_cast<float>(k), kGoalCardY, 0});
        ++k;
        auto* widget = card->GetComponent<UIGoalController>();
        if (!widget) continue;
        // Amount and type are set before Init runs, so the widget starts with its values in place.
        widget->SetGoalAmount(amount);
        widget->SetGoalType(type);
        widget->Init();
        NowUIGoalControllersList[type] = widget;
    }
}

void GUIHandler::DoRefreshGoalList() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    if (!ls) return;
    std::shared_ptr<GoalMap> goals = ls->GetNowLevelContent().goalsList;
    if (!goals) return;
    // Wider than the amounts it adds up, so a sum of large goals does not overflow.
    long long left = 0;
    for (const auto& [type, amount] : *goals) {
        left += std::max(0, amount);
        // A goal without a card is skipped only after its amount was added, because the total
        // includes it too.
        auto it = NowUIGoalControllersList.find(type);
        if (it == NowUIGoalControllersList.end()) continue;
        if (auto* w = it->second.Get()) w->SetGoalAmount(amount);
    }
    // The header tells how far the level is: the goal cards' counts done over their sum.
    if (goalTotal_ > 0) {
        // With a total of 15 and 4 and 2 left, done is 9, so the header reads "9 / 15" and the bar
        // stands at 0.6. The clamp keeps it at 0 if the amounts left exceed the starting total.
        const int done = static_cast<int>(std::clamp<long long>(goalTotal_ - left, 0, goalTotal_));
        SetProgressText(done, goalTotal_);
        SetProgressBarPercent(done, goalTotal_);
    }
}

// ---------------------------------------------------------------------------------------------
// Broadcasts, gems, particles, hints

void GUIHandler::DoGood() {
    // The list must not be empty, and the pick relies on the whole-number Range leaving out its
    // upper bound, since the list's size is one past its last index.
    const auto& texts = fixedBroadcastGoodTextsList;
    DoBroadcastMessage(texts[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(texts.size())))],
                       false);
}

void GUIHandler::DoNoSpace() {
    DoBroadcastMessage(fixedBroadcastNoSpaceText, true);
}
void GUIHandler::DoNoMoney() {
    DoBroadcastMessage(fixedBroadcastNoMoneyText, true);
}

void GUIHandler::DoCannotSave() {
    // Twice the usual backdrop, barely tilted, with two lines of a little smaller letters, so the
    // sentence fits and reads in the time it stays.
    DoBroadcastMessage(kCannotSaveText, true, 3.0f, 40);
    // Has to follow the broadcast call, which sets the backdrop back to normal size and gives it a
    // random tilt.
    if (eng::GameObject* backdrop = ObjOf(FixedBroadcastBackgroundImage)) {
        backdrop->SetLocalScale({2, 2, 1});
        backdrop->SetLocalEulerAngles({0, 0, -6});
    }
}

void GUIHandler::DoBroadcastMessage(const std::string& message, bool isRed, float shownSeconds,
                                    int fontSize) {
    SetText(FixedBroadcastText, message);
    // Size, tilt, scale and colour are set on every call, so nothing carries over from an earlier
    // message such as the enlarged one of DoCannotSave.
    if (auto* t = FixedBroadcastText.Get()) t->fontSize = fontSize;
    eng::GameObject* backdrop = ObjOf(FixedBroadcastBackgroundImage);
    float tilt = eng::Random::Range(20.0f, 30.0f);
    if (backdrop) {
        backdrop->SetLocalEulerAngles({0, 0, -tilt});
        backdrop->SetLocalScale(eng::Vec3::One());
    }
    if (auto* t = FixedBroadcastText.Get()) t->color = isRed ? eng::Rgba{1, 0, 0, 1} : eng::Rgba{0, 0, 0, 1};

    eng::Handle<eng::GameObject> parts[3] = {ObjOf(FixedBroadcastBackgroundImage), ObjOf(FixedBroadcastImage),
                                             ObjOf(FixedBroadcastText)};
    // Cancelling drops the fade of an earlier message, which would otherwise hide this one too
    // soon.
    for (auto& p : parts) {
        SetAlpha(p.Get(), 1);
        if (p.Get()) Tw().Cancel(p.Get());
    }
    // The timer below hangs on the backdrop, so without one no fade can be scheduled.
    if (!backdrop) return;
    // The fade itself takes another 0.5 s, so a message shown for 3 seconds is gone after 3.5.
    // Handles are captured because the objects may disappear while the timer waits.
    Tw().DelayedCall(backdrop, shownSeconds, [p0 = parts[0], p1 = parts[1], p2 = parts[2]] {
        for (const auto& h : {p0, p1, p2}) {
            eng::GameObject* o = h.Get();
            if (!o) continue;
            Tw().Cancel(o);
            Tw().Value(o, 1.0f, 0.0f, 0.5f, [h](float a) { SetAlpha(h.Get(), a); })
                .SetEase(eng::Ease::OutCubic);
        }
    });
}

// The gem pops up within 0.25 s, rests until 0.5 s, then flies to the counter and is destroyed
// about a second after it appeared. Without the template or the layer nothing happens.
void GUIHandler::DoRewardingGemAnimation(eng::Vec2 anchoredPos) {
    eng::Image* tmpl = GamingGemImageTemplate.Get();
    eng::GameObject* parent = GamingAnimationGemParentObj.Get();
    if (!tmpl || !parent) return;
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* gem = scene.Instantiate(tmpl->gameObject(), parent);
    gem->SetActive(true);
    gem->SetLocalRotation(eng::Quat::Identity());
    gem->SetLocalScale(eng::Vec3::Zero());
    const eng::Vec2 start = anchoredPos + GamingGemStartOffset;
    if (auto* rt = gem->GetComponent<eng::RectTransform>())
        rt->SetAnchoredPosition3D({start.x, start.y, 0});
    else
        gem->SetLocalPosition({start.x, start.y, 0});
    Tw().Cancel(gem);
    Tw().Scale(gem, eng::Vec3::One(), 0.25f).SetEase(eng::Ease::OutBack);
    eng::Handle<eng::GameObject> h = gem;
    // The timer hangs on the gem itself, and the handle is checked again because a reset may
    // destroy the gem before it flies.
    Tw().DelayedCall(gem, 0.5f, [h] {
        eng::GameObject* g = h.Get();
        if (!g) return;
        // It rises first and turns towards the counter late, so it passes above the score rather
        // than across it.
        Tw().MoveLocalX(g, kGemTarget.x, 0.5f).SetEase(eng::Ease::InCubic);
        // Halfway through the flight the gem has covered 7/8 of its climb but only 1/8 of its way
        // across. Both moves last 0.5 s, so destroying it when the climb ends does not cut the
        // sideways move short.
        Tw().MoveLocalY(g, kGemTarget.y, 0.5f).SetEase(eng::Ease::OutCubic).SetOnComplete([h] {
            if (eng::GameObject* done = h.Get()) done->scene().Destroy(done);
        });
    });
}

// Counts the result screen's money up while gems fly to it. With no gems to show, or no template
// or layer for them, the count still runs; without the counter there is neither.
void GUIHandler::DoResultRewardAnimation(int gems, int moneyBefore, int moneyAfter) {
    eng::GameObject* counter = ResultMoneyObj.Get();
    if (counter) {
        Tw().Cancel(counter);
        // Shows the old total during the 0.7 s before the count starts, since EndAnimation writes
        // the stored balance to the same text.
        SetText(ResultMoneyText, std::to_string(moneyBefore));
        eng::Handle<eng::Text> text = ResultMoneyText;
        // Counting starts as the first gem lands, and ends on the amount paid.
        Tw().Value(counter, static_cast<float>(moneyBefore), static_cast<float>(moneyAfter),
                   kRewardCountSeconds,
                   [text](float v) {
                       // The tween runs on floats, so the value is rounded to a whole number for
                       // display.
                       if (auto* t = text.Get())
                           t->text = std::to_string(static_cast<long long>(std::lround(v)));
                   })
            .SetDelay(0.7f)
            .SetOnComplete([text, moneyAfter] {
                // Written from the whole number, because a float cannot hold every large total:
                // 16777217 would come out as 16777216.
                if (auto* t = text.Get()) t->text = std::to_string(moneyAfter);
            });
    }
    eng::Image* tmpl = GamingGemImageTemplate.Get();
    eng::GameObject* layer = ResultGemParentObj.Get();
    if (!tmpl || !layer || !counter || gems <= 0) return;
    // The counter may sit in another layer (one kept clear of a notch): aim at where it is.
    const eng::Vec3 target = layer->InverseTransformPoint(counter->position());
    // Limits the gems drawn and not the money: the counter still reaches the full amount.
    const int shown = std::min(gems, kMaxRewardGemsShown);
    eng::Scene& scene = eng::Engine::Current().scene();
    for (int j = 0; j < shown; ++j) {
        eng::GameObject* gem = scene.Instantiate(tmpl->gameObject(), layer);
        gem->SetActive(true);
        gem->SetLocalRotation(eng::Quat::Identity());
        gem->SetLocalScale(eng::Vec3::Zero());
        // From around the bonus panel's claim button.
        const float x = static_cast<float>(eng::Random::Range(-220, 220));
        const float y = static_cast<float>(eng::Random::Range(-860, -740));
        if (auto* rt = gem->GetComponent<eng::RectTransform>())
            rt->SetAnchoredPosition3D({x, y, 0});
        else
            gem->SetLocalPosition({x, y, 0});
        // Spreads the gems over the count: of four, they leave at 0, 1/4, 1/2 and 3/4 of
        // kRewardCountSeconds. The last one therefore lands before the count ends.
        const float delay = kRewardCountSeconds * static_cast<float>(j) / static_cast<float>(shown);
        Tw().Scale(gem, eng::Vec3::One(), 0.2f).SetEase(eng::Ease::OutBack);
        eng::Handle<eng::GameObject> h = gem;
        // The first gem waits 0.25 s and flies for 0.45 s, landing at 0.7 s, which is the delay
        // given to the count above; change these times together.
        Tw().DelayedCall(gem, 0.25f + delay, [h, target] {
            eng::GameObject* g = h.Get();
            if (!g) return;
            // The target is in the layer's own space, as a local move needs, and was taken once,
            // so a gem does not follow a counter that moves later.
            Tw().MoveLocal(g, target, 0.45f).SetEase(eng::Ease::InOutSine).SetOnComplete([h] {
                if (eng::GameObject* done = h.Get()) done->scene().Destroy(done);
            });
        });
    }
}

void GUIHandler::DoSuccessParticle() {
    if (auto* p = FixedGameSuccessParticle001.Get()) p->Play();
    if (auto* p = FixedGameSuccessParticle002.Get()) p->Play();
}

// Hides the hints and leaves isGameTutorialing as it is, so this alone does not end the wait in
// StartAnimation.
void GUIHandler::DoDisableAllTutorial() {
    for (auto& hint : FixedTutorialObjsList) Show(hint, false);
}

// ---------------------------------------------------------------------------------------------
// Values

void GUIHandler::SetFeverTimePercent(float percent) {
    // The value is a fraction from 0 to 1, despite the name. Colour and fill are both clamped to
    // that range, so a value outside it shows as empty or full.
    eng::Rgba color = GetFeverColorFromGradient(percent);
    auto apply = [&](const eng::Handle<eng::Image>& h) {
        if (auto* img = h.Get()) {
            img->fillAmount = std::clamp(percent, 0.0f, 1.0f);
            img->color = color;
        }
    };
    apply(GamingFeverTimeImage);
    for (auto& h : GamingFeverTimeImagesList) apply(h);
}

void GUIHandler::SetProgressText(int nowAmount, int maxAmount) {
    SetText(GamingProgressText, std::to_string(nowAmount) + " / " + std::to_string(maxAmount));
}

void GUIHandler::SetStarAmount(int amount) {
    SetGamingStarAmount(amount);
    SetResultStarAmount(amount);
}

void GUIHandler::SetGamingStarAmount(int amount) {
    const eng::Handle<eng::Image>* stars[3] = {&GamingStar001Image, &GamingStar002Image, &GamingStar003Image};
    // An amount outside 1 to 3 switches all the stars off: 2 lights the first two, while 4 lights
    // none rather than three.
    bool valid = amount >= 1 && amount <= 3;
    for (int i = 0; i < 3; ++i) Enable(*stars[i], valid && i < amount);
}

void GUIHandler::SetResultStarAmount(int amount) {
    const eng::Handle<eng::Image>* stars[3] = {&ResultStar001Image, &ResultStar002Image, &ResultStar003Image};
    // Follows the same rule as the in-game stars, so the two displays agree when SetStarAmount
    // sets both.
    bool valid = amount >= 1 && amount <= 3;
    for (int i = 0; i < 3; ++i) Enable(*stars[i], valid && i < amount);
}

void GUIHandler::SetResultGameOver(bool isPassed) {
    SetText(ResultGameOverText, isPassed ? gameOverText_Pass : gameOverText_Fail);
    SetText(ResultTapToRetryText, isPassed ? tapToRetryText_Pass : tapToRetryText_Fail);
}

void GUIHandler::SetResultScore(int nowScore, int maxScore) {
    SetText(ResultScoreText, std::to_string(nowScore));
    SetText(ResultBestText, "BEST: " + std::to_string(maxScore));
}

void GUIHandler::SetProgressBarPercent(float percent) {
    // Zero of zero in the overload below gives NaN, which is shown as an empty bar. A positive
    // amount over zero gives infinity and counts as full.
    float p = std::isnan(percent) ? 0 : percent;
    if (p >= 1) {
        Show(GamingUnfinishImageObj, false);
        Show(GamingFinishedImageObj, true);
        p = 1;
    } else {
        Show(GamingUnfinishImageObj, true);
        Show(GamingFinishedImageObj, false);
    }
    if (eng::GameObject* bar = ObjOf(FixedProgressBarImage)) bar->SetLocalScale({p, 1, 1});
    for (auto& h : GamingProgressFillBarImagesList)
        if (auto* img = h.Get()) img->fillAmount = p;
    // An exact comparison works because anything from 1 up was set to exactly 1 above. Nothing is
    // repainted below that, so SetNowLevel is what turns the right circle white again.
    if (p == 1) {
        SetColor(FixedLeftCircleImage, GamingProgressBarBackgroundColor);
        SetColor(FixedRightCircleImage, GamingProgressBarBackgroundColor);
        if (auto* t = FixedRightLevelText.Get()) t->color = {0, 0, 0, 1};
    }
}

void GUIHandler::SetProgressBarPercent(int nowAmount, int maxAmount) {
    // Converted before dividing, since 3 / 4 in whole numbers would be 0 instead of 0.75.
    SetProgressBarPercent(static_cast<float>(nowAmount) / static_cast<float>(maxAmount));
}

void GUIHandler::SetNowScoreText(int score) {
    SetText(GamingScoreText, std::to_string(score));
}

void GUIHandler::SetNowLevel(int beginStart, int nowAmount, int maxAmount) {
    std::string caption = "Level " + std::to_string(beginStart);
    // For a replayed level DoArrangeLevelSlots later replaces this home caption with one that says
    // so; the in-game caption keeps the plain form.
    SetText(HomeNowLevelAmountText, caption);
    SetText(GamingNowLevelAmountText, caption);
    SetText(FixedLeftLevelText, std::to_string(beginStart));
    // Widened before adding one, so the largest int does not overflow.
    SetText(FixedRightLevelText, std::to_string(static_cast<long long>(beginStart) + 1));
    float fraction = static_cast<float>(nowAmount) / static_cast<float>(maxAmount);
    // White until the level is complete, then the bar's own colour, so the circle looks like the
    // filled end of the bar.
    SetColor(FixedRightCircleImage, fraction >= 1 ? GamingProgressBarBackgroundColor : eng::Rgba{1, 1, 1, 1});
    SetColor(FixedLeftCircleImage, GamingProgressBarBackgroundColor);
    if (auto* t = FixedRightLevelText.Get()) t->color = {0, 0, 0, 1};
    SetProgressBarPercent(fraction);
}

eng::Rgba GUIHandler::GetFeverColorFromGradient(float value) const {
    // Clamped here as well, because SetFeverTimePercent passes its value on unclamped.
    return GamingFeverGradient.Evaluate(std::clamp(value, 0.0f, 1.0f));
}
