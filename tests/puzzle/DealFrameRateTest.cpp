// The batteries a level deals follow from the game's seed and the player's moves alone: the same
// moves played at 30, 60 and 144 frames a second, with a fever's camera shake (a draw every frame)
// in the middle, deal the same batteries after every move and end on the same board.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

// Level 13: nine groups of three bases, no covers or boxes, 65 moves and goals far beyond what the
// moves below reach, so the level is still being played when they are done.
constexpr int kLevel = 13;
constexpr int kMaxMoves = 60;
constexpr int kMovesAfterFever = 10;

struct Played {
    std::string dealt;                // the board as play begins
    std::vector<std::string> boards;  // the board after each move, once it has settled
    bool feverUsed = false;
    nlohmann::ordered_json dumpBoard;
};

class Player {
  public:
    Player(double fps, int seed) : dt_(1.0 / fps) {
        eng::Engine::Config config;
        config.dataFolder = folder_.path();
        config.seed = seed;
        engine_.emplace(config);
        game_ = scene::BuildStartupScene(*engine_, {false, kLevel, false, seed});
        engine_->RunStarts();
        gs_ = game_->GetGameSaver();
    }

    // Starts the level and returns its board as play begins.
    std::string Dealt() {
        Run(0.6);
        Tap(Quiet());
        WaitUntil([&] { return gs_->isGameStart && !gs_->isGameStartBlocked; }, 8);
        if (gs_->isGameTutorialing) Tap(Quiet());
        Run(0.5);
        return Board();
    }

    Played Play() {
        Played out;
        out.dealt = Dealt();
        int movesLeft = kMaxMoves;
        for (int move = 0; move < movesLeft && !gs_->isGameEnd; ++move) {
            auto [from, to] = ChooseMove();
            EXPECT_TRUE(from && to) << "no move on " << Board();
            if (!from || !to) break;
            Touch(from);
            Touch(to);
            Settle();
            out.boards.push_back(Board());
            // The fever skill shakes the camera with a fresh roll every frame: more rolls at a
            // higher frame rate. The next deals must not notice.
            if (gs_->isFeverActive && !out.feverUsed) {
                engine_->input().QueueButtonPress("Gaming Fever Time Button");
                WaitUntil([&] { return !gs_->isFeverActive && !gs_->isFeverSkilling; }, 5);
                Settle();
                out.feverUsed = !gs_->isFeverActive;
                if (out.feverUsed) movesLeft = std::min(movesLeft, move + 1 + kMovesAfterFever);
            }
            // Nor do other draws on the engine's stream, a different number at each frame rate.
            for (int i = 0; i < move * FramesASecond(); ++i) eng::Random::NextU32();
        }
        out.dumpBoard = scene::BuildStateDump(game_)["board"];
        return out;
    }

  private:
    using Base = BatteryBaseController;

    int FramesASecond() const { return static_cast<int>(std::lround(1.0 / dt_)); }

    void Run(double seconds) {
        const double end = engine_->time().time + seconds;
        while (engine_->time().time < end - 1e-9) engine_->Frame(dt_);
    }
    template <class F>
    void WaitUntil(F done, double limit) {
        for (double waited = 0; waited < limit && !done(); waited += dt_) engine_->Frame(dt_);
    }
    eng::Vec2 Quiet() const { return {eng::Canvas::kReferenceResolution.x / 2, 2330}; }
    void Tap(eng::Vec2 canvasPoint) {
        const eng::Vec2 screen = engine_->canvasScaler().CanvasToScreen(canvasPoint);
        engine_->input().QueuePointerDown(screen);
        engine_->input().QueuePointerUp(screen);
        Run(0.3);
    }
    // A press held a moment and a lift, on the base's battery: as a player's finger does.
    void Touch(Base* base) {
        const eng::Vec2 screen = engine_->canvasScaler().CanvasToScreen(scene::BasePressPoint(*base));
        engine_->input().QueuePointerDown(screen);
        Run(0.1);
        engine_->input().QueuePointerUp(screen);
        Run(0.3);
    }

    std::vector<BatteryGroupController*> Groups() const {
        std::vector<BatteryGroupController*> groups;
        for (auto& h : gs_->GetLevelSaver()->NowTotalLevelGroupList)
            if (BatteryGroupController* g = h.Get(); g && g->gameObject()->activeInHierarchy())
                groups.push_back(g);
        std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) {
            return std::pair(a->PositionY, a->PositionX) < std::pair(b->PositionY, b->PositionX);
        });
        return groups;
    }
    static int Colour(const Base* base) {
        const BatteryController* battery = base->NowConnectedBatteryController.Get();
        return battery ? battery->NowColorIndex : -1;
    }
    bool Quiet(const std::vector<BatteryGroupController*>& groups) const {
        if (groups.size() != 9) return false;
        for (auto* g : groups)
            if (g->IsChanging || g->IsFitted || g->IsCompleted) return false;
        return true;
    }
    // Until every fitted group has flown off and its replacement has landed.
    void Settle() {
        Run(0.5);
        WaitUntil([&] { return Quiet(Groups()); }, 12);
        EXPECT_TRUE(Quiet(Groups())) << "the board did not settle";
        Run(1.5);
    }

    std::string Board() const {
        std::string text;
        for (auto* g : Groups()) {
            text += std::to_string(g->PositionX) + "," + std::to_string(g->PositionY) + ":";
            for (auto& b : g->batteryBaseControllersList) text += "-rgb"[Colour(b.Get()) + 1];
            text += " ";
        }
        return text;
    }

    // The same board always gives the same move: complete a group that lacks one battery, taking
    // the battery from the first other group that has one to spare; else exchange the first two
    // different batteries of different groups.
    std::pair<Base*, Base*> ChooseMove() const {
        const auto groups = Groups();
        std::map<const BatteryGroupController*, std::array<int, 3>> counts;
        for (auto* g : groups)
            for (auto& b : g->batteryBaseControllersList)
                if (int c = Colour(b.Get()); c >= 0) ++counts[g][static_cast<size_t>(c)];
        for (auto* g : groups) {
            const auto& n = counts[g];
            const int size = static_cast<int>(g->batteryBaseControllersList.size());
            for (int c = 0; c < 3; ++c) {
                if (n[static_cast<size_t>(c)] != size - 1) continue;
                Base* odd = nullptr;
                for (auto& b : g->batteryBaseControllersList)
                    if (Colour(b.Get()) != c) odd = b.Get();
                for (auto* other : groups) {
                    if (other == g) continue;
                    for (auto& b : other->batteryBaseControllersList)
                        if (Colour(b.Get()) == c && !b.Get()->CheckIsLocked() && !odd->CheckIsLocked())
                            return {odd, b.Get()};
                }
            }
        }
        for (auto* a : groups)
            for (auto* b : groups) {
                if (a == b) continue;
                for (auto& x : a->batteryBaseControllersList)
                    for (auto& y : b->batteryBaseControllersList)
                        if (Colour(x.Get()) != Colour(y.Get()) && !x.Get()->CheckIsLocked() &&
                            !y.Get()->CheckIsLocked())
                            return {x.Get(), y.Get()};
            }
        return {nullptr, nullptr};
    }

    double dt_;
    test::TempFolder folder_;
    std::optional<eng::Engine> engine_;
    GameHandler* game_ = nullptr;
    GameSaver* gs_ = nullptr;
};

TEST(DealFrameRateTest, TheSameMovesDealTheSameBatteriesAt30And60And144FramesASecond) {
    const Played at60 = Player(60, 1).Play();
    EXPECT_TRUE(at60.feverUsed) << "the moves should charge and fire the fever skill";
    for (double fps : {30.0, 144.0}) {
        SCOPED_TRACE(fps);
        const Played other = Player(fps, 1).Play();
        EXPECT_EQ(other.feverUsed, at60.feverUsed);
        ASSERT_EQ(other.boards.size(), at60.boards.size());
        EXPECT_EQ(other.dealt, at60.dealt);
        for (size_t i = 0; i < at60.boards.size(); ++i)
            EXPECT_EQ(other.boards[i], at60.boards[i]) << "after move " << i + 1;
        EXPECT_EQ(other.dumpBoard, at60.dumpBoard);
    }
}

TEST(DealFrameRateTest, TheGameSeedChangesTheDeal) {
    // The runner's seed is the game's: another seed, another first board.
    EXPECT_NE(Player(60, 1).Dealt(), Player(60, 2).Dealt());
}

}  // namespace
