#include "scene/Autoplay.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/GUIHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "rules/Deal.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace scene {

namespace {
constexpr int kHoldFrames = 4;         // the finger rests on a base before lifting
constexpr int kSettleFrames = 8;       // after lifting, before the next touch
constexpr int kSettleWaitLimit = 120;  // looks (10 frames apart) at a board still settling
constexpr int kUnknown = -1;           // a base whose battery the player has not seen

uint64_t KeyOf(const BatteryBaseController& b) {
    return uint64_t{b.Slot()} << 32 | b.Generation();
}

}  // namespace

Autoplayer::Autoplayer(int levels) : levels_(levels) {}

std::string Autoplayer::Describe(const AutoplayResult& r, const std::string& notSaved) {
    return "level " + std::to_string(r.level) + ": " + (r.won ? "won" : "lost") +
           (notSaved.empty() ? std::string() : " (not saved: " + notSaved + ")") + ", " +
           std::to_string(r.movesLeft) + " moves left, score " + std::to_string(r.score);
}

eng::Vec2 Autoplayer::ScreenPointOf(const BatteryBaseController& base) const {
    // Right on the battery it sees, as a player aims.
    return eng::Engine::Current().canvasScaler().CanvasToScreen(BasePressPoint(base));
}

void Autoplayer::Tap(eng::Engine& engine, eng::Vec2 screen) {
    engine.input().QueuePointerDown(screen);
    engine.input().QueuePointerUp(screen);
}

void Autoplayer::Remember(const puzzle::SceneBoard& scene) {
    for (size_t g = 0; g < scene.bases.size(); ++g)
        for (size_t i = 0; i < scene.bases[g].size(); ++i) {
            const puzzle::BoardBase& b = scene.board.groups[g].bases[i];
            if (!b.visible) continue;
            if (const BatteryBaseController* base = scene.bases[g][i].Get()) seen_[KeyOf(*base)] = b.color;
        }
}

void Autoplayer::Remember(GameHandler* game) {
    Remember(puzzle::ReadBoard(*game->GetGameSaver()));
}

void Autoplayer::Watch(GameHandler* game) {
    GameSaver* gs = game ? game->GetGameSaver() : nullptr;
    if (!gs) return;
    if (gs->isGameEnd) {
        seen_.clear();  // the next board is a new one
        return;
    }
    Remember(game);
}

std::optional<int> Autoplayer::RememberedColor(const BatteryBaseController& base) const {
    auto it = seen_.find(KeyOf(base));
    if (it == seen_.end()) return std::nullopt;
    return it->second;
}

puzzle::Board Autoplayer::PlayersView(const puzzle::SceneBoard& scene) const {
    puzzle::Board view = scene.board;
    for (size_t g = 0; g < scene.bases.size(); ++g)
        for (size_t i = 0; i < scene.bases[g].size(); ++i) {
            const BatteryBaseController* base = scene.bases[g][i].Get();
            auto it = base ? seen_.find(KeyOf(*base)) : seen_.end();
            view.groups[g].bases[i].color = it != seen_.end() ? it->second : kUnknown;
        }
    return view;
}

bool Autoplayer::PlanMove(GameHandler* game) {
    const puzzle::SceneBoard scene = puzzle::ReadBoard(*game->GetGameSaver());
    std::optional<Move> m = Choose(*game->GetGameSaver(), scene, PlayersView(scene));
    if (!m) return false;
    move_ = *m;
    return true;
}

std::optional<std::pair<eng::Handle<BatteryBaseController>, eng::Handle<BatteryBaseController>>>
Autoplayer::Suggest(GameHandler* game) {
    if (!game || !game->GetGameSaver()) return std::nullopt;
    const puzzle::SceneBoard scene = puzzle::ReadBoard(*game->GetGameSaver());
    Remember(scene);
    const int waits = settleWaits_;
    std::optional<Move> m = Choose(*game->GetGameSaver(), scene, PlayersView(scene));
    settleWaits_ = waits;
    if (!m) return std::nullopt;
    return std::pair{m->from, m->to};
}

std::optional<Autoplayer::Move> Autoplayer::Choose(const GameSaver& gs, const puzzle::SceneBoard& scene,
                                                   const puzzle::Board& view) const {
    // It moves on a board that has settled as the board model settles it after an exchange: every
    // battery landed, every fitted group flown off and dealt again, every box counted. So it plays
    // the line the game's deal was chosen by. A board that never settles (a touch target left off
    // for good) is played as it stands after a while.
    if (!puzzle::IsSettled(view) && settleWaits_ < kSettleWaitLimit) {
        ++settleWaits_;
        return std::nullopt;
    }
    for (const puzzle::BoardGroup& g : view.groups)
        if (g.active && g.changing) return std::nullopt;  // batteries in flight land first
    settleWaits_ = 0;
    const LevelSaver* ls = gs.GetLevelSaver();
    const uint32_t dice = puzzle::PlayerDiceOf(ls ? ls->NowDeal().seed : 0);
    std::optional<puzzle::BoardMove> m = puzzle::PlayerMove(view, dice);
    if (!m) return std::nullopt;
    return Move{scene.BaseOf(m->from), scene.BaseOf(m->to), view.At(m->from).color, view.At(m->to).color};
}

void Autoplayer::Tick(eng::Engine& engine, GameHandler* game) {
    if (Done() || !game) return;
    GameSaver* gs = game->GetGameSaver();
    if (!gs) return;
    if (wait_ > 0) {
        --wait_;
        return;
    }
    eng::CanvasScaler& scaler = engine.canvasScaler();
    // A quiet spot for taps: the top of the screen, over the sky, where no base is.
    const eng::Vec2 quiet = scaler.CanvasToScreen({eng::Canvas::kReferenceResolution.x / 2, 2330});

    if (gs->isGameEnd) {
        if (gs->isGameEndAnimating) return;
        LevelSaver* ls = gs->GetLevelSaver();
        if (!reported_) {
            reported_ = true;
            seen_.clear();  // the next board is a new one
            AutoplayResult r;
            r.won = !gs->isGameEndFailed;
            // After a win the saved level has already moved on.
            r.level = ls->GetNowLevel() - (r.won ? 1 : 0);
            r.movesLeft = ls->NowMoveSteps;
            r.score = gs->GetNowGamingScore();
            ++finished_;
            if (onLevel) onLevel(r);
            if (Done()) return;
        }
        // On to the next level through the result screen's button, or tap to try again.
        GUIHandler* gui = gs->GetGUIHandler();
        eng::GameObject* next = gui ? gui->ResultNextLevelButtonObj.Get() : nullptr;
        if (!gs->isGameEndFailed && next && next->activeInHierarchy()) {
            eng::Rect r = next->GetComponent<eng::RectTransform>()->CanvasRect();
            Tap(engine, scaler.CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
        } else if (gs->isGameEndFailed) {
            Tap(engine, quiet);
        }
        wait_ = 30;
        return;
    }
    reported_ = false;
    Remember(game);  // the board is in view from the home screen on
    if (!gs->isGameStart) {
        // The home screen: tap to play once it takes taps.
        if (gs->isGameReady && !gs->isGameReadyAnimating) {
            Tap(engine, quiet);
            wait_ = 10;
        }
        return;
    }
    if (gs->isGameStartBlocked) return;
    if (gs->isGameTutorialing) {
        Tap(engine, quiet);  // put the hint away
        wait_ = 10;
        return;
    }

    auto& input = engine.input();
    switch (phase_) {
        case Phase::Idle:
            if (!PlanMove(game)) {
                wait_ = 10;
                return;
            }
            step_ = 0;
            phase_ = Phase::Pressing;
            [[fallthrough]];
        case Phase::Pressing: {
            BatteryBaseController* base = (step_ == 0 ? move_.from : move_.to).Get();
            if (!base || base->CheckIsLocked()) {
                phase_ = Phase::Idle;
                // A lifted battery goes back when the finger lifts over nothing.
                if (step_ == 1) Tap(engine, quiet);
                wait_ = kSettleFrames;
                return;
            }
            input.QueuePointerDown(ScreenPointOf(*base));
            phase_ = Phase::Holding;
            wait_ = kHoldFrames;
            return;
        }
        case Phase::Holding: {
            BatteryBaseController* base = (step_ == 0 ? move_.from : move_.to).Get();
            input.QueuePointerUp(base ? ScreenPointOf(*base) : input.pointerPosition());
            phase_ = Phase::Released;
            wait_ = kSettleFrames;
            return;
        }
        case Phase::Released: {
            PlayerSaver* ps = gs->GetPlayerSaver();
            if (step_ == 0) {
                // Lifted? Then drop it on the second base; otherwise think again.
                if (ps && ps->NowChooseBatteryBase.Get() &&
                    ps->NowChooseBatteryBase.Get() == move_.from.Get()) {
                    step_ = 1;
                    phase_ = Phase::Pressing;
                } else {
                    if (ps && ps->NowChooseBatteryBase.Get()) Tap(engine, quiet);
                    phase_ = Phase::Idle;
                    wait_ = kSettleFrames;
                }
                return;
            }
            // The exchange took place (its groups are busy with it): the player knows what it
            // moved, even where a lid shuts over it before it could be seen again.
            if (BatteryBaseController* from = move_.from.Get())
                if (BatteryBaseController* to = move_.to.Get()) {
                    const BatteryGroupController* g = from->NowConnectedBatteryGroupController.Get();
                    if (g && (g->IsChanging || g->IsFitted)) {
                        seen_[KeyOf(*from)] = move_.toColor;
                        seen_[KeyOf(*to)] = move_.fromColor;
                    }
                }
            phase_ = Phase::Settling;
            return;
        }
        case Phase::Settling:
            phase_ = Phase::Idle;
            return;
    }
}

}  // namespace scene
