#pragma once
// The level's data model: level object kinds and the two records a level is described by — a row
// of the level table (LevelTemplateContent) and the working copy of the level being played
// (LevelContent). Goal kinds, colour indices and the goal map are the rules' (rules/Goals.h).
//
// Sharing. Both records are values: copying one copies its numbers and handles, while the lists
// and the goal map inside stay shared between the copies (they are held through shared_ptr). That
// is how the game hands records around: take a copy, change a goal amount or drop a used position,
// and every holder of the level sees it.
//
// The table never changes. A table row holds its lists as shared_ptr<const ...>, so no copy of a row
// can alter the table. Whoever lays a level out makes a LevelContent from the row with
// LevelContent::FromTemplate, which copies the goal map and the three position lists into fresh,
// changeable containers first.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "puzzle/SpawnTypes.h"
#include "rules/Goals.h"

// The kinds of object a level is made of. Each one's display text is the name of the object
// template it stands for; NONE has no template (the level root is an empty scene object).
enum class LevelType : int32_t {
    BATTERY = 0,
    BATTERY_BASE = 1,
    BATTERY_GROUP = 2,
    NORMAL = 3,  // a level root made from a template; no table row uses it
    NONE = 4,
};

constexpr const char* EnumName(LevelType type) {
    switch (type) {
        case LevelType::BATTERY:
            return "BATTERY";
        case LevelType::BATTERY_BASE:
            return "BATTERY_BASE";
        case LevelType::BATTERY_GROUP:
            return "BATTERY_GROUP";
        case LevelType::NORMAL:
            return "NORMAL";
        case LevelType::NONE:
            return "NONE";
    }
    return nullptr;
}

// The display text: the name of the template the kind stands for.
constexpr const char* EnumDescription(LevelType type) {
    switch (type) {
        case LevelType::BATTERY:
            return "Battery Obj";
        case LevelType::BATTERY_BASE:
            return "Battery Base Obj";
        case LevelType::BATTERY_GROUP:
            return "Battery Group Obj";
        case LevelType::NORMAL:
            return "Normal Obj";
        case LevelType::NONE:
            return "Empty Obj";
    }
    return nullptr;
}

// Every level type in declaration order, for walking them.
inline constexpr std::array<LevelType, 5> kAllLevelTypes = {LevelType::BATTERY, LevelType::BATTERY_BASE,
                                                            LevelType::BATTERY_GROUP, LevelType::NORMAL,
                                                            LevelType::NONE};

// Grid positions of groups (x = column, y = row), whole numbers stored as floats.
using PositionList = std::vector<eng::Vec2>;

inline bool ContainsPosition(const PositionList* list, eng::Vec2 position) {
    if (!list) return false;
    for (const eng::Vec2& p : *list)
        if (p == position) return true;
    return false;
}
// Drops the first occurrence; false when the list is absent or does not hold the position.
inline bool RemovePosition(PositionList* list, eng::Vec2 position) {
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it)
        if (*it == position) {
            list->erase(it);
            return true;
        }
    return false;
}

// One registered level object kind and the template its objects are copied from. The template
// handle is empty when the scene has no template of that name.
struct LevelStatus {
    LevelType levelType = LevelType::NONE;
    eng::Handle<eng::GameObject> levelTemplate;
};

// Preset battery colours for the group at one grid position.
struct LevelBatteryBasePredebutContent {
    eng::Vec2 position;
    // One colour index per base, in base order; as long as the level's bases per group. Presets
    // are read, never changed, so copies share the one list.
    std::shared_ptr<const std::vector<int>> batteriesColorIndexList;
};
using PredebutList = std::vector<LevelBatteryBasePredebutContent>;

// One row of the level table. The position lists may be absent (nullptr); the goal map and the
// target lists of a table row are always there.
struct LevelTemplateContent {
    int index = 0;  // the row's key, 1..30; 0 for the built-in fallback level
    LevelType levelType = LevelType::NONE;
    std::shared_ptr<const std::vector<TargetType>> targetsTypeList;
    std::shared_ptr<const std::vector<eng::Vec3>> targetsPositionList;
    PlayerType playerType = PlayerType::NONE;
    float startCameraDistance = 0;
    int widthSize = 0;   // group columns
    int heightSize = 0;  // group rows
    int groupsSize = 0;  // bases in every group
    std::shared_ptr<const GoalMap> goalsList = std::make_shared<const GoalMap>();
    int maxMoveSteps = 0;
    bool hasCover = false;
    std::shared_ptr<const PredebutList> predebutBasesList;
    std::shared_ptr<const PositionList> hasWoodenBoxGroupsPositionList;
    int woodenBoxCost = 0;
    std::shared_ptr<const PositionList> hasGoldenBasesPositionList;
};

// The level being played. Copies share the lists and the goal map (see the top of this file).
struct LevelContent {
    // The camera distance a record starts with until a row gives it one.
    static constexpr float kDefaultStartCameraDistance = 60;

    int level = -1;
    LevelType levelType = LevelType::NONE;
    eng::Handle<eng::GameObject> levelObj;  // the level root; everything spawned hangs under it
    eng::Handle<eng::GameObject> targetsObj;
    std::shared_ptr<std::vector<eng::Handle<eng::GameObject>>> targetsObjList;  // absent: no targets
    eng::Handle<eng::GameObject> playerObj;
    float startCameraDistance = kDefaultStartCameraDistance;
    eng::Handle<eng::GameObject> goalObj;  // end-of-track marker; no level of this game sets one
    eng::Handle<eng::GameObject> zoneObj;  // "Battery Zone Obj", the parent of every group
    int widthSize = -1;
    int heightSize = -1;
    int groupsSize = -1;
    std::shared_ptr<GoalMap> goalsList;
    int maxMoveSteps = 1;
    bool hasCover = false;
    std::shared_ptr<PredebutList> predebutBasesList;
    std::shared_ptr<PositionList> hasWoodenBoxGroupsPositionList;
    int woodenBoxCost = 1;
    std::shared_ptr<PositionList> hasGoldenBasesPositionList;

    // The empty record the level saver holds while no level is built: level -1, type NONE, no root.
    // The short constructor gives everything else its defaults: no targets, no player, no goal
    // marker, no zone, unknown sizes (-1), one group to fit in one move, no lists, box cost 1.
    LevelContent() : LevelContent(-1, LevelType::NONE, {}) {}
    LevelContent(int level_, LevelType levelType_, eng::Handle<eng::GameObject> levelObj_)
        : level(level_),
          levelType(levelType_),
          levelObj(levelObj_),
          goalsList(std::make_shared<GoalMap>(GoalMap{{LevelGoalType::BATTERY_BASE, 1}})) {}

    // The working copy of a table row for `level`, laid out under `levelObj_`: sizes, moves,
    // cover, box cost and camera distance from the row, and fresh copies of its goal map (same
    // order) and of its preset, wooden-box and golden lists, so that play can count goals down
    // and use positions up without touching the table. A list the row lacks becomes an empty list.
    // Targets, player, goal marker and zone are left for the layout to fill in.
    static LevelContent FromTemplate(int level_, const LevelTemplateContent& row,
                                     eng::Handle<eng::GameObject> levelObj_ = {}) {
        LevelContent c(level_, row.levelType, levelObj_);
        c.startCameraDistance = row.startCameraDistance;
        c.widthSize = row.widthSize;
        c.heightSize = row.heightSize;
        c.groupsSize = row.groupsSize;
        c.goalsList = row.goalsList ? std::make_shared<GoalMap>(*row.goalsList) : std::make_shared<GoalMap>();
        c.maxMoveSteps = row.maxMoveSteps;
        c.hasCover = row.hasCover;
        c.predebutBasesList = CopyOrEmpty(row.predebutBasesList);
        c.hasWoodenBoxGroupsPositionList = CopyOrEmpty(row.hasWoodenBoxGroupsPositionList);
        c.woodenBoxCost = row.woodenBoxCost;
        c.hasGoldenBasesPositionList = CopyOrEmpty(row.hasGoldenBasesPositionList);
        return c;
    }

  private:
    template <class List>
    static std::shared_ptr<List> CopyOrEmpty(const std::shared_ptr<const List>& from) {
        return from ? std::make_shared<List>(*from) : std::make_shared<List>();
    }
};
