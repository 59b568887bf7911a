#include "scene/Autoplay.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/Render.h"
#include "platform/Ui.h"
#include "presentation/GUIHandler.h"
#include "puzzle/BatteryControllers.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace scene {

namespace {
constexpr int kHoldFrames = 4;     // the finger rests on a base before lifting
constexpr int kSettleFrames = 8;   // after lifting, before the next touch
constexpr int kUnknown = -1;       // a base whose battery the player has not seen

uint64_t KeyOf(const BatteryBaseController& b) { return uint64_t{b.Slot()} << 32 | b.Generation(); }

}  // namespace

Autoplayer::Autoplayer(int levels, uint32_t seed) : levels_(levels), rng_(seed ? seed : 1) {}

uint32_t Autoplayer::NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::string Autoplayer::Describe(const AutoplayResult& r) {
    return "level " + std::to_string(r.level) + ": " + (r.won ? "won" : "lost") + ", " + std::to_string(r.movesLeft) +
           " moves left, score " + std::to_string(r.score);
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

void Autoplayer::Remember(GameHandler* game) { Remember(puzzle::ReadBoard(*game->GetGameSaver())); }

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

namespace {
// How good a group's colours look to the player: closer to one colour is better; in a cover
// level, a cover shut over a battery of another colour is bad (it locks that battery in until
// the count drops again); a fitted group is best, more so when a goal still wants it.
struct Goals {
    int base = 0, golden = 0, box = 0;
    std::array<int, 3> colour{};
};

int Value(const std::vector<int>& col, bool cover, bool golden, bool nextToBox, const Goals& goals) {
    const int n = static_cast<int>(col.size());
    std::array<int, 3> counts{};
    for (int c : col)
        if (c >= 0) ++counts[static_cast<size_t>(c)];
    int m = 0, major = -1;
    for (int c = 0; c < 3; ++c)
        if (counts[static_cast<size_t>(c)] > m) m = counts[static_cast<size_t>(c)], major = c;
    if (m == n && n > 0) {
        int v = 1000;
        if (golden ? goals.golden > 0 : goals.base > 0) v += 300;
        if (goals.colour[static_cast<size_t>(major)] > 0) v += 300;
        if (nextToBox && goals.box > 0) v += 200;
        return v;
    }
    int v = m * m * 10;
    if (cover)
        for (int i = 0; i < m; ++i)
            if (col[static_cast<size_t>(i)] != major) v -= 40;
    return v;
}
}  // namespace

bool Autoplayer::PlanMove(GameHandler* game) {
    const puzzle::SceneBoard scene = puzzle::ReadBoard(*game->GetGameSaver());
    std::optional<Move> m = Choose(scene, PlayersView(scene), rng_);
    if (!m) return false;
    move_ = *m;
    return true;
}

std::optional<std::pair<eng::Handle<BatteryBaseController>, eng::Handle<BatteryBaseController>>>
Autoplayer::Suggest(GameHandler* game) {
    if (!game || !game->GetGameSaver()) return std::nullopt;
    const puzzle::SceneBoard scene = puzzle::ReadBoard(*game->GetGameSaver());
    Remember(scene);
    uint32_t dice = rng_;  // a copy: asking leaves the player's own rolls as they were
    std::optional<Move> m = Choose(scene, PlayersView(scene), dice);
    if (!m) return std::nullopt;
    return std::pair{m->from, m->to};
}

std::optional<Autoplayer::Move> Autoplayer::Choose(const puzzle::SceneBoard& scene, const puzzle::Board& view,
                                                   uint32_t& rng) const {
    // The goal cards: what is still wanted.
    Goals goals;
    for (const auto& [type, left] : view.goals) {
        switch (type) {
            case LevelGoalType::BATTERY_RED: goals.colour[0] = left; break;
            case LevelGoalType::BATTERY_BLUE: goals.colour[1] = left; break;
            case LevelGoalType::BATTERY_GREEN: goals.colour[2] = left; break;
            case LevelGoalType::BATTERY_BASE: goals.base = left; break;
            case LevelGoalType::WOODEN_BOX: goals.box = left; break;
            case LevelGoalType::BATTERY_GOLDEN_BASE: goals.golden = left; break;
            default: break;
        }
    }
    struct Seen {
        const puzzle::BoardGroup* group;
        std::vector<eng::Handle<BatteryBaseController>> bases;
        std::vector<int> col;
        std::vector<bool> touchable;
        bool nextToBox = false;
    };
    std::vector<Seen> groups;
    std::vector<std::pair<int, int>> boxes;
    for (size_t gi = 0; gi < view.groups.size(); ++gi) {
        const puzzle::BoardGroup& group = view.groups[gi];
        if (!group.active) continue;
        if (group.boxed) boxes.push_back({group.x, group.y});
        if (group.boxed || group.fitted || group.completed) continue;
        if (group.changing) return std::nullopt;  // wait for the batteries in flight to land
        Seen sg{&group, {}, {}, {}};
        for (size_t i = 0; i < group.bases.size(); ++i) {
            const puzzle::BaseRef ref{static_cast<int>(gi), static_cast<int>(i)};
            sg.bases.push_back(scene.BaseOf(ref));
            sg.col.push_back(group.bases[i].color);
            sg.touchable.push_back(puzzle::IsTouchable(view, ref));
        }
        groups.push_back(std::move(sg));
    }
    for (Seen& g : groups)
        for (auto [bx, by] : boxes)
            if (std::abs(bx - g.group->x) + std::abs(by - g.group->y) == 1) g.nextToBox = true;
    auto value = [&](const Seen& g, const std::vector<int>& col) {
        return Value(col, g.group->hasCover, g.group->golden, g.nextToBox, goals);
    };
    // What the player expects to be able to touch after the colours change: not a fitted group,
    // not a base a cover will shut (covers shut over the first bases, as many as the commonest
    // colour has batteries).
    auto touchable = [](const Seen& g, const std::vector<int>& col, size_t i) {
        std::array<int, 3> counts{};
        for (int c : col)
            if (c >= 0) ++counts[static_cast<size_t>(c)];
        int m = std::max({counts[0], counts[1], counts[2]});
        if (m == static_cast<int>(col.size())) return false;
        return !(g.group->hasCover && static_cast<int>(i) < m);
    };
    std::vector<std::vector<int>> cols;
    for (Seen& g : groups) cols.push_back(g.col);
    std::vector<int> values;
    for (size_t g = 0; g < groups.size(); ++g) values.push_back(value(groups[g], cols[g]));

    // The gain of exchanging base ia of group ga with base ib of group gb, on `cols`.
    auto gain = [&](size_t ga, size_t ia, size_t gb, size_t ib, std::vector<std::vector<int>>& state,
                    std::vector<int>& vals) {
        int before = vals[ga] + (gb != ga ? vals[gb] : 0);
        std::swap(ga == gb ? state[ga][ia] : state[ga][ia], state[gb][ib]);
        int va = value(groups[ga], state[ga]);
        int vb = gb != ga ? value(groups[gb], state[gb]) : 0;
        return std::pair<int, std::pair<int, int>>{va + vb - before, {va, vb}};
    };
    struct Slot {
        size_t g, i;
    };
    auto slots = [&](const std::vector<std::vector<int>>& state, bool useLive) {
        std::vector<Slot> out;
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t i = 0; i < state[g].size(); ++i)
                if (useLive ? groups[g].touchable[i] : touchable(groups[g], state[g], i)) out.push_back({g, i});
        return out;
    };

    // Every exchange of two touchable bases, judged two moves ahead: what it gains, and the best
    // the next move could then gain (covers that open again make new moves possible).
    int bestScore = -(1 << 30);
    Move best;
    const std::vector<Slot> first = slots(cols, true);
    for (size_t x = 0; x < first.size(); ++x)
        for (size_t y = x + 1; y < first.size(); ++y) {
            Slot a = first[x], b = first[y];
            if (cols[a.g][a.i] == cols[b.g][b.i]) continue;  // nothing would change
            auto state = cols;
            auto vals = values;
            auto [g1, v1] = gain(a.g, a.i, b.g, b.i, state, vals);
            vals[a.g] = v1.first;
            if (b.g != a.g) vals[b.g] = v1.second;
            int g2best = 0;
            if (g1 < 900) {  // a fit already: no need to look further
                const std::vector<Slot> second = slots(state, false);
                for (size_t p = 0; p < second.size(); ++p)
                    for (size_t q = p + 1; q < second.size(); ++q) {
                        Slot c = second[p], d = second[q];
                        if (state[c.g][c.i] == state[d.g][d.i]) continue;
                        auto s2 = state;
                        auto vals2 = vals;
                        g2best = std::max(g2best, gain(c.g, c.i, d.g, d.i, s2, vals2).first);
                    }
            }
            int score = g1 * 8 + g2best * 7 + static_cast<int>(NextRandom(rng) % 8);
            if (score > bestScore) {
                bestScore = score;
                best = {groups[a.g].bases[a.i], groups[b.g].bases[b.i]};
            }
        }
    if (!best.from.Get()) return std::nullopt;
    return best;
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
            phase_ = Phase::Settling;
            return;
        }
        case Phase::Settling:
            phase_ = Phase::Idle;
            return;
    }
}

}  // namespace scene
