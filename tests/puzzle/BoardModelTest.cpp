// The board model: its legal exchanges, what one exchange leads to, the real game playing the
// same exchanges to the same board, the solver on small boards, and the built-in player's
// suggestion.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "TestSupport.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "rules/BoardModel.h"
#include "rules/BoardSolver.h"
#include "scene/Autoplay.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

using namespace puzzle;
using G = LevelGoalType;
constexpr int R = kColorIndexRed, B = kColorIndexBlue, Gr = kColorIndexGreen, E = kBoardEmpty;

// A group at (x, y) from its colours; `shut` marks the bases whose covers are closed.
BoardGroup Group(int x, int y, std::vector<int> colors, std::vector<bool> shut = {}, bool cover = false) {
    BoardGroup g;
    g.x = x;
    g.y = y;
    g.hasCover = cover;
    for (size_t i = 0; i < colors.size(); ++i)
        g.bases.push_back({colors[i], i < shut.size() && shut[i], true, true});
    return g;
}

// A cover group with its covers as the rule check leaves them.
BoardGroup Covered(int x, int y, std::vector<int> colors) {
    BoardGroup g = Group(x, y, colors, {}, true);
    SettleGroup(g, static_cast<int>(colors.size()));
    return g;
}

Board MakeBoard(int w, int h, int n, std::vector<BoardGroup> groups, GoalMap goals, int moves = 20) {
    Board b;
    b.width = w;
    b.height = h;
    b.groupsSize = n;
    b.hasCover = std::any_of(groups.begin(), groups.end(), [](const BoardGroup& g) { return g.hasCover; });
    b.movesLeft = moves;
    b.goals = std::move(goals);
    b.groups = std::move(groups);
    return b;
}

std::vector<int> Colors(const BoardGroup& g) {
    std::vector<int> out;
    for (const BoardBase& b : g.bases) out.push_back(b.color);
    return out;
}

std::vector<bool> Shut(const BoardGroup& g) {
    std::vector<bool> out;
    for (const BoardBase& b : g.bases) out.push_back(b.coverClosed);
    return out;
}

// ---- The rule check's counting -------------------------------------------------------------------

TEST(BoardRulesTest, CountsCoversAndFitsFollowTheCommonestColour) {
    struct Case {
        std::vector<int> colors;
        int maxCount, maxColor;
        std::vector<bool> shut;
        bool fitted;
    };
    const Case cases[] = {
        {{R, B, B}, 2, B, {true, true, false}, false},  // the first two shut, whichever hold blue
        {{E, R, R}, 2, R, {true, true, false}, false},  // an empty base shuts as well
        {{E, E, E}, 0, -1, {false, false, false}, false},
        {{R, E, E}, 1, R, {true, false, false}, false},
        {{B, R, Gr}, 1, R, {true, false, false}, false},  // a tie goes to the lowest colour index
        {{Gr, Gr, Gr}, 3, Gr, {true, true, true}, true},
        {{R, R, kBoardUnknown}, 2, R, {true, true, false}, false},  // unknown matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.colors));
        BoardGroup g = Group(0, 0, c.colors, {}, true);
        GroupCount count;
        EXPECT_EQ(SettleGroup(g, 3, &count), c.fitted);
        EXPECT_EQ(count.maxCount, c.maxCount);
        EXPECT_EQ(count.maxColor, c.maxColor);
        EXPECT_EQ(Shut(g), c.shut);
    }
}

// ---- Legal exchanges ----------------------------------------------------------------------------

TEST(BoardRulesTest, LegalMovesLeaveOutEveryLockedBase) {
    BoardGroup shut = Covered(0, 0, {R, R, B});  // bases 0 and 1 shut
    BoardGroup boxed = Group(1, 0, {E, E, E});
    boxed.boxed = true;
    boxed.boxCost = 3;
    BoardGroup fitted = Group(0, 1, {B, B, B});
    fitted.fitted = true;
    BoardGroup busy = Group(1, 1, {R, B, Gr});
    busy.changing = true;
    BoardGroup settling = Group(0, 2, {Gr, R, B});
    settling.bases[1].reachable = false;  // a battery still landing in it
    BoardGroup dealing = Group(1, 2, {kBoardUnknown, kBoardUnknown, kBoardUnknown});
    dealing.dealing = true;
    Board board = MakeBoard(2, 3, 3, {shut, boxed, fitted, busy, settling, dealing}, {{G::BATTERY_BASE, 5}});

    std::vector<BaseRef> open;
    for (const BoardMove& m : LegalMoves(board)) {
        EXPECT_TRUE(IsTouchable(board, m.from) && IsTouchable(board, m.to));
        for (BaseRef r : {m.from, m.to})
            if (std::find(open.begin(), open.end(), r) == open.end()) open.push_back(r);
    }
    std::sort(open.begin(), open.end(),
              [](BaseRef a, BaseRef b) { return a.group * 10 + a.base < b.group * 10 + b.base; });
    // Only the open base of the shut group and the two settled bases of the settling one.
    const std::vector<BaseRef> expected{{0, 2}, {4, 0}, {4, 2}};
    EXPECT_EQ(open, expected);
    EXPECT_EQ(LegalMoves(board).size(), 3u);  // each pair once

    board.gameOn = false;  // before the start or after the end nothing can be touched
    EXPECT_TRUE(LegalMoves(board).empty());
    const BoardStep step = ApplyMove(board, {{0, 2}, {4, 0}});
    EXPECT_FALSE(step.outcome.legal);
    EXPECT_EQ(step.board.movesLeft, board.movesLeft);
}

// ---- What an exchange leads to ------------------------------------------------------------------

TEST(BoardRulesTest, AnExchangeScoresFitsCountsBoxesDownAndSpendsAMove) {
    struct Case {
        std::string name;
        Board board;
        BoardMove move;
        std::vector<std::pair<G, int>> goalsAfter;
        size_t fitted;
        std::vector<std::pair<int, int>> boxesBroken;
        int movesAfter;
        bool won, lost;
    };
    BoardGroup box = Group(1, 0, {E, E, E});
    box.boxed = true;
    box.boxCost = 1;
    BoardGroup goldBox = box;
    goldBox.boxCost = 2;
    BoardGroup golden = Group(0, 1, {R, R, B});
    golden.golden = true;
    std::vector<Case> cases;
    cases.push_back({"a fit counts the base goal and its colour",
                     MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), Group(0, 1, {R, B, Gr})},
                               {{G::BATTERY_BASE, 3}, {G::BATTERY_RED, 9}}),
                     {{0, 2}, {1, 0}},
                     {{G::BATTERY_BASE, 2}, {G::BATTERY_RED, 6}},
                     1,
                     {},
                     19,
                     false,
                     false});
    cases.push_back(
        {"one exchange can fit two groups",
         MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), Group(0, 1, {B, B, R})}, {{G::BATTERY_BASE, 3}}),
         {{0, 2}, {1, 2}},
         {{G::BATTERY_BASE, 1}},
         2,
         {},
         19,
         false,
         false});
    cases.push_back({"a golden group counts the golden goal instead of the base goal",
                     MakeBoard(2, 2, 3, {golden, Group(0, 0, {B, R, Gr})},
                               {{G::BATTERY_BASE, 2}, {G::BATTERY_GOLDEN_BASE, 2}}),
                     {{0, 2}, {1, 1}},
                     {{G::BATTERY_BASE, 2}, {G::BATTERY_GOLDEN_BASE, 1}},
                     1,
                     {},
                     19,
                     false,
                     false});
    cases.push_back({"a fit next to a box at its last count breaks it",
                     MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), box, Group(0, 1, {B, Gr, R})},
                               {{G::WOODEN_BOX, 2}, {G::BATTERY_BASE, 5}}),
                     {{0, 2}, {2, 2}},
                     {{G::WOODEN_BOX, 1}, {G::BATTERY_BASE, 4}},
                     1,
                     {{1, 0}},
                     19,
                     false,
                     false});
    cases.push_back({"a box with more to go only counts down",
                     MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), goldBox, Group(0, 1, {B, Gr, R})},
                               {{G::WOODEN_BOX, 2}, {G::BATTERY_BASE, 5}}),
                     {{0, 2}, {2, 2}},
                     {{G::WOODEN_BOX, 2}, {G::BATTERY_BASE, 4}},
                     1,
                     {},
                     19,
                     false,
                     false});
    cases.push_back(
        {"the last move that meets the goals wins",
         MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), Group(0, 1, {B, Gr, R})}, {{G::BATTERY_BASE, 1}}, 1),
         {{0, 2}, {1, 2}},
         {{G::BATTERY_BASE, 0}},
         1,
         {},
         0,
         true,
         false});
    cases.push_back(
        {"the last move that does not meet them loses",
         MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), Group(0, 1, {B, Gr, R})}, {{G::BATTERY_BASE, 2}}, 1),
         {{0, 2}, {1, 2}},
         {{G::BATTERY_BASE, 1}},
         1,
         {},
         0,
         false,
         true});
    cases.push_back(
        {"the last move that breaks the last box wins",
         MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), box, Group(0, 1, {B, Gr, R})}, {{G::WOODEN_BOX, 1}}, 1),
         {{0, 2}, {2, 2}},
         {{G::WOODEN_BOX, 0}},
         1,
         {{1, 0}},
         0,
         true,
         false});
    cases.push_back({"the last move whose box only counts down loses",
                     MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), goldBox, Group(0, 1, {B, Gr, R})},
                               {{G::WOODEN_BOX, 1}}, 1),
                     {{0, 2}, {2, 2}},
                     {{G::WOODEN_BOX, 1}},
                     1,
                     {},
                     0,
                     false,
                     true});
    cases.push_back(
        {"an exchange with an empty base moves the battery and still costs a move",
         MakeBoard(2, 2, 3, {Group(0, 0, {R, E, B}), Group(0, 1, {B, Gr, R})}, {{G::BATTERY_BASE, 2}}),
         {{0, 1}, {1, 1}},
         {{G::BATTERY_BASE, 2}},
         0,
         {},
         19,
         false,
         false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardStep step = ApplyMove(c.board, c.move);
        ASSERT_TRUE(step.outcome.legal);
        for (auto [type, left] : c.goalsAfter)
            EXPECT_EQ(step.board.goals.AmountOf(type, -1), left) << EnumName(type);
        EXPECT_EQ(step.outcome.fittedGroups.size(), c.fitted);
        EXPECT_EQ(step.outcome.boxesBroken, c.boxesBroken);
        EXPECT_EQ(step.board.movesLeft, c.movesAfter);
        EXPECT_EQ(step.outcome.won, c.won);
        EXPECT_EQ(step.outcome.lost, c.lost);
        EXPECT_EQ(step.board.gameOn, !(c.won || c.lost));
        // Fitted groups and broken boxes leave; while the level goes on a fresh, unknown group is
        // dealt at each place, golden where the place is still listed golden.
        for (const BoardGroup& g : step.board.groups) EXPECT_FALSE(g.fitted);
        if (step.board.gameOn)
            EXPECT_EQ(step.board.groups.size(), c.board.groups.size());
        else
            EXPECT_EQ(step.board.groups.size(), c.board.groups.size() - c.fitted - c.boxesBroken.size());
        size_t dealt = 0;
        for (const BoardGroup& g : step.board.groups)
            if (g.dealing) {
                ++dealt;
                EXPECT_FALSE(IsTouchable(step.board, {int(&g - step.board.groups.data()), 0}));
                EXPECT_EQ(Colors(g), std::vector<int>(3, kBoardUnknown));
            }
        EXPECT_EQ(dealt, step.board.gameOn ? c.fitted + c.boxesBroken.size() : 0u);
    }
}

TEST(BoardRulesTest, CoversShutAndOpenAsTheCountChanges) {
    // Red, blue, blue: the first two shut; taking a blue away opens the second again.
    Board board =
        MakeBoard(2, 1, 3, {Covered(0, 0, {R, B, B}), Covered(1, 0, {E, E, E})}, {{G::BATTERY_BASE, 1}});
    ASSERT_EQ(Shut(board.groups[0]), (std::vector<bool>{true, true, false}));
    const BoardStep step = ApplyMove(board, {{0, 2}, {1, 1}});
    EXPECT_EQ(Colors(step.board.groups[0]), (std::vector<int>{R, B, E}));
    EXPECT_EQ(Shut(step.board.groups[0]), (std::vector<bool>{true, false, false}));
    // The blue in the empty group shuts its first base, which holds nothing.
    EXPECT_EQ(Shut(step.board.groups[1]), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(step.outcome.coversOpened, (std::vector<BaseRef>{{0, 1}}));
    EXPECT_EQ(step.outcome.coversClosed, (std::vector<BaseRef>{{1, 0}}));
}

// ---- The model against the real game --------------------------------------------------------------

class BoardModelGameTest : public test::GameTest {
  protected:
    // Level `level` begun, its start animation over and every battery landed.
    void Start(int level) {
        StartGame({false, level});
        TapToPlay(1);
    }
};

// Where every group stands, by place: what the model predicts and what the game settles to.
void ExpectSameBoard(const Board& predicted, const Board& real, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(real.movesLeft, predicted.movesLeft);
    EXPECT_EQ(real.goals, predicted.goals);
    EXPECT_EQ(real.gameOn, predicted.gameOn);
    EXPECT_EQ(real.goldenPositions, predicted.goldenPositions);
    ASSERT_EQ(real.groups.size(), predicted.groups.size());
    for (const BoardGroup& p : predicted.groups) {
        SCOPED_TRACE("group " + std::to_string(p.x) + "," + std::to_string(p.y));
        const int ri = real.GroupAt(p.x, p.y);
        ASSERT_GE(ri, 0);
        const BoardGroup& r = real.groups[size_t(ri)];
        EXPECT_EQ(r.golden, p.golden);
        EXPECT_EQ(r.boxed, p.boxed);
        EXPECT_FALSE(r.fitted);
        if (p.boxed) {
            EXPECT_EQ(r.boxCost, p.boxCost);
        }
        if (p.dealing) continue;  // a fresh deal is random
        EXPECT_EQ(Colors(r), Colors(p));
        EXPECT_EQ(Shut(r), Shut(p));
    }
}

TEST_F(BoardModelGameTest, TheGameSettlesWhereTheModelSaysForEveryExchange) {
    // Levels with preset colours, colour goals, covers, wooden boxes and golden groups; the
    // exchanges are the solver's, so groups fit, boxes break and covers shut and open.
    struct Case {
        int level, moves;
    };
    for (Case c : {Case{1, 5}, Case{9, 6}, Case{4, 6}, Case{17, 6}, Case{28, 6}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        engine_.reset();
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        Start(c.level);
        PlayerManager* player = gs_->GetPlayerSaver()->GetPlayerManager();
        ASSERT_NE(player, nullptr);
        int fits = 0;
        for (int move = 0; move < c.moves && gs_->isGameStart && !gs_->isGameEnd; ++move) {
            const SceneBoard before = ReadBoard(*gs_);
            std::optional<BoardMove> m = ChooseMove(before.board);
            ASSERT_TRUE(m);
            const BoardStep predicted = ApplyMove(before.board, *m);
            ASSERT_TRUE(predicted.outcome.legal);
            fits += static_cast<int>(predicted.outcome.fittedGroups.size());
            player->DoExchangeBattery(before.BaseOf(m->from).Get(), before.BaseOf(m->to).Get());
            // A loss comes with the exchange that spends the last move; a win with the fit that
            // meets the goals, or with a box breaking once its fitted neighbour has snapped in.
            EXPECT_EQ(gs_->isGameEnd && gs_->isGameEndFailed, predicted.outcome.lost);
            RunSeconds(3);
            EXPECT_EQ(gs_->isGameEnd, predicted.outcome.won || predicted.outcome.lost);
            EXPECT_EQ(gs_->isGameEnd && !gs_->isGameEndFailed, predicted.outcome.won);
            if (gs_->isGameEnd) break;
            RunSeconds(6);  // fitted sequences, broken boxes and new deals
            ExpectSameBoard(predicted.board, ReadBoard(*gs_).board, "move " + std::to_string(move + 1));
        }
        EXPECT_GT(fits, 0) << "the exchanges should have fitted something";
    }
}

// ---- The solver ---------------------------------------------------------------------------------

TEST(BoardSolverTest, FindsTheOnlyWinningExchange) {
    // One move left; only the exchange of the two odd batteries fits both groups.
    Board board =
        MakeBoard(2, 2, 3, {Group(0, 0, {R, R, B}), Group(0, 1, {B, B, R}), Group(1, 0, {Gr, R, B})},
                  {{G::BATTERY_BASE, 2}}, 1);
    std::optional<BoardMove> m = ChooseMove(board);
    ASSERT_TRUE(m);
    EXPECT_TRUE(ApplyMove(board, *m).outcome.won);
}

// Whether some sequence of `moves` exchanges wins, by trying them all.
bool WinnableWithin(const Board& board, int moves) {
    if (moves == 0) return false;
    for (const BoardMove& m : LegalMoves(board)) {
        const BoardStep step = ApplyMove(board, m);
        if (step.outcome.won || (!step.outcome.lost && WinnableWithin(step.board, moves - 1))) return true;
    }
    return false;
}

TEST(BoardSolverTest, WinsInTheFewestMovesAnExhaustiveSearchFinds) {
    // Two blue fits wanted in two moves, and no single exchange fits two groups: the solver has
    // to spend both moves on blue and waste none on the red or green groups it could also fit.
    Board board = MakeBoard(
        2, 2, 3,
        {Group(0, 0, {B, B, R}), Group(0, 1, {B, R, Gr}), Group(1, 0, {Gr, B, B}), Group(1, 1, {R, B, Gr})},
        {{G::BATTERY_BLUE, 6}}, 2);
    ASSERT_FALSE(WinnableWithin(board, 1));
    ASSERT_TRUE(WinnableWithin(board, 2));
    Board now = board;
    for (int move = 0; move < 2; ++move) {
        std::optional<BoardMove> m = ChooseMove(now);
        ASSERT_TRUE(m);
        BoardStep step = ApplyMove(now, *m);
        if (step.outcome.won) return;
        now = step.board;
    }
    ADD_FAILURE() << "two moves were not enough";
}

TEST(BoardSolverTest, UnderCoversWinsByBringingTheCountDown) {
    // A cover group's first base stays shut while it holds anything, so its red decides the
    // group's colour; the only other red is shut in the second group until a battery leaves it.
    // Three exchanges win; the solver finds them.
    Board board =
        MakeBoard(2, 1, 3, {Covered(0, 0, {R, B, E}), Covered(1, 0, {B, R, R})}, {{G::BATTERY_BASE, 1}}, 10);
    Board now = board;
    for (int move = 0; move < 6; ++move) {
        std::optional<BoardMove> m = ChooseMove(now);
        ASSERT_TRUE(m);
        BoardStep step = ApplyMove(now, *m);
        if (step.outcome.won) {
            EXPECT_LE(move + 1, 3);
            return;
        }
        now = step.board;
    }
    ADD_FAILURE() << "no fit within six moves";
}

TEST(BoardSolverTest, AStuckBoardStillSpendsItsMoves) {
    // Every battery in reach is red and no empty base is open: nothing can change, but the level
    // only ends when the moves are spent.
    Board board =
        MakeBoard(2, 1, 3, {Covered(0, 0, {B, R, R}), Covered(1, 0, {Gr, R, R})}, {{G::BATTERY_BASE, 1}}, 2);
    ASSERT_EQ(Shut(board.groups[0]), (std::vector<bool>{true, true, false}));
    std::optional<BoardMove> m = ChooseMove(board);
    ASSERT_TRUE(m);
    EXPECT_TRUE(ApplyMove(board, *m).outcome.legal);
}

// ---- The built-in player's suggestion -------------------------------------------------------------

class SuggestTest : public test::EngineTest {};

TEST_F(SuggestTest, ASuggestionIsTouchableAndAskingChangesNothingThePlayerDoes) {
    auto play = [&](bool ask) {
        engine_.reset();
        engine_ = std::make_unique<eng::Engine>(MakeConfig());
        GameHandler* game = scene::BuildStartupScene(engine(), {false, 1});
        engine().RunStarts();
        scene::Autoplayer player(1);
        scene::Autoplayer adviser(1);
        std::vector<std::string> lines;
        player.onLevel = [&](const scene::AutoplayResult& r) {
            lines.push_back(scene::Autoplayer::Describe(r));
        };
        int suggestions = 0;
        for (int frame = 0; frame < 60 * 60 * 5 && !player.Done(); ++frame) {
            if (ask) {
                // Asked every frame, of the player itself and of one that only advises.
                for (scene::Autoplayer* who : {&player, &adviser})
                    if (auto s = who->Suggest(game)) {
                        ++suggestions;
                        EXPECT_TRUE(s->first.Get() && s->second.Get());
                        if (!s->first.Get() || !s->second.Get()) continue;
                        EXPECT_FALSE(s->first->CheckIsLocked());
                        EXPECT_FALSE(s->second->CheckIsLocked());
                        EXPECT_NE(s->first.Get(), s->second.Get());
                    }
            }
            player.Tick(engine(), game);
            Frames(1);
        }
        if (ask) {
            EXPECT_GT(suggestions, 0);
        }
        return lines;
    };
    const std::vector<std::string> quiet = play(false);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(play(true), quiet);
}

}  // namespace
