/*
 * Tests the level saver against two plain-text tables that are parsed at run time, so the expected
 * rows come from a source separate from the saver's own data. LevelWorld wires up a small scene;
 * the fixture's Boot() writes a stored level into the player's record and only then runs the
 * saver's Init(), which reads it. From there the tests follow a level number through its schedule,
 * drawn or fallback row to a LevelContent working copy. Draws beyond the schedule are checked by
 * repeating the rule with a stream of the same seed. The last part plays on a working copy and
 * confirms that the table's shared lists stay as they were.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/LevelTypes.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

// Readable failure messages for the level enumerations and grid positions.
void PrintTo(LevelGoalType type, std::ostream* os) {
    *os << EnumName(type);
}
// GoogleTest finds PrintTo by argument-dependent lookup, so each overload has to sit in the
// namespace of its type: these two in the global one, the vector's in eng. Moved into the
// anonymous namespace below, they would no longer be picked up.
void PrintTo(LevelType type, std::ostream* os) {
    *os << EnumName(type);
}
namespace eng {
// Also serves the elements of a PositionList, so a failed list comparison prints as (0,0), (1,0)
// and not as raw bytes.
void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << "," << v.y << ")";
}
}  // namespace eng

namespace {

using G = LevelGoalType;

// ---- The level table as the designers wrote it down, parsed at run time -----------------------
// Row | Level | Grid | Bases | Camera | Moves | Cover | Goals (in order) | Wooden boxes | Box cost |
// Golden groups. "-" is an absent list.
const char* const kLevelTableText = R"(
| 1 | 4 | 2x3 | 3 | default | 26 | no | WOODEN_BOX 2 | (0,0) (1,0) | 3 | - |
| 2 | 9 | 2x2 | 4 | default | 32 | yes | BATTERY_BASE 3 | - | 0 | - |
| 3 | 1 | 2x2 | 2 | default | 28 | no | BATTERY_BASE 12 | - | 0 | - |
| 4 | 13 | 3x3 | 3 | 145 | 65 | no | BATTERY_RED 35, BATTERY_GREEN 35, BATTERY_BLUE 35 | - | 0 | - |
| 5 | 2 | 2x3 | 2 | default | 36 | no | BATTERY_RED 12, BATTERY_BLUE 12 | - | 0 | - |
| 6 | 3 | 2x3 | 3 | default | 48 | no | BATTERY_GREEN 16, BATTERY_BASE 16 | - | 0 | - |
| 7 | 5 | 2x3 | 4 | default | 36 | no | WOODEN_BOX 2, BATTERY_BASE 12 | (0,0) (0,2) | 3 | - |
| 8 | 6 | 2x4 | 3 | default | 40 | no | WOODEN_BOX 4 | (0,0) (1,0) (0,1) (1,1) | 3 | - |
| 9 | 7 | 3x3 | 3 | 145 | 48 | no | WOODEN_BOX 4, BATTERY_BASE 12 | (0,0) (2,0) (0,1) (2,1) | 5 | - |
| 10 | 8 | 2x3 | 3 | default | 48 | no | BATTERY_RED 25, BATTERY_BLUE 25, BATTERY_GREEN 25 | (0,0) (1,0) | 6 | - |
| 11 | 10 | 2x3 | 3 | default | 48 | yes | BATTERY_BASE 12 | - | 0 | - |
| 12 | 11 | 3x2 | 4 | 145 | 60 | yes | BATTERY_BLUE 16, BATTERY_GREEN 16 | - | 0 | - |
| 13 | 12 | 2x3 | 3 | default | 56 | yes | WOODEN_BOX 1, BATTERY_BASE 12 | (0,1) | 3 | - |
| 14 | 14 | 2x2 | 5 | default | 55 | yes | BATTERY_GREEN 15, BATTERY_BLUE 15 | - | 0 | - |
| 15 | 15 | 3x3 | 3 | 145 | 78 | yes | BATTERY_GREEN 25, BATTERY_BLUE 25, BATTERY_RED 25 | (0,2) (1,1) (2,0) | 3 | - |
| 16 | 16 | 2x3 | 3 | default | 28 | no | BATTERY_GOLDEN_BASE 6 | - | 0 | (0,0) (1,0) (0,1) (1,1) (0,2) (1,2) |
| 17 | 17 | 3x3 | 3 | 145 | 32 | no | WOODEN_BOX 4, BATTERY_GOLDEN_BASE 4 | (0,0) (2,0) (0,2) (2,2) | 3 | (0,0) (2,0) (0,2) (2,2) |
| 18 | 18 | 3x3 | 4 | 145 | 56 | yes | WOODEN_BOX 3, BATTERY_BASE 14 | (0,0) (0,1) (0,2) | 3 | - |
| 19 | 19 | 3x3 | 3 | 145 | 58 | no | WOODEN_BOX 3, BATTERY_GOLDEN_BASE 3, BATTERY_BASE 16 | (1,0) (1,1) (1,2) | 3 | (1,0) (1,1) (1,2) |
| 20 | 20 | 3x3 | 3 | 145 | 62 | no | BATTERY_RED 24, BATTERY_GREEN 24, BATTERY_GOLDEN_BASE 3 | (0,0) (1,0) (2,0) (0,1) (1,1) (2,1) | 3 | (0,0) (1,0) (2,0) |
| 21 | 22 | 2x3 | 4 | default | 62 | yes | BATTERY_BLUE 28, BATTERY_GREEN 28, BATTERY_GOLDEN_BASE 2 | - | 0 | (0,1) (1,1) |
| 22 | 24 | 3x3 | 4 | 145 | 80 | yes | BATTERY_RED 24, BATTERY_BLUE 24, BATTERY_GREEN 24 | - | 0 | - |
| 23 | 26 | 3x3 | 3 | 145 | 68 | yes | BATTERY_BASE 24 | (1,0) (0,1) (2,1) (1,2) | 8 | - |
| 24 | 28 | 2x3 | 4 | default | 72 | yes | BATTERY_BASE 16, BATTERY_GOLDEN_BASE 6 | - | 0 | (0,0) (1,0) (0,1) (1,1) (0,2) (1,2) |
| 25 | 30 | 2x2 | 5 | default | 58 | yes | BATTERY_RED 10, BATTERY_GREEN 10, BATTERY_BLUE 10 | - | 0 | - |
| 26 | 21 | 2x3 | 4 | default | 68 | no | BATTERY_RED 28, BATTERY_GREEN 28, BATTERY_BLUE 28 | - | 0 | - |
| 27 | 23 | 3x3 | 3 | 145 | 52 | no | WOODEN_BOX 6, BATTERY_BASE 24 | (0,0) (0,1) (0,2) (2,0) (2,1) (2,2) | 3 | - |
| 28 | 25 | 3x3 | 3 | 145 | 52 | no | WOODEN_BOX 6, BATTERY_GOLDEN_BASE 3, BATTERY_BASE 24 | (0,0) (1,0) (2,0) (0,1) (1,1) (2,1) | 5 | (0,0) (1,0) (2,0) |
| 29 | 27 | 3x3 | 4 | 145 | 112 | no | BATTERY_GREEN 35, BATTERY_RED 35, BATTERY_BLUE 35 | - | 0 | - |
| 30 | 29 | 3x3 | 3 | 145 | 72 | no | BATTERY_GOLDEN_BASE 9, BATTERY_BASE 24 | - | 0 | (0,0) (1,0) (2,0) (0,1) (1,1) (2,1) (0,2) (1,2) (2,2) |
)";

// Each entry reads level->row, the inverse of the first two columns above: the table has row 1
// with level 4, and here that is 4->1. Both texts must be changed together, since the schedule
// test compares them.
const char* const kScheduleText =
    "1->3, 2->5, 3->6, 4->1, 5->7, 6->8, 7->9, 8->10, 9->2, 10->11, 11->12, 12->13, 13->4, 14->14, "
    "15->15, 16->16, 17->17, 18->18, 19->19, 20->20, 21->26, 22->21, 23->27, 24->22, 25->28, 26->23, "
    "27->29, 28->24, 29->30, 30->25";

// One parsed line of the table text. Absent lists are kept apart from empty ones by hasBoxes and
// hasGolden, because the saver marks an absent list with a null pointer.
struct ExpectedRow {
    int row = 0, level = 0, width = 0, height = 0, bases = 0;
    // When set, the row is compared with the saver's fallback distance, and the 0 left in camera
    // is not used.
    bool defaultCamera = false;
    float camera = 0;
    int moves = 0;
    bool cover = false;
    // A vector and not a map, because the order in which goals are written is part of what is
    // checked.
    std::vector<std::pair<G, int>> goals;
    bool hasBoxes = false, hasGolden = false;
    PositionList boxes, golden;
    int boxCost = 0;
};

// Strips spaces only, not tabs. For " 2x3 " the ends are a = 1 and b = 3, giving substr(1, 3).
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    // A cell of nothing but spaces has no first character to find; without this test substr would
    // be called with npos and throw.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Searches by walking the enumeration's values, which works because they run without gaps from 0
// up to NONE. A new goal kind must be placed before NONE to be found here.
G GoalByName(const std::string& name) {
    for (int v = 0; v <= static_cast<int>(G::NONE); ++v)
        if (name == EnumName(static_cast<G>(v))) return static_cast<G>(v);
    // Records a failure but lets parsing go on, so one misspelt name does not hide problems in
    // later rows.
    ADD_FAILURE() << "unknown goal " << name;
    return G::NONE;
}

// "(0,0) (1,0)" or "-".
bool ParsePositions(const std::string& text, PositionList& out) {
    // Returning false leaves out untouched; the caller stores the result as the flag for an absent
    // list.
    if (text == "-") return false;
    std::istringstream in(text);
    std::string item;
    // Splitting at white space is enough because a pair has no space inside it: "(0,0) (1,0)"
    // gives two items. Writing "(0, 0)" in the table would break an item in two and fail the check
    // below.
    while (in >> item) {
        int x = 0, y = 0;
        EXPECT_EQ(std::sscanf(item.c_str(), "(%d,%d)", &x, &y), 2) << item;
        out.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return true;
}

// Splits the text into lines, the lines at the bars, and the goal and position cells once more.
// Problems are reported with EXPECT, since the ASSERT macros cannot be used in a function that
// returns a value.
std::vector<ExpectedRow> ParseLevelTable() {
    std::vector<ExpectedRow> rows;
    std::istringstream lines(kLevelTableText);
    std::string line;
    while (std::getline(lines, line)) {
        // The raw string opens with a line break, so its first line is empty.
        if (line.empty()) continue;
        std::vector<std::string> cells;
        // Dropping the opening bar keeps an empty cell from appearing in front of the row number,
        // which would shift every column by one.
        std::istringstream cellsIn(line.substr(1));
        std::string cell;
        while (std::getline(cellsIn, cell, '|')) cells.push_back(Trim(cell));
        // getline yields no further cell when the closing bar ends the line. Only spaces after
        // that bar leave a blank one, and it is dropped here.
        if (!cells.empty() && cells.back().empty()) cells.pop_back();
        EXPECT_EQ(cells.size(), 11u) << line;
        // A malformed line is left out, as indexing its cells could run past the end. The table
        // test's count of 30 then fails as well.
        if (cells.size() != 11) continue;
        ExpectedRow r;
        r.row = std::stoi(cells[0]);
        r.level = std::stoi(cells[1]);
        // Width comes first, so "3x2" means width 3 and height 2.
        EXPECT_EQ(std::sscanf(cells[2].c_str(), "%dx%d", &r.width, &r.height), 2);
        r.bases = std::stoi(cells[3]);
        r.defaultCamera = cells[4] == "default";
        r.camera = r.defaultCamera ? 0 : std::stof(cells[4]);
        r.moves = std::stoi(cells[5]);
        r.cover = cells[6] == "yes";
        std::istringstream goalsIn(cells[7]);
        std::string goal;
        while (std::getline(goalsIn, goal, ',')) {
            // Extraction with >> skips the space that follows a comma, so " BATTERY_BASE 12" gives
            // the name and 12 without trimming.
            std::istringstream one(goal);
            std::string name;
            int amount = 0;
            one >> name >> amount;
            r.goals.emplace_back(GoalByName(name), amount);
        }
        r.hasBoxes = ParsePositions(cells[8], r.boxes);
        r.boxCost = std::stoi(cells[9]);
        r.hasGolden = ParsePositions(cells[10], r.golden);
        rows.push_back(r);
    }
    return rows;
}

// Builds level to row from the schedule text. A level written twice would keep only its last row,
// which the size check of 30 in the schedule test would show.
std::map<int, int> ParseSchedule() {
    std::map<int, int> schedule;
    std::istringstream in(kScheduleText);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        int level = 0, row = 0;
        // The blank at the start of the format matches any amount of white space, including none,
        // so it fits both the first entry and those after a comma.
        EXPECT_EQ(std::sscanf(entry.c_str(), " %d->%d", &level, &row), 2) << entry;
        schedule[level] = row;
    }
    return schedule;
}

// Flattens the map in its iteration order. Comparing these vectors checks the order of the goals
// as well as their amounts.
std::vector<std::pair<G, int>> GoalsOf(const GoalMap& map) {
    return {map.begin(), map.end()};
}

// The row a level beyond the schedule must get, worked out from the rule itself: seed with
// level + fixed seed, draw 1..30 until it is not a rewarding row.
int ExpectedRandomRow(int level, int fixedSeed) {
    // This is an ordinary int addition, so callers must keep the sum in range. Levels near INT_MAX
    // are therefore tested by range and not with this function.
    eng::RandomStream random(level + fixedSeed);
    int row;
    // The upper bound is exclusive. Redraws continue on the same stream and do not seed again; the
    // same seed would repeat the refused row for ever. Rows 1 and 2 are refused, leaving 3 to 30.
    do row = random.Range(1, 31);
    while (row == 1 || row == 2);
    return row;
}

// ---- A minimal scene: entry component, plug-in host with its datastore, registry, level saver --
struct LevelWorld {
    // Plain pointers to components created in the scene. The struct never deletes them, and they
    // must not be used after the engine that holds the scene is gone.
    GameHandler* game = nullptr;
    GameSaver* registry = nullptr;
    LevelSaver* saver = nullptr;

    // Leaves the saver created but not initialised, so a test can still change the record, the
    // test start level or the seed before calling Init().
    static LevelWorld Build(eng::Scene& scene, bool testMode, int fixedSeed = 1) {
        LevelWorld w;
        w.game = scene.CreateObject("GameHandler")->AddComponent<GameHandler>();
        w.game->TestMode = testMode;
        auto* tech = scene.CreateObject("TechHandler")->AddComponent<TechHandler>();
        w.game->TechHandler = tech;
        tech->Init();  // creates the datastore and loads the player's record
        w.registry = scene.CreateObject("GameSaver")->AddComponent<GameSaver>();
        // The seed has to be in place before any row is drawn, as it is added to the level number
        // to seed the draw.
        w.registry->GameFixedRandomSeed = fixedSeed;
        w.game->GameSaver = w.registry;
        w.saver = scene.CreateObject("LevelSaver")->AddComponent<LevelSaver>();
        return w;
    }
    // Goes through TechHandler's static accessor and not through this world's members, so it needs
    // the tech->Init() that Build() runs first.
    GameDatabase& record() const { return TechHandler::DatastoreHandler()->GameDatabase(); }
};

class LevelSaverTest : public test::EngineTest {
  protected:
    // The order matters: Build() loads the player's record, the stored level then replaces what
    // was loaded, and Init() reads it last. Writing the level before Build() would have no
    // datastore to go to.
    LevelSaver& Boot(bool testMode = false, int storedLevel = 1, int fixedSeed = 1) {
        world_ = LevelWorld::Build(scene(), testMode, fixedSeed);
        world_.record().GamingFinalLevel = storedLevel;
        world_.saver->Init();
        return *world_.saver;
    }
    LevelSaver& saver() { return *world_.saver; }

    // Its pointers are null until Boot() or LevelWorld::Build() has run, so saver() must not be
    // called before that.
    LevelWorld world_;
};

void ExpectFallbackRow(const LevelTemplateContent& row) {
    EXPECT_EQ(row.index, LevelSaver::kFallbackTemplateIndex);
    EXPECT_EQ(row.levelType, LevelType::NONE);
    EXPECT_EQ(row.widthSize, 2);
    EXPECT_EQ(row.heightSize, 2);
    EXPECT_EQ(row.groupsSize, 2);
    EXPECT_EQ(row.maxMoveSteps, 1);
    EXPECT_FALSE(row.hasCover);
    EXPECT_EQ(row.woodenBoxCost, 1);
    // The fallback has a goal list with no entries, while its box, golden and preset lists are
    // absent altogether. Code that reads the goals can thus rely on the pointer.
    ASSERT_TRUE(row.goalsList);
    EXPECT_TRUE(row.goalsList->empty());
    EXPECT_FALSE(row.predebutBasesList);
    EXPECT_FALSE(row.hasWoodenBoxGroupsPositionList);
    EXPECT_FALSE(row.hasGoldenBasesPositionList);
    EXPECT_FLOAT_EQ(row.startCameraDistance, LevelSaver::kDefaultCameraDistanceFallback);
}

// ---- Enumerations and the colour conversion -----------------------------------------------------

TEST(LevelTypesTest, EnumerationValuesAndTemplateNames) {
    // The numeric values are fixed here as well as the names. The text column is what scene
    // templates are looked up by, as the template test further down shows with "Battery Obj".
    const struct {
        LevelType type;
        int value;
        const char* name;
        const char* text;
    } levelTypes[] = {{LevelType::BATTERY, 0, "BATTERY", "Battery Obj"},
                      {LevelType::BATTERY_BASE, 1, "BATTERY_BASE", "Battery Base Obj"},
                      {LevelType::BATTERY_GROUP, 2, "BATTERY_GROUP", "Battery Group Obj"},
                      {LevelType::NORMAL, 3, "NORMAL", "Normal Obj"},
                      {LevelType::NONE, 4, "NONE", "Empty Obj"}};
    // Fatal on purpose, because the loop uses one index for both arrays.
    ASSERT_EQ(std::size(levelTypes), kAllLevelTypes.size());
    for (size_t i = 0; i < std::size(levelTypes); ++i) {
        EXPECT_EQ(static_cast<int>(levelTypes[i].type), levelTypes[i].value);
        EXPECT_STREQ(EnumName(levelTypes[i].type), levelTypes[i].name);
        EXPECT_STREQ(EnumDescription(levelTypes[i].type), levelTypes[i].text);
        EXPECT_EQ(kAllLevelTypes[i], levelTypes[i].type) << "declaration order";
    }

    // NONE must stay last with the highest value, since GoalByName() uses it as the end of its
    // search.
    const std::tuple<G, int, const char*> goals[] = {{G::BATTERY_BASE, 0, "BATTERY_BASE"},
                                                     {G::BATTERY_RED, 1, "BATTERY_RED"},
                                                     {G::BATTERY_GREEN, 2, "BATTERY_GREEN"},
                                                     {G::BATTERY_BLUE, 3, "BATTERY_BLUE"},
                                                     {G::WOODEN_BOX, 4, "WOODEN_BOX"},
                                                     {G::BATTERY_GOLDEN_BASE, 5, "BATTERY_GOLDEN_BASE"},
                                                     {G::NONE, 6, "NONE"}};
    for (auto [type, value, name] : goals) {
        EXPECT_EQ(static_cast<int>(type), value) << name;
        EXPECT_STREQ(EnumName(type), name);
    }
    // Checked when compiling, so a changed underlying type stops the build before a test can run.
    static_assert(sizeof(LevelGoalType) == 4 && sizeof(LevelType) == 4);

    // The two enumerations are checked side by side because they share the values 0 to 2. Their
    // names differ only at 0.
    const std::tuple<TargetType, int, const char*, PlayerType, int, const char*> spawnTypes[] = {
        {TargetType::ENEMY_HUMAN, 0, "ENEMY_HUMAN", PlayerType::TRAIL_DECAL, 0, "TRAIL_DECAL"},
        {TargetType::NORMAL, 1, "NORMAL", PlayerType::NORMAL, 1, "NORMAL"},
        {TargetType::NONE, 2, "NONE", PlayerType::NONE, 2, "NONE"}};
    for (auto [target, targetValue, targetName, player, playerValue, playerName] : spawnTypes) {
        EXPECT_EQ(static_cast<int>(target), targetValue);
        EXPECT_STREQ(EnumName(target), targetName);
        EXPECT_EQ(static_cast<int>(player), playerValue);
        EXPECT_STREQ(EnumName(player), playerName);
    }
}

// Covers the three valid indices, the neighbours just outside them and both int limits; whatever
// is not a known colour has to become NONE.
TEST(LevelTypesTest, ColorIndexGivesItsGoal) {
    // Blue comes before green in the colour index but after it among the goals.
    const std::pair<int, G> cases[] = {{0, G::BATTERY_RED}, {1, G::BATTERY_BLUE}, {2, G::BATTERY_GREEN},
                                       {3, G::NONE},        {-1, G::NONE},        {INT_MAX, G::NONE},
                                       {INT_MIN, G::NONE}};
    for (auto [index, goal] : cases)
        EXPECT_EQ(GoalTypeForColorIndex(index), goal) << "colour index " << index;
    // Ties the named constants to the same results, so that a constant swapped with another would
    // fail even though the plain numbers above still pass.
    EXPECT_EQ(GoalTypeForColorIndex(kColorIndexRed), G::BATTERY_RED);
    EXPECT_EQ(GoalTypeForColorIndex(kColorIndexBlue), G::BATTERY_BLUE);
    EXPECT_EQ(GoalTypeForColorIndex(kColorIndexGreen), G::BATTERY_GREEN);
}

// ---- The goal map -------------------------------------------------------------------------------

TEST(LevelTypesTest, GoalMapKeepsInsertionOrderThroughChanges) {
    // Green, red, blue differs from the enumeration's order, so a map sorted by key would fail at
    // once.
    GoalMap goals{{G::BATTERY_GREEN, 35}, {G::BATTERY_RED, 35}, {G::BATTERY_BLUE, 35}};
    EXPECT_EQ(GoalsOf(goals), (std::vector<std::pair<G, int>>{
                                  {G::BATTERY_GREEN, 35}, {G::BATTERY_RED, 35}, {G::BATTERY_BLUE, 35}}));

    // A changed amount stays in its place; a second Add of a kind is refused.
    goals.Set(G::BATTERY_RED, 20);
    // The refused Add must also leave the old amount: green is still 35 in the comparison below.
    EXPECT_FALSE(goals.Add(G::BATTERY_GREEN, 1));
    *goals.Find(G::BATTERY_BLUE) -= 5;
    // Find() gives a pointer to the stored amount, so the subtraction above reaches the map
    // itself: 35 - 5 = 30. Red shows the 20 from Set() in its old second place.
    EXPECT_EQ(GoalsOf(goals), (std::vector<std::pair<G, int>>{
                                  {G::BATTERY_GREEN, 35}, {G::BATTERY_RED, 20}, {G::BATTERY_BLUE, 30}}));

    // New kinds go to the end, removal closes the gap.
    EXPECT_TRUE(goals.Add(G::WOODEN_BOX, 2));
    // Set() on a kind that is not there yet appends it, just as Add() does, and so BATTERY_BASE
    // ends up after WOODEN_BOX.
    goals.Set(G::BATTERY_BASE, 4);
    EXPECT_TRUE(goals.Remove(G::BATTERY_RED));
    // The second removal finds nothing and reports that by returning false.
    EXPECT_FALSE(goals.Remove(G::BATTERY_RED));
    EXPECT_EQ(GoalsOf(goals),
              (std::vector<std::pair<G, int>>{
                  {G::BATTERY_GREEN, 35}, {G::BATTERY_BLUE, 30}, {G::WOODEN_BOX, 2}, {G::BATTERY_BASE, 4}}));

    EXPECT_EQ(goals.Find(G::BATTERY_GOLDEN_BASE), nullptr);
    EXPECT_FALSE(goals.Contains(G::BATTERY_RED));
    // The second argument is what a missing kind yields. The value -7 cannot be mistaken for a
    // stored amount or for a default of 0.
    EXPECT_EQ(goals.AmountOf(G::BATTERY_RED, -7), -7);
    EXPECT_EQ(goals.AmountOf(G::WOODEN_BOX), 2);

    // A kind listed twice keeps its first amount and place.
    GoalMap twice{{G::WOODEN_BOX, 1}, {G::BATTERY_BASE, 2}, {G::WOODEN_BOX, 9}};
    // The later 9 is dropped, not added to or put over the 1.
    EXPECT_EQ(GoalsOf(twice), (std::vector<std::pair<G, int>>{{G::WOODEN_BOX, 1}, {G::BATTERY_BASE, 2}}));
}

// ---- The working record -------------------------------------------------------------------------

TEST(LevelContentTest, ShortConstructorDefaults) {
    // Both ways of building a record must agree on all fields but level and levelType, which is
    // why those two are checked after the loop.
    for (const LevelContent& c : {LevelContent(7, LevelType::NONE, {}), LevelContent()}) {
        EXPECT_FALSE(c.targetsObj.IsSet());
        EXPECT_FALSE(c.targetsObjList);
        EXPECT_FALSE(c.playerObj.IsSet());
        EXPECT_FLOAT_EQ(c.startCameraDistance, 60);
        EXPECT_FALSE(c.goalObj.IsSet());
        EXPECT_FALSE(c.zoneObj.IsSet());
        // Sizes start at -1, which is no possible board size, so a record that was never filled
        // from a row can be told apart.
        EXPECT_EQ(c.widthSize, -1);
        EXPECT_EQ(c.heightSize, -1);
        EXPECT_EQ(c.groupsSize, -1);
        ASSERT_TRUE(c.goalsList);
        // Unlike the fallback row, whose goal list is empty, a fresh record starts with one goal:
        // a single BATTERY_BASE.
        EXPECT_EQ(GoalsOf(*c.goalsList), (std::vector<std::pair<G, int>>{{G::BATTERY_BASE, 1}}));
        EXPECT_EQ(c.maxMoveSteps, 1);
        EXPECT_FALSE(c.hasCover);
        EXPECT_FALSE(c.predebutBasesList);
        EXPECT_FALSE(c.hasWoodenBoxGroupsPositionList);
        EXPECT_FALSE(c.hasGoldenBasesPositionList);
        EXPECT_EQ(c.woodenBoxCost, 1);
    }
    EXPECT_EQ(LevelContent(7, LevelType::NORMAL, {}).level, 7);
    EXPECT_EQ(LevelContent(7, LevelType::NORMAL, {}).levelType, LevelType::NORMAL);
    EXPECT_EQ(LevelContent().level, -1);
    EXPECT_EQ(LevelContent().levelType, LevelType::NONE);
}

// Copying a record copies its shared pointers, not the lists behind them. Play depends on this:
// goals counted down through one copy are seen through the others.
TEST(LevelContentTest, CopiesOfARecordShareItsListsAndGoals) {
    LevelContent a(3, LevelType::NONE, {});
    a.hasWoodenBoxGroupsPositionList = std::make_shared<PositionList>(PositionList{{0, 0}, {1, 0}});
    LevelContent b = a;
    // Written through b and read through a below. The goal was 1 by default, so seeing 0 in a
    // proves that both hold one map.
    b.goalsList->Set(G::BATTERY_BASE, 0);
    RemovePosition(b.hasWoodenBoxGroupsPositionList.get(), {0, 0});
    b.maxMoveSteps = 9;  // plain values are the copy's own
    EXPECT_EQ(a.goalsList->AmountOf(G::BATTERY_BASE), 0);
    EXPECT_EQ(*a.hasWoodenBoxGroupsPositionList, (PositionList{{1, 0}}));
    EXPECT_EQ(a.maxMoveSteps, 1);
}

// ---- The level table and the schedule -----------------------------------------------------------

TEST_F(LevelSaverTest, TableHoldsEveryRowAsWritten) {
    // Compares all fields of the saver's rows with the parsed text. Rows are looked up by their
    // index and not by position in the list.
    Boot();
    const std::vector<ExpectedRow> expected = ParseLevelTable();
    ASSERT_EQ(expected.size(), 30u);
    ASSERT_EQ(saver().GetLevelTemplateContentsList().size(), 30u);
    for (const ExpectedRow& e : expected) {
        // Adds the row number to failures inside the loop, which would otherwise give only the
        // values.
        SCOPED_TRACE("row " + std::to_string(e.row));
        const LevelTemplateContent* row = saver().FindLevelTemplateContent(e.row);
        // Without this the loop body would read through a null pointer when a row is missing.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->index, e.row);
        EXPECT_EQ(row->levelType, LevelType::NONE);
        // These lists and the player type are the same in all rows, so they are written out here
        // and are not columns of the text.
        ASSERT_TRUE(row->targetsTypeList && row->targetsPositionList);
        EXPECT_EQ(*row->targetsTypeList, (std::vector<TargetType>{TargetType::NONE}));
        EXPECT_EQ(*row->targetsPositionList, (std::vector<eng::Vec3>{eng::Vec3(0, 10, 0)}));
        EXPECT_EQ(row->playerType, PlayerType::NONE);
        EXPECT_FLOAT_EQ(row->startCameraDistance,
                        e.defaultCamera ? LevelSaver::kDefaultCameraDistanceFallback : e.camera);
        EXPECT_EQ(row->widthSize, e.width);
        EXPECT_EQ(row->heightSize, e.height);
        EXPECT_EQ(row->groupsSize, e.bases);
        EXPECT_EQ(row->maxMoveSteps, e.moves);
        EXPECT_EQ(row->hasCover, e.cover);
        ASSERT_TRUE(row->goalsList);
        EXPECT_EQ(GoalsOf(*row->goalsList), e.goals);
        EXPECT_EQ(row->woodenBoxCost, e.boxCost);
        // Presence is compared first and fatally, so that the pointer can be read safely in the
        // branch below and an absent list is not taken for an empty one.
        ASSERT_EQ(static_cast<bool>(row->hasWoodenBoxGroupsPositionList), e.hasBoxes);
        if (e.hasBoxes) {
            EXPECT_EQ(*row->hasWoodenBoxGroupsPositionList, e.boxes);
        }
        ASSERT_EQ(static_cast<bool>(row->hasGoldenBasesPositionList), e.hasGolden);
        if (e.hasGolden) {
            EXPECT_EQ(*row->hasGoldenBasesPositionList, e.golden);
        }
        // Presets have no column in the text. Their contents are checked in a test of their own,
        // against level 1, which plays row 3.
        EXPECT_EQ(static_cast<bool>(row->predebutBasesList), e.row == 3) << "only row 3 has presets";
    }
}

// Compares the saver's schedule with the text, then asks each lookup for the same level. Direct
// lookup, reported source and final resolving must all lead to one row.
TEST_F(LevelSaverTest, ScheduleMapsEveryLevelOntoItsRow) {
    Boot();
    const std::map<int, int> schedule = ParseSchedule();
    // Thirty distinct levels are needed here; a repeated level in the text would have overwritten
    // an entry and made the map smaller.
    ASSERT_EQ(schedule.size(), 30u);
    EXPECT_EQ(saver().GetLevelsScheduleTemplateList(), schedule);
    // The table's Level column says the same from the other side.
    for (const ExpectedRow& e : ParseLevelTable())
        EXPECT_EQ(schedule.at(e.level), e.row) << "level " << e.level;

    for (auto [level, row] : schedule) {
        EXPECT_TRUE(saver().IsLevelHasScheduleContent(level));
        EXPECT_EQ(saver().GetNowLevelScheduleTemplateContent(level).index, row);
        EXPECT_EQ(saver().GetLevelTemplateSource(level), LevelTemplateSource::Scheduled);
        EXPECT_EQ(saver().ResolveLevelTemplate(level).index, row);
    }
    // The rewarding rows come in as levels 4 and 9.
    EXPECT_EQ(saver().ResolveLevelTemplate(4).index, 1);
    EXPECT_EQ(saver().ResolveLevelTemplate(9).index, 2);
    // Just below, just above and far outside the range 1 to 30. The lookup answers with the
    // fallback row for these and needs no earlier check by the caller.
    for (int level : {0, -1, 31, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(saver().IsLevelHasScheduleContent(level)) << level;
        ExpectFallbackRow(saver().GetNowLevelScheduleTemplateContent(level));
    }
}

// Follows level 1 to row 3 and checks the colours laid down for each group of its 2x2 board, one
// entry for each of the four positions.
TEST_F(LevelSaverTest, RowThreePresetsColoursByGroup) {
    Boot();
    const LevelTemplateContent first = saver().ResolveLevelTemplate(1);
    ASSERT_EQ(first.index, 3);
    ASSERT_TRUE(first.predebutBasesList);
    // The numbers are colour indices, not goal values. The pair {0, 1} at (0,0) therefore means
    // red and blue, since 1 is blue in the colour index but red among the goals.
    const std::vector<std::pair<eng::Vec2, std::vector<int>>> expected = {
        {{0, 0}, {0, 1}}, {{0, 1}, {2, 1}}, {{1, 0}, {1, 0}}, {{1, 1}, {0, 2}}};
    ASSERT_EQ(first.predebutBasesList->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const LevelBatteryBasePredebutContent& preset = (*first.predebutBasesList)[i];
        EXPECT_EQ(preset.position, expected[i].first) << i;
        ASSERT_TRUE(preset.batteriesColorIndexList);
        EXPECT_EQ(*preset.batteriesColorIndexList, expected[i].second) << i;
        // A preset has to fill its group exactly: row 3 has groups of 2, so each list holds two
        // colours.
        EXPECT_EQ(static_cast<int>(preset.batteriesColorIndexList->size()), first.groupsSize);
    }
}

TEST_F(LevelSaverTest, GoalsOfRowTwentyNineKeepTheirListedOrder) {
    Boot();
    // Level 27 plays row 29: green, red, blue — not the enumeration's red, green, blue.
    const LevelTemplateContent row = saver().ResolveLevelTemplate(27);
    // If the schedule changed, the goals below would belong to some other row, so the test stops
    // here.
    ASSERT_EQ(row.index, 29);
    const std::vector<std::pair<G, int>> shown = {
        {G::BATTERY_GREEN, 35}, {G::BATTERY_RED, 35}, {G::BATTERY_BLUE, 35}};
    EXPECT_EQ(GoalsOf(*row.goalsList), shown);
    EXPECT_EQ(GoalsOf(*LevelContent::FromTemplate(27, row).goalsList), shown)
        << "the working copy keeps it too";
}

// ---- Templates ----------------------------------------------------------------------------------

TEST_F(LevelSaverTest, TemplatesAreRegisteredByTheirTypeName) {
    // The templates have to exist before Boot(), because Init() is what looks them up. Two of the
    // four are created and two left out, to see both outcomes.
    eng::GameObject* battery = scene().CreateTemplate("Battery Obj");
    eng::GameObject* group = scene().CreateTemplate("Battery Group Obj");
    // Started before Boot() so that it catches the messages written during initialisation.
    eng::LogRecorder log;
    Boot();
    const auto& statuses = saver().GetLevelStatusList();
    ASSERT_EQ(statuses.size(), 4u) << "every type but NONE";
    EXPECT_FALSE(statuses.count(LevelType::NONE));
    // A missing template still gets its entry, only with an empty reference. Code may look up the
    // type but has to check the object.
    const std::pair<LevelType, eng::GameObject*> expected[] = {{LevelType::BATTERY, battery},
                                                               {LevelType::BATTERY_BASE, nullptr},
                                                               {LevelType::BATTERY_GROUP, group},
                                                               {LevelType::NORMAL, nullptr}};
    for (auto [type, object] : expected) {
        ASSERT_TRUE(statuses.count(type)) << EnumDescription(type);
        EXPECT_EQ(statuses.at(type).levelType, type);
        EXPECT_EQ(statuses.at(type).levelTemplate.Get(), object) << EnumDescription(type);
    }
    // A missing board piece is named in one warning; the whole-level kind no level uses only in
    // the trace.
    int warnings = 0, notes = 0;
    for (const auto& e : log.Entries()) {
        // Other parts of the scene may log too, so only messages about level templates are
        // counted.
        if (e.message.find("level template") == std::string::npos) continue;
        EXPECT_EQ(e.message.find("\"Battery Obj\""), std::string::npos) << e.message;
        if (e.type == eng::LogType::Warning) {
            ++warnings;
            EXPECT_NE(e.message.find("\"Battery Base Obj\""), std::string::npos) << e.message;
            EXPECT_EQ(e.message.find("\"Normal Obj\""), std::string::npos) << e.message;
        } else if (e.type == eng::LogType::Log) {
            ++notes;
            EXPECT_NE(e.message.find("\"Normal Obj\""), std::string::npos) << e.message;
        }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(notes, 1);
}

// Initialises three times: in Boot(), by Init() and by InitAllLevels(). If the tables were
// appended to and not rebuilt, the row count would grow beyond 30.
TEST_F(LevelSaverTest, InitialisingAgainRebuildsTheSameTablesAndWarnsOnce) {
    eng::LogRecorder log;
    Boot();
    const auto schedule = saver().GetLevelsScheduleTemplateList();
    saver().Init();
    saver().InitAllLevels();
    EXPECT_EQ(saver().GetLevelTemplateContentsList().size(), 30u);
    EXPECT_EQ(saver().GetLevelStatusList().size(), 4u);
    EXPECT_EQ(saver().GetLevelsScheduleTemplateList(), schedule);
    int warnings = 0;
    for (const auto& e : log.Entries())
        if (e.type == eng::LogType::Warning && e.message.find("level template") != std::string::npos)
            ++warnings;
    // No templates exist in this scene, so several board pieces are missing. They still share one
    // warning, and the later initialisations do not repeat it.
    EXPECT_EQ(warnings, 1);
}

// ---- Choosing the current level -----------------------------------------------------------------

TEST(LevelSaverRunTest, StoredLevelIsReadAndMended) {
    // Values below 1 are raised to 1 without a warning, while values above kMaxLevel are lowered
    // to it with one. Level 31 is kept as it is: lying beyond the schedule is not an error.
    const struct {
        int stored;
        int played;
        bool warned;
    } cases[] = {
        {1, 1, false},
        {17, 17, false},
        {31, 31, false},
        {0, 1, false},
        {-1, 1, false},
        {INT_MIN, 1, false},
        {LevelSaver::kMaxLevel, LevelSaver::kMaxLevel, false},
        {LevelSaver::kMaxLevel + 1, LevelSaver::kMaxLevel, true},
        {INT_MAX, LevelSaver::kMaxLevel, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        // Each case gets its own folder and engine, so a mended record cannot carry over into the
        // next one. The folder is declared before the engine and is therefore removed after it.
        test::TempFolder folder;
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        eng::Engine engine(config);
        LevelWorld world = LevelWorld::Build(engine.scene(), false);
        world.record().GamingFinalLevel = c.stored;
        // Opened after the scene is built, so only messages from Init() and later can count as the
        // warning.
        eng::LogRecorder log;
        world.saver->Init();
        EXPECT_EQ(world.saver->GetNowLevel(), c.played);
        EXPECT_EQ(world.record().GamingFinalLevel, c.played) << "the mended value goes back into the record";
        EXPECT_EQ(log.Contains("is out of range"), c.warned);
        // Whatever was stored, the level resolves and seeds without trouble.
        world.saver->IsFakeRandomTemplateLevels = true;
        // Needed for cases such as 31 and kMaxLevel, which have no scheduled row and would
        // otherwise resolve to the fallback.
        world.saver->DoArrangeScheduleTemplate(world.saver->GetNowLevel());
        const int row = world.saver->ResolveLevelTemplate(world.saver->GetNowLevel()).index;
        EXPECT_GE(row, 1);
        EXPECT_LE(row, 30);
    }
}

TEST_F(LevelSaverTest, TestModePlaysTheTestStartLevelAsTheFallback) {
    // Builds the world without Boot(), because TestStartLevel has to be set before each Init() in
    // the loop.
    world_ = LevelWorld::Build(scene(), true);
    world_.record().GamingFinalLevel = 12;
    // The test start level is limited in the same way as a stored one: 0 and -5 become 1, and
    // INT_MAX becomes kMaxLevel.
    const std::pair<int, int> cases[] = {{7, 7}, {1, 1}, {0, 1}, {-5, 1}, {INT_MAX, LevelSaver::kMaxLevel}};
    for (auto [testStart, played] : cases) {
        world_.saver->TestStartLevel = testStart;
        world_.saver->Init();
        EXPECT_EQ(saver().GetNowLevel(), played) << "test start " << testStart;
    }
    // The stored 12 survives all five runs of Init(), even those that had to correct the start
    // level. Outside test mode a corrected level is written back.
    EXPECT_EQ(world_.record().GamingFinalLevel, 12) << "test mode leaves the stored progress alone";

    // Even a scheduled level, or one with a drawn row, plays the fallback in test mode.
    saver().IsFakeRandomTemplateLevels = true;
    saver().DoArrangeScheduleTemplate(40);
    // Level 7 has a scheduled row and 40 was just arranged with random rows switched on, so the
    // fallback here can come only from test mode taking precedence.
    for (int level : {7, 1, 40}) {
        EXPECT_EQ(saver().GetLevelTemplateSource(level), LevelTemplateSource::Fallback) << level;
        ExpectFallbackRow(saver().ResolveLevelTemplate(level));
    }
    EXPECT_TRUE(saver().IsLevelHasScheduleContent(7)) << "the table itself is still there";
}

// ---- Levels beyond the schedule -----------------------------------------------------------------

TEST_F(LevelSaverTest, LevelBeyondTheScheduleKeepsOneRandomRow) {
    // With seed 1, level 31 draws from a stream seeded with 32.
    Boot(false, 1, /*fixedSeed=*/1);
    saver().IsFakeRandomTemplateLevels = true;
    EXPECT_FALSE(saver().IsLevelHasSavedRandomTemplate(31)) << "nothing drawn yet";
    EXPECT_TRUE(saver().GetLevelSavedRandomTemplatesList().empty());
    // Resolving does not draw. DoArrangeScheduleTemplate() has to be called for the level first,
    // or the level plays the fallback.
    EXPECT_EQ(saver().GetLevelTemplateSource(31), LevelTemplateSource::Fallback) << "not before its draw";

    saver().DoArrangeScheduleTemplate(31);  // the home screen's slot
    ASSERT_TRUE(saver().IsLevelHasSavedRandomTemplate(31));
    EXPECT_FALSE(saver().IsLevelHasSavedRandomTemplate(32));
    const int row = saver().GetLevelSavedRandomTemplatesList().at(31);
    EXPECT_EQ(row, ExpectedRandomRow(31, 1));
    EXPECT_GE(row, 3);
    EXPECT_LE(row, 30);

    saver().DoArrangeScheduleTemplate(31);  // the level's start asks again
    // The second request keeps the remembered row, so the home screen and the started level agree.
    EXPECT_EQ(saver().GetLevelSavedRandomTemplatesList().at(31), row);
    EXPECT_EQ(saver().GetNowLevelSavedRandomTemplateContent(31).index, row);
    EXPECT_EQ(saver().GetLevelTemplateSource(31), LevelTemplateSource::SavedRandom);
    const LevelTemplateContent played = saver().ResolveLevelTemplate(31);
    EXPECT_EQ(played.index, row);
    // Compares the pointers and not the goals: the resolved row is a copy whose lists still belong
    // to the table. Changing them would change the table, so play has to go through
    // LevelContent::FromTemplate().
    EXPECT_EQ(played.goalsList, saver().FindLevelTemplateContent(row)->goalsList)
        << "a copy of the row itself";

    // Scheduled levels never get a drawn row.
    saver().DoArrangeScheduleTemplate(30);
    // Level 30 is the last scheduled one, so this checks the edge at which drawing begins. Its
    // schedule entry stays in force, and the saved-row lookup has only the fallback to give.
    EXPECT_FALSE(saver().IsLevelHasSavedRandomTemplate(30));
    ExpectFallbackRow(saver().GetNowLevelSavedRandomTemplateContent(30));
}

TEST_F(LevelSaverTest, RandomRowsFollowTheSeedAndSkipRewardingRows) {
    Boot(false, 1, /*fixedSeed=*/5);
    saver().IsFakeRandomTemplateLevels = true;
    std::set<int> seen;
    // Takes 200 neighbouring levels, 31 to 230, whose seeds run from 36 to 235.
    for (int level = 31; level < 231; ++level) {
        saver().DoArrangeScheduleTemplate(level);
        const int row = saver().GetLevelSavedRandomTemplatesList().at(level);
        EXPECT_EQ(row, ExpectedRandomRow(level, 5)) << "level " << level;
        EXPECT_TRUE(row >= 3 && row <= 30) << "level " << level << " row " << row;
        seen.insert(row);
    }
    // Only 28 rows can be drawn. Meeting more than 20 of them shows that neighbouring seeds do not
    // bunch on a few rows.
    EXPECT_GT(seen.size(), 20u) << "rows spread over the table";
}

TEST_F(LevelSaverTest, WithoutRandomRowsALevelBeyondTheScheduleIsTheFallback) {
    Boot();
    saver().IsFakeRandomTemplateLevels = false;
    // With the switch off, arranging such a level must leave no trace: no saved row, not even one
    // marking the fallback.
    for (int level : {31, 100, LevelSaver::kMaxLevel}) {
        saver().DoArrangeScheduleTemplate(level);
        EXPECT_FALSE(saver().IsLevelHasSavedRandomTemplate(level));
        EXPECT_EQ(saver().GetLevelTemplateSource(level), LevelTemplateSource::Fallback);
        ExpectFallbackRow(saver().ResolveLevelTemplate(level));
    }
    EXPECT_TRUE(saver().GetLevelSavedRandomTemplatesList().empty());
}

TEST_F(LevelSaverTest, ArrangingARowMovesNoOtherStreamOn) {
    // The home screen arranges five slots whenever it shows: neither the level being played nor
    // the cosmetic effects may notice, whether a row is drawn or not.
    Boot(false, 1, /*fixedSeed=*/7);
    saver().IsFakeRandomTemplateLevels = true;
    saver().DoArrangeScheduleTemplate(31);  // now remembered: later calls draw nothing
    const struct {
        int level;
        bool randomRows;
    } cases[] = {
        {5, true},        // scheduled
        {31, true},       // already drawn
        {32, true},       // drawn now
        {45, false},      // random rows off
        {INT_MAX, true},  // level + seed passes the int limit
        {INT_MIN, false},
    };
    for (const auto& c : cases) {
        saver().IsFakeRandomTemplateLevels = c.randomRows;
        // Both streams are put into a known state for each case, then copied by value. Comparing
        // the copies afterwards reveals even a single draw, whichever stream it was taken from.
        eng::Random::InitState(12345);
        saver().LevelRandom().InitState(678);
        const eng::RandomStream global = eng::Random::Global(), level = saver().LevelRandom();
        saver().DoArrangeScheduleTemplate(c.level);
        EXPECT_EQ(eng::Random::Global(), global) << "level " << c.level;
        EXPECT_EQ(saver().LevelRandom(), level) << "level " << c.level;
    }
    // The draw for level 32 did happen, on a stream of its own seeded with 32 + 7 = 39, although
    // neither shared stream moved.
    EXPECT_EQ(saver().GetLevelSavedRandomTemplatesList().at(32), ExpectedRandomRow(32, 7));
    // The seed wraps round at the int limit: INT_MAX + 1 is INT_MIN, and the other 6 of the fixed
    // seed 7 give INT_MIN + 6.
    EXPECT_EQ(LevelSaver::GetLevelRandomSeed(INT_MAX), INT_MIN + 6);
}

TEST_F(LevelSaverTest, ARowIsDrawnEvenForTheHighestLevels) {
    Boot();
    saver().IsFakeRandomTemplateLevels = true;
    // With seed 1 the first level's sum wraps to INT_MIN, while the second reaches INT_MAX
    // exactly. This covers both sides of the limit.
    for (int level : {INT_MAX, INT_MAX - 1}) {
        saver().DoArrangeScheduleTemplate(level);
        ASSERT_TRUE(saver().IsLevelHasSavedRandomTemplate(level));
        const int row = saver().ResolveLevelTemplate(level).index;
        EXPECT_TRUE(row >= 3 && row <= 30) << row;
    }
}

TEST_F(LevelSaverTest, NoRowLeftToDrawGivesTheFallbackRatherThanHanging) {
    Boot();
    saver().IsFakeRandomTemplateLevels = true;
    saver().AllRewardingLevelsIndexList.clear();
    // Lists all 30 rows as rewarding, so no draw could ever be accepted and a plain redraw loop
    // would not end.
    for (int row = 1; row <= 30; ++row) saver().AllRewardingLevelsIndexList.push_back(row);
    saver().DoArrangeScheduleTemplate(31);
    // Failing to find a row must not be remembered as a result, so the level resolves to the
    // fallback like one that was never arranged.
    EXPECT_FALSE(saver().IsLevelHasSavedRandomTemplate(31));
    ExpectFallbackRow(saver().ResolveLevelTemplate(31));
}

TEST_F(LevelSaverTest, RewardingLevelIsOneOfTheRewardingRows) {
    Boot();
    eng::Random::InitState(3);
    std::set<int> seen;
    // Collecting many results in a set shows both that each rewarding row turns up and that no
    // other row does.
    for (int i = 0; i < 200; ++i) seen.insert(saver().GetRandomRewardingLevel());
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    saver().AllRewardingLevelsIndexList.clear();
    // An empty list leaves nothing to choose from, and the fallback's index is returned in place
    // of a row.
    EXPECT_EQ(saver().GetRandomRewardingLevel(), LevelSaver::kFallbackTemplateIndex);
}

// A whole run from an empty scene to level 31's row, in an engine of its own.
int RowOfLevel31InAFreshRun(int fixedSeed) {
    // The engine, scene and data folder are local to the function, so two calls share no
    // remembered rows. The folder is declared first in order to outlive the engine that uses it.
    test::TempFolder folder;
    eng::Engine::Config config;
    config.dataFolder = folder.path();
    eng::Engine engine(config);
    LevelWorld world = LevelWorld::Build(engine.scene(), false, fixedSeed);
    world.saver->IsFakeRandomTemplateLevels = true;
    world.saver->Init();
    // Sets the global stream before the draw; the row must depend on the level and the fixed seed
    // alone.
    eng::Random::InitState(999);  // whatever the run did before
    world.saver->DoArrangeScheduleTemplate(31);
    return world.saver->ResolveLevelTemplate(31).index;
}

TEST(LevelSaverRunTest, SameSeedGivesTheSameRowInANewRun) {
    // The repeat in a new engine shows that the row needs no saving between runs. The rule gives
    // the same answer, and so leaving and returning does not change the level.
    const int first = RowOfLevel31InAFreshRun(1);
    EXPECT_EQ(RowOfLevel31InAFreshRun(1), first);
    EXPECT_EQ(first, ExpectedRandomRow(31, 1));
    EXPECT_EQ(RowOfLevel31InAFreshRun(4), ExpectedRandomRow(31, 4)) << "the fixed seed takes part";
}

// ---- Playing never changes the table ------------------------------------------------------------

TEST_F(LevelSaverTest, PlayingACopyOfARowLeavesTheTableAlone) {
    // Plays on a working copy of row 28, then checks three things: the saver's record sees the
    // changes, the table does not, and a second copy starts afresh.
    Boot();
    // Level 25 plays row 28: wooden boxes, golden groups and three goals.
    const LevelTemplateContent row = saver().ResolveLevelTemplate(25);
    ASSERT_EQ(row.index, 28);
    // Taken by value, because row shares its lists with the table. Keeping only the pointers would
    // compare the table with itself later on.
    const GoalMap goalsBefore = *row.goalsList;
    const PositionList boxesBefore = *row.hasWoodenBoxGroupsPositionList;
    const PositionList goldenBefore = *row.hasGoldenBasesPositionList;

    LevelContent played = LevelContent::FromTemplate(25, row);
    EXPECT_EQ(played.level, 25);
    EXPECT_EQ(played.widthSize, 3);
    EXPECT_EQ(played.maxMoveSteps, 52);
    EXPECT_EQ(played.woodenBoxCost, 5);
    ASSERT_TRUE(played.predebutBasesList);
    // Row 28 has no preset list at all, yet the working copy gets an empty one, so play code can
    // go through it without a null check.
    EXPECT_TRUE(played.predebutBasesList->empty()) << "a list the row lacks starts empty";

    // What play does: count goals down, use boxes and golden groups up.
    saver().SetLevelContent(played);
    // Returned as a copy, but one that shares its lists with the saver's record. The changes below
    // therefore reach the saver without another SetLevelContent().
    LevelContent inPlay = saver().GetNowLevelContent();
    *inPlay.goalsList->Find(G::WOODEN_BOX) -= 6;
    inPlay.goalsList->Set(G::BATTERY_BASE, 0);
    ASSERT_TRUE(RemovePosition(inPlay.hasWoodenBoxGroupsPositionList.get(), {1, 0}));
    inPlay.hasGoldenBasesPositionList->clear();
    EXPECT_EQ(saver().GetNowLevelContent().goalsList->AmountOf(G::WOODEN_BOX), 0)
        << "the saver's record shares them";
    // Six boxes less the one removed at (1,0).
    EXPECT_EQ(saver().GetNowLevelContent().hasWoodenBoxGroupsPositionList->size(), 5u);

    const LevelTemplateContent* table = saver().FindLevelTemplateContent(28);
    // The table's lists must be separate objects from those of the working copy; FromTemplate() is
    // the step that parts them.
    EXPECT_EQ(*table->goalsList, goalsBefore);
    EXPECT_EQ(*table->hasWoodenBoxGroupsPositionList, boxesBefore);
    EXPECT_EQ(*table->hasGoldenBasesPositionList, goldenBefore);

    // A restart lays out the same boxes and golden groups again.
    const LevelContent again = LevelContent::FromTemplate(25, saver().ResolveLevelTemplate(25));
    // Uses the full path of a restart, resolving level 25 again, so anything that had leaked into
    // the table would show up here.
    EXPECT_EQ(*again.goalsList, goalsBefore);
    EXPECT_EQ(*again.hasWoodenBoxGroupsPositionList, boxesBefore);
    EXPECT_EQ(*again.hasGoldenBasesPositionList, goldenBefore);
    EXPECT_TRUE(ContainsPosition(again.hasWoodenBoxGroupsPositionList.get(), {1, 0}));

    // Presets too: the first level's used presets come back.
    LevelContent first = LevelContent::FromTemplate(1, saver().ResolveLevelTemplate(1));
    // Row 3 has four presets. The working copy is down to three after this, while the table must
    // still hold four.
    first.predebutBasesList->erase(first.predebutBasesList->begin());
    EXPECT_EQ(saver().FindLevelTemplateContent(3)->predebutBasesList->size(), 4u);
}

}  // namespace
