/*
 * Plays levels by itself through queued pointer events, choosing moves from the battery colours it
 * has seen. Tick is the driver: each call either waits, handles an end, home or hint screen, or
 * advances the current move. A move is two touches, on move_.from and then move_.to, each passing
 * through Pressing, Holding and Released; Settling then leads back to Idle, where PlanMove picks
 * again. Remember must run before PlanMove, which reads the seen_ map that it fills.
 */
#include "scene/Autoplay.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/CameraRig.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "presentation/GUIHandler.h"
#include "puzzle/BatteryControllers.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "scene/BoardTemplates.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace scene {

namespace {
constexpr int kHoldFrames = 4;     // the finger rests on a base before lifting
constexpr int kSettleFrames = 8;   // after lifting, before the next touch
constexpr int kUnknown = -1;       // a base whose battery the player has not seen
// A base seen to hold no battery. Like kUnknown it is negative, so neither can be mistaken for a
// colour index from 0 to 2.
constexpr int kEmpty = -2;

eng::Camera* MainCamera(eng::Scene& s) {
    for (eng::Camera* c : s.FindObjectsOfType<eng::Camera>())
        if (c->enabled() && c->gameObject()->tag() == "MainCamera") return c;
    return nullptr;
}

// Puts the slot in the high 32 bits and the generation in the low ones, so slot 2 with generation
// 5 gives 0x200000005. The widening must come before the shift, or the slot's bits would be lost.
uint64_t KeyOf(const BatteryBaseController& b) { return uint64_t{b.Slot()} << 32 | b.Generation(); }

// What the player sees of a base: the colour of its battery, or empty, or unknown.
struct SeenBase {
    BatteryBaseController* base;
    int colour;
    bool touchable;
};
struct SeenGroup {
    BatteryGroupController* group;
    std::vector<SeenBase> bases;
    int majority = kUnknown, majorityCount = 0;
};
}  // namespace

// A zero state would stay zero through every shift and xor in NextRandom, so seed 0 is replaced by
// 1.
Autoplayer::Autoplayer(int levels, uint32_t seed) : levels_(levels), rng_(seed ? seed : 1) {}

// A xorshift generator: the same seed gives the same sequence, which keeps a run repeatable. From
// state 1 the steps give 8193, 8193 and then 270369.
uint32_t Autoplayer::NextRandom() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

std::string Autoplayer::Describe(const AutoplayResult& r) {
    return "level " + std::to_string(r.level) + ": " + (r.won ? "won" : "lost") + ", " + std::to_string(r.movesLeft) +
           " moves left, score " + std::to_string(r.score);
}

// Goes from world to viewport to canvas units to screen pixels; a viewport x of 0.5 lands in the
// middle of the reference width. Without an enabled main camera the result is a default point.
eng::Vec2 Autoplayer::ScreenPointOf(const BatteryBaseController& base) const {
    eng::Engine& engine = eng::Engine::Current();
    eng::Camera* cam = MainCamera(engine.scene());
    if (!cam) return {};
    // Aim at the floor right under the battery, so the finger lands inside this base.
    eng::Vec3 p = base.gameObject()->position();
    p.y = BoardLayout::kFloorTop;
    eng::Vec3 vp = eng::WorldToViewportPoint(*cam, p);
    eng::Vec2 canvas{vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y};
    return engine.canvasScaler().CanvasToScreen(canvas);
}

void Autoplayer::Tap(eng::Engine& engine, eng::Vec2 screen) {
    engine.input().QueuePointerDown(screen);
    engine.input().QueuePointerUp(screen);
}

// Skipping a covered base leaves its old entry in seen_, so a battery seen before the cover shut
// is still remembered. A base never seen open has no entry and counts as unknown.
void Autoplayer::Remember(GameHandler* game) {
    LevelSaver* ls = game->GetGameSaver()->GetLevelSaver();
    for (auto& g : ls->NowTotalLevelGroupList) {
        BatteryGroupController* group = g.Get();
        if (!group) continue;
        for (auto& b : group->batteryBaseControllersList) {
            BatteryBaseController* base = b.Get();
            if (!base || base->IsCoverClosed) continue;  // under a shut cover nothing shows
            BatteryController* battery = base->NowConnectedBatteryController.Get();
            seen_[KeyOf(*base)] = battery ? battery->NowColorIndex : kEmpty;
        }
    }
}

// Stores a pair of bases in move_ and returns true, or returns false when there is nothing to do
// yet, in which case Tick asks again later. It first looks for a swap that brings a group closer
// to one colour, then falls back to a random one.
bool Autoplayer::PlanMove(GameHandler* game) {
    LevelSaver* ls = game->GetGameSaver()->GetLevelSaver();
    std::vector<SeenGroup> groups;
    for (auto& g : ls->NowTotalLevelGroupList) {
        BatteryGroupController* group = g.Get();
        if (!group || !group->gameObject()->activeInHierarchy()) continue;
        if (group->IsWoodenBoxClosed || group->IsFitted || group->IsCompleted) continue;
        if (group->IsChanging) return false;  // wait for the batteries in flight to land
        SeenGroup sg{group, {}};
        std::array<int, 3> counts{};
        for (auto& b : group->batteryBaseControllersList) {
            BatteryBaseController* base = b.Get();
            if (!base) continue;
            auto it = seen_.find(KeyOf(*base));
            int colour = it != seen_.end() ? it->second : kUnknown;
            sg.bases.push_back({base, colour, !base->CheckIsLocked()});
            if (colour >= 0 && colour < 3) ++counts[static_cast<size_t>(colour)];
        }
        // The strict comparison gives ties to the lower index: counts of 2, 2 and 1 choose colour
        // 0. With no known colour the majority stays kUnknown, and the group is passed over as a
        // target.
        for (int c = 0; c < 3; ++c)
            if (counts[static_cast<size_t>(c)] > sg.majorityCount) {
                sg.majority = c;
                sg.majorityCount = counts[static_cast<size_t>(c)];
            }
        groups.push_back(std::move(sg));
    }
    if (groups.empty()) return false;

    // The group nearest to being one colour, where a touchable base holds something else.
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Groups are ranked by the share of their bases that hold the majority colour, so 3 of 4 comes
    // before 2 of 3. The stable sort keeps the level's own order between equal shares.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const SeenGroup &ga = groups[a], &gb = groups[b];
        double fa = ga.bases.empty() ? 0 : static_cast<double>(ga.majorityCount) / static_cast<double>(ga.bases.size());
        double fb = gb.bases.empty() ? 0 : static_cast<double>(gb.majorityCount) / static_cast<double>(gb.bases.size());
        return fa > fb;
    });
    for (size_t gi : order) {
        SeenGroup& target = groups[gi];
        if (target.majority < 0) continue;
        for (SeenBase& slot : target.bases) {
            // Empty and unknown bases also differ from the majority, so they can be chosen as the
            // place to fill.
            if (!slot.touchable || slot.colour == target.majority) continue;
            // A battery of the wanted colour elsewhere, preferably from a group that wants it least.
            const SeenBase* best = nullptr;
            int bestScore = 1 << 30;
            for (SeenGroup& other : groups) {
                if (&other == &target) continue;
                for (SeenBase& s : other.bases) {
                    if (!s.touchable || s.colour != target.majority) continue;
                    // Taking from a group that collects the same colour costs 10 for each such
                    // battery it has, while the random part adds only 0 to 4. A group with another
                    // majority therefore scores 0 to 4 and beats one with two matching batteries
                    // at 20 to 24; chance decides only between equal costs.
                    int score = other.majority == target.majority ? other.majorityCount * 10 : 0;
                    score += static_cast<int>(NextRandom() % 5);
                    if (score < bestScore) {
                        bestScore = score;
                        best = &s;
                    }
                }
            }
            if (best) {
                move_ = {slot.base, best->base};
                return true;
            }
        }
    }
    // Nothing obvious: swap two touchable batteries of different colours at random.
    std::vector<BatteryBaseController*> touchable;
    for (SeenGroup& g : groups)
        for (SeenBase& s : g.bases)
            if (s.touchable && s.colour >= 0) touchable.push_back(s.base);
    if (touchable.size() < 2) return false;
    // The limit keeps this from looping forever when no pair qualifies, for example when all the
    // candidates sit in one group.
    for (int tries = 0; tries < 20; ++tries) {
        auto* a = touchable[NextRandom() % touchable.size()];
        auto* b = touchable[NextRandom() % touchable.size()];
        if (a == b || a->NowConnectedBatteryGroupController.Get() == b->NowConnectedBatteryGroupController.Get()) continue;
        auto* ba = a->NowConnectedBatteryController.Get();
        auto* bb = b->NowConnectedBatteryController.Get();
        if (ba && bb && ba->NowColorIndex == bb->NowColorIndex) continue;
        move_ = {a, b};
        return true;
    }
    return false;
}

// Call this repeatedly while the game runs. A wait_ of 4 makes the next four calls do nothing but
// count down, and the fifth acts.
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
        // The result screen lasts for many calls; reported_ lets each ending count once and is
        // cleared when play leaves that state.
        if (!reported_) {
            reported_ = true;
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
        // After a win nothing is tapped until the button is active; the wait below then leads to
        // another try.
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
    if (!gs->isGameStart) {
        // The home screen: tap to play once it takes taps.
        if (gs->isGameReady && !gs->isGameReadyAnimating) {
            // What was seen on the previous board must not guide moves on the new one.
            seen_.clear();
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

    Remember(game);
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
            // The base is looked up again for each touch, since it may have gone or become locked
            // after the move was planned.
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
            // If the base has vanished during the hold, the finger lifts where it is, so that the
            // press still gets its release.
            input.QueuePointerUp(base ? ScreenPointOf(*base) : input.pointerPosition());
            phase_ = Phase::Released;
            wait_ = kSettleFrames;
            return;
        }
        case Phase::Released: {
            PlayerSaver* ps = gs->GetPlayerSaver();
            if (step_ == 0) {
                // Lifted? Then drop it on the second base; otherwise think again.
                if (ps && ps->NowChooseBatteryBase.Get() && ps->NowChooseBatteryBase.Get() == move_.from.Get()) {
                    step_ = 1;
                    phase_ = Phase::Pressing;
                } else {
                    if (ps && ps->NowChooseBatteryBase.Get()) Tap(engine, quiet);
                    phase_ = Phase::Idle;
                    wait_ = kSettleFrames;
                }
                return;
            }
            // The second touch needs no check of its own: Remember reads the board again before
            // the next plan.
            phase_ = Phase::Settling;
            return;
        }
        case Phase::Settling:
            phase_ = Phase::Idle;
            return;
    }
}

}  // namespace scene
