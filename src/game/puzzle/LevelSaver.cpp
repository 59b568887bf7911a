#include "puzzle/LevelSaver.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelStars.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/PuzzleViews.h"
#include "puzzle/TargetSaver.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "utilities/Vesk2Library.h"

namespace {

#ifdef VOLTARO_SINGLE_THREADED
constexpr const char* kPlanDealsRoutine = "PlanDeals";
#endif

GameHandler* Game() {
    return GameHandler::Instance();
}

// Whether min..max holds a value outside `excluded`, so a redrawing pick can end.
bool RangeHasFreeValue(int min, int max, const std::vector<int>& excluded) {
    // Both ends are included. With 1..30 and {1, 2} excluded the loop stops at 3 and returns true;
    // with 1..2 it runs out and returns false, as does an empty range where min is above max.
    for (int v = min; v <= max; ++v)
        if (std::find(excluded.begin(), excluded.end(), v) == excluded.end()) return true;
    return false;
}

}  // namespace

void LevelSaver::Init() {
    if (Registry::TestMode()) {
        // A designer's test start level goes through the same bounds as stored progress.
        nowLevel = std::clamp(TestStartLevel, 1, kMaxLevel);
    } else if (DatastoreHandler* datastore = TechHandler::DatastoreHandler()) {
        int32_t& stored = datastore->GameDatabase().GamingFinalLevel;
        if (StartLevelOverride > 0) {
            // Another level than the stored one starts from its first attempt.
            if (stored != StartLevelOverride) datastore->GameDatabase().GamingLevelAttempt = 0;
            stored = StartLevelOverride;
            StartLevelOverride = 0;  // once: a later re-initialisation reads the progress again
        }
        if (stored <= 0) {
            stored = 1;
        } else if (stored > kMaxLevel) {
            // No one gets this far by playing; the record was damaged. Cap it rather than let
            // the next win step past the int limit.
            eng::Log::Warning("[LevelSaver] Stored level " + std::to_string(stored) +
                              " is out of range; playing " + std::to_string(kMaxLevel) + " instead");
            stored = kMaxLevel;
        }
        nowLevel = stored;
    } else {
        // Without the datastore there is no progress to read: start from the beginning.
        nowLevel = 1;
    }
    InitAllLevels();
    // The first level's deal is chosen while the game starts up.
    if (!Registry::TestMode()) RequestDeal(nowLevel, GetNowLevelAttempt());
#ifdef VOLTARO_SINGLE_THREADED
    // Without threads the planner works a few milliseconds a frame; elsewhere its thread does.
    StopRoutine(kPlanDealsRoutine);
    StartRoutine(kPlanDealsRoutine, PlanDealsEachFrame());
#endif
    levelManager = GetComponent<LevelManager>();
    if (LevelManager* manager = levelManager.Get()) manager->Init();
    BaseGameScript::Init();
}

// The rows drawn for levels beyond the schedule are not cleared here. They are kept as row indices
// rather than pointers, so they still resolve once the table has been rebuilt.
void LevelSaver::InitAllLevels() {
    // Built from scratch every time: the debug menu's re-initialisation runs this again, and the
    // tables must come out the same rather than holding every row twice.
    levelStatusList.clear();
    levelTemplateContentsList.clear();
    levelsScheduleTemplateList.clear();
    AddLevelStatuses();
    AddLevelTemplateContents();
    AddLevelsSchedule();
}

void LevelSaver::AddLevelStatuses() {
    eng::Scene& scene = eng::Engine::Current().scene();
    // The board's kinds must be there; the others (a whole level in one template) no level of the
    // table asks for.
    std::string missingBoard, missingOther;
    // NONE is skipped because it stands for no template; SpawnNewLevel creates an empty object for
    // it instead.
    for (LevelType type : kAllLevelTypes) {
        if (type == LevelType::NONE) continue;
        const std::string name = Vesk2Library::GetEnumDescription(type);
        eng::GameObject* levelTemplate = scene.FindTemplate(name);
        bool board =
            type == LevelType::BATTERY || type == LevelType::BATTERY_BASE || type == LevelType::BATTERY_GROUP;
        std::string& missing = board ? missingBoard : missingOther;
        // Builds a quoted, comma-separated list for the log: the first missing name adds "A", a
        // later one adds , "B", and the warning text closes it.
        if (!levelTemplate) missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
        // The kind is registered even when its template was not found. Its entry then holds an
        // empty handle, which SpawnNewLevel turns into a nullptr result.
        levelStatusList[type] = LevelStatus{type, levelTemplate};
    }
    // A missing template leaves its kind with an empty handle; say so once a run, not on every
    // re-initialisation.
    if (!missingTemplatesReported_ && (!missingBoard.empty() || !missingOther.empty())) {
        missingTemplatesReported_ = true;
        if (!missingBoard.empty())
            eng::Log::Warning("[LevelSaver] No level template named " + missingBoard +
                              "; those kinds stay empty");
        if (!missingOther.empty())
            eng::Log::Info("[LevelSaver] No level template named " + missingOther +
                           "; those kinds stay empty");
    }
}

// Each row is written as one compact Row(...) call and then copied into the map under its own
// index. The copies share their lists, which are const, so playing a level cannot alter the table.
void LevelSaver::AddLevelTemplateContents() {
    using G = LevelGoalType;
    enum class Cam { Default, Far };
    // Every row asks for one empty target above the board and no player; the list is read-only,
    // so the rows share one.
    const auto targetTypes =
        std::make_shared<const std::vector<TargetType>>(std::vector<TargetType>{TargetType::NONE});
    const auto targetPositions =
        std::make_shared<const std::vector<eng::Vec3>>(std::vector<eng::Vec3>{eng::Vec3(0, 10, 0)});
    // Read once per build of the table, so the rows with the default camera keep the distance the
    // rig had at that moment. A later change to the rig reaches them only through another
    // InitAllLevels.
    const float defaultDistance = DefaultStartCameraDistance();
    // Turns an empty list into nullptr, the table's form of "none". LevelContent::FromTemplate
    // turns it back into an empty list, so the level being played always has a list to work on.
    auto positions = [](PositionList list) -> std::shared_ptr<const PositionList> {
        if (list.empty()) return nullptr;  // the row has no such groups
        return std::make_shared<const PositionList>(std::move(list));
    };
    // Takes the columns of the table in their printed order. Row 7, for example, is 2 columns by 3
    // rows with 4 bases per group, so 6 groups and 24 bases, with 36 moves and boxes of cost 3 at
    // (0, 0) and (0, 2). Presets are not a column; they stay null unless set after the loop.
    auto Row = [&](int index, int width, int height, int bases, Cam cam, int moves, bool cover, GoalMap goals,
                   PositionList boxes, int boxCost, PositionList golden) {
        LevelTemplateContent row;
        row.index = index;
        row.levelType = LevelType::NONE;
        row.targetsTypeList = targetTypes;
        row.targetsPositionList = targetPositions;
        row.playerType = PlayerType::NONE;
        // The far rows use a fixed distance, so unlike the default ones they do not depend on the
        // camera rig being there.
        row.startCameraDistance = cam == Cam::Default ? defaultDistance : kFarCameraDistance;
        row.widthSize = width;
        row.heightSize = height;
        row.groupsSize = bases;
        row.goalsList = std::make_shared<const GoalMap>(std::move(goals));
        row.maxMoveSteps = moves;
        row.hasCover = cover;
        row.hasWoodenBoxGroupsPositionList = positions(std::move(boxes));
        row.woodenBoxCost = boxCost;
        row.hasGoldenBasesPositionList = positions(std::move(golden));
        return row;
    };

    // Row, grid width x height, bases per group, camera, moves, cover, goals (shown in this order),
    // wooden boxes, box cost, golden groups.
    // clang-format off
    const LevelTemplateContent rows[] = {
        Row(1, 2, 3, 3, Cam::Default, 26, false, {{G::WOODEN_BOX, 2}}, {{0, 0}, {1, 0}}, 3, {}),
        Row(2, 2, 2, 4, Cam::Default, 32, true, {{G::BATTERY_BASE, 3}}, {}, 0, {}),
        Row(3, 2, 2, 2, Cam::Default, 28, false, {{G::BATTERY_BASE, 12}}, {}, 0, {}),
        Row(4, 3, 3, 3, Cam::Far, 65, false, {{G::BATTERY_RED, 35}, {G::BATTERY_GREEN, 35}, {G::BATTERY_BLUE, 35}}, {}, 0, {}),
        Row(5, 2, 3, 2, Cam::Default, 36, false, {{G::BATTERY_RED, 12}, {G::BATTERY_BLUE, 12}}, {}, 0, {}),
        Row(6, 2, 3, 3, Cam::Default, 48, false, {{G::BATTERY_GREEN, 16}, {G::BATTERY_BASE, 16}}, {}, 0, {}),
        Row(7, 2, 3, 4, Cam::Default, 36, false, {{G::WOODEN_BOX, 2}, {G::BATTERY_BASE, 12}}, {{0, 0}, {0, 2}}, 3, {}),
        Row(8, 2, 4, 3, Cam::Default, 40, false, {{G::WOODEN_BOX, 4}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 3, {}),
        Row(9, 3, 3, 3, Cam::Far, 48, false, {{G::WOODEN_BOX, 4}, {G::BATTERY_BASE, 12}}, {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, 5, {}),
        Row(10, 2, 3, 3, Cam::Default, 48, false, {{G::BATTERY_RED, 25}, {G::BATTERY_BLUE, 25}, {G::BATTERY_GREEN, 25}}, {{0, 0}, {1, 0}}, 6, {}),
        Row(11, 2, 3, 3, Cam::Default, 48, true, {{G::BATTERY_BASE, 12}}, {}, 0, {}),
        Row(12, 3, 2, 4, Cam::Far, 60, true, {{G::BATTERY_BLUE, 16}, {G::BATTERY_GREEN, 16}}, {}, 0, {}),
        Row(13, 2, 3, 3, Cam::Default, 56, true, {{G::WOODEN_BOX, 1}, {G::BATTERY_BASE, 12}}, {{0, 1}}, 3, {}),
        Row(14, 2, 2, 5, Cam::Default, 55, true, {{G::BATTERY_GREEN, 15}, {G::BATTERY_BLUE, 15}}, {}, 0, {}),
        Row(15, 3, 3, 3, Cam::Far, 78, true, {{G::BATTERY_GREEN, 25}, {G::BATTERY_BLUE, 25}, {G::BATTERY_RED, 25}}, {{0, 2}, {1, 1}, {2, 0}}, 3, {}),
        Row(16, 2, 3, 3, Cam::Default, 28, false, {{G::BATTERY_GOLDEN_BASE, 6}}, {}, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}),
        Row(17, 3, 3, 3, Cam::Far, 32, false, {{G::WOODEN_BOX, 4}, {G::BATTERY_GOLDEN_BASE, 4}}, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}, 3, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}),
        Row(18, 3, 3, 4, Cam::Far, 56, true, {{G::WOODEN_BOX, 3}, {G::BATTERY_BASE, 14}}, {{0, 0}, {0, 1}, {0, 2}}, 3, {}),
        Row(19, 3, 3, 3, Cam::Far, 58, false, {{G::WOODEN_BOX, 3}, {G::BATTERY_GOLDEN_BASE, 3}, {G::BATTERY_BASE, 16}}, {{1, 0}, {1, 1}, {1, 2}}, 3, {{1, 0}, {1, 1}, {1, 2}}),
        Row(20, 3, 3, 3, Cam::Far, 62, false, {{G::BATTERY_RED, 24}, {G::BATTERY_GREEN, 24}, {G::BATTERY_GOLDEN_BASE, 3}}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, 3, {{0, 0}, {1, 0}, {2, 0}}),
        Row(21, 2, 3, 4, Cam::Default, 62, true, {{G::BATTERY_BLUE, 28}, {G::BATTERY_GREEN, 28}, {G::BATTERY_GOLDEN_BASE, 2}}, {}, 0, {{0, 1}, {1, 1}}),
        Row(22, 3, 3, 4, Cam::Far, 80, true, {{G::BATTERY_RED, 24}, {G::BATTERY_BLUE, 24}, {G::BATTERY_GREEN, 24}}, {}, 0, {}),
        Row(23, 3, 3, 3, Cam::Far, 68, true, {{G::BATTERY_BASE, 24}}, {{1, 0}, {0, 1}, {2, 1}, {1, 2}}, 8, {}),
        Row(24, 2, 3, 4, Cam::Default, 72, true, {{G::BATTERY_BASE, 16}, {G::BATTERY_GOLDEN_BASE, 6}}, {}, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}),
        Row(25, 2, 2, 5, Cam::Default, 58, true, {{G::BATTERY_RED, 10}, {G::BATTERY_GREEN, 10}, {G::BATTERY_BLUE, 10}}, {}, 0, {}),
        Row(26, 2, 3, 4, Cam::Default, 68, false, {{G::BATTERY_RED, 28}, {G::BATTERY_GREEN, 28}, {G::BATTERY_BLUE, 28}}, {}, 0, {}),
        Row(27, 3, 3, 3, Cam::Far, 52, false, {{G::WOODEN_BOX, 6}, {G::BATTERY_BASE, 24}}, {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}}, 3, {}),
        Row(28, 3, 3, 3, Cam::Far, 52, false, {{G::WOODEN_BOX, 6}, {G::BATTERY_GOLDEN_BASE, 3}, {G::BATTERY_BASE, 24}}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, 5, {{0, 0}, {1, 0}, {2, 0}}),
        Row(29, 3, 3, 4, Cam::Far, 112, false, {{G::BATTERY_GREEN, 35}, {G::BATTERY_RED, 35}, {G::BATTERY_BLUE, 35}}, {}, 0, {}),
        Row(30, 3, 3, 3, Cam::Far, 72, false, {{G::BATTERY_GOLDEN_BASE, 9}, {G::BATTERY_BASE, 24}}, {}, 0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}),
    };
    // clang-format on
    for (const LevelTemplateContent& row : rows) levelTemplateContentsList[row.index] = row;

    // Row 3, the first level, starts from fixed colours rather than drawn ones, group by group.
    auto preset = [](float x, float y, std::vector<int> colors) {
        return LevelBatteryBasePredebutContent{eng::Vec2(x, y),
                                               std::make_shared<const std::vector<int>>(std::move(colors))};
    };
    // This has to follow the loop above, which would overwrite row 3 with a copy that has no
    // presets. Row 3 is a 2 x 2 grid with 2 bases per group, hence four entries of two colours; a
    // change to its size or base count needs the presets changed to match.
    levelTemplateContentsList[3].predebutBasesList = std::make_shared<const PredebutList>(PredebutList{
        preset(0, 0, {kColorIndexRed, kColorIndexBlue}),
        preset(0, 1, {kColorIndexGreen, kColorIndexBlue}),
        preset(1, 0, {kColorIndexBlue, kColorIndexRed}),
        preset(1, 1, {kColorIndexRed, kColorIndexGreen}),
    });
}

void LevelSaver::AddLevelsSchedule() {
    // Level -> row. The rewarding rows 1 and 2 come in as levels 4 and 9.
    static constexpr int kScheduleRows[] = {3,  5,  6,  1,  7,  8,  9,  10, 2,  11, 12, 13, 4,  14, 15,
                                            16, 17, 18, 19, 20, 26, 21, 27, 22, 28, 23, 29, 24, 30, 25};
    // The level is the position in the array plus one: level 1 plays row 3, level 4 row 1, level
    // 21 row 26 and level 30 row 25. Inserting a row in the middle moves every later level on by
    // one. Each of the 30 rows appears exactly once.
    int level = 1;
    for (int row : kScheduleRows) levelsScheduleTemplateList[level++] = row;
}

float LevelSaver::DefaultStartCameraDistance() const {
    // The camera rig's DefaultCameraDistance, read at this moment.
    GameSaver* gs = Registry::Saver();
    PuzzleCamera* cam = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    return cam ? cam->GetDefaultCameraDistance() : kDefaultCameraDistanceFallback;
}

namespace {
// The cameras come as near as the board's bounds allow, the play camera aimed at its middle, so
// its batteries are as large as the screen lets them be; the row's distance is the farthest the
// level is seen from unless its board does not fit from there.
BoardFraming FrameLevel(const PuzzleCamera& cam, const LevelContent& c) {
    if (c.widthSize < 1 || c.heightSize < 1 || c.groupsSize < 1) return {c.startCameraDistance, {}};
    const level_layout::Bounds box = level_layout::BoardBounds(c.widthSize, c.heightSize, c.groupsSize);
    return cam.FrameBoard(box.min, box.max, c.startCameraDistance);
}
}  // namespace

float LevelSaver::FramedStartCameraDistance(const PuzzleCamera& cam) const {
    return FrameLevel(cam, nowLevelContent).distance;
}

void LevelSaver::InitThisLevel() {
    eng::Scene& scene = eng::Engine::Current().scene();
    nowLevelObj = scene.CreateObject("Now Level Obj", gameObject());
    GameSaver* gs = Registry::Saver();
    if (PuzzleTheme* theme = gs ? ViewOf<PuzzleTheme>(gs->ThemeHandler) : nullptr)
        theme->DoChangeLevelThemeForLevel(nowLevel);
    DoArrangeScheduleTemplate(nowLevel);
    PuzzleScreens* gui = gs ? ViewOf<PuzzleScreens>(gs->GUIHandler) : nullptr;
    if (gui) gui->DoArrangeLevelSlots(nowLevel);
    nowDeal_ = ChooseDeal(nowLevel);
    levelRandom_.InitState(nowDeal_.seed);
    // Kept in the record too, so a start after a kill finds it there even when it was chosen only now.
    if (DatastoreHandler* datastore = TechHandler::DatastoreHandler();
        datastore && HasDealToChoose(nowLevel) && !Registry::TestMode() &&
        datastore->GameDatabase().GamingFinalLevel == nowLevel)
        KeepDealInRecord(datastore->GameDatabase(), &nowDeal_);
    // Both plays that may come next are chosen while this one is played.
    if (!Registry::TestMode()) {
        RequestDeal(nowLevel + 1, 0);
        RequestDeal(nowLevel, nowDeal_.attempt + 1);
        // After a replay comes the stored level again, on its own attempt.
        if (DatastoreHandler* datastore = TechHandler::DatastoreHandler(); datastore && IsReplay())
            RequestDeal(GetStoredLevel(), std::max(0, datastore->GameDatabase().GamingLevelAttempt));
    }
    LevelManager* manager = levelManager.Get();
    if (manager) manager->DoRandomSpawnLevel();
    if (TargetSaver* targets = gs ? gs->GetTargetSaver() : nullptr) targets->InitThisLevel();
    if (PlayerSaver* player = gs ? gs->GetPlayerSaver() : nullptr) player->InitThisLevel();
    PuzzleCamera* cam = gs ? ViewOf<PuzzleCamera>(gs->CameraHandler) : nullptr;
    if (cam) cam->ApplyBoardFraming(FrameLevel(*cam, nowLevelContent), 0.25f);
    if (eng::GameObject* floor = LevelFloorCubeObj.Get())
        floor->SetLocalScale(level_layout::FloorScale(nowLevelContent.widthSize));
    SetNowMoveSteps(nowLevelContent.maxMoveSteps);
    if (manager) manager->DoSpawnNewLevel();
    if (gui) {
        gui->DoInitGoalList();
        gui->DoRefreshGoalList();
    }
    if (cam) cam->ApplyBoardFraming(FrameLevel(*cam, nowLevelContent), 0.25f);
}

// Clears the board but keeps nowLevel, the tables and the drawn rows, so InitThisLevel can build
// the same level again straight away. It also works with nothing built, as each handle is checked
// before use.
void LevelSaver::ResetAllObjs() {
    if (eng::GameObject* holder = nowLevelObj.Get()) holder->scene().Destroy(holder);
    nowLevelObj = nullptr;
    // Puts in a fresh record rather than emptying the old one's lists. Copies of the old record
    // share those lists and keep them unchanged.
    nowLevelContent = LevelContent(-1, LevelType::NONE, {});
    NowTotalLevelGroupList = {};
    // These four steps undo the finale: light back to full, unlit bulb shown, lit bulb hidden,
    // pump off. Without them the next level would open with the win scene still showing.
    if (eng::Light* light = EndingGlobalLight.Get()) light->intensity = 1;
    if (eng::GameObject* off = EndingOffLightBulbObj.Get()) off->SetActive(true);
    if (eng::GameObject* on = EndingOnLightBulbObj.Get()) on->SetActive(false);
    if (eng::Component* pump = EndingPipeHosePump.Get()) pump->SetEnabled(false);
    // Sets the field alone, so the counters on screen keep their last number until SetNowMoveSteps
    // runs for the next level.
    NowMoveSteps = 0;
}

eng::GameObject* LevelSaver::SpawnNewLevel(LevelType type) {
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* obj = nullptr;
    if (type == LevelType::NONE) {
        obj = scene.CreateObject("Now Level Obj");
        // The new record has only default values: unknown sizes, one move and a single
        // BATTERY_BASE goal. A row's content must therefore be applied after this call, or it
        // would be wiped out here.
        nowLevelContent = LevelContent(nowLevel, type, obj);
    } else {
        auto it = levelStatusList.find(type);
        eng::GameObject* tmpl = it != levelStatusList.end() ? it->second.levelTemplate.Get() : nullptr;
        // Reached for an unregistered kind as well as for one with an empty template handle.
        // Nothing has been created or changed yet, so the caller only has to handle the nullptr.
        if (!tmpl) return nullptr;
        obj = scene.Instantiate(tmpl);
    }
    // For level 7 and type NONE the result is "Init 7. Now Level Obj".
    obj->SetName("Init " + std::to_string(nowLevel) + ". " + obj->name());
    obj->SetParent(nowLevelObj.Get(), false);
    return obj;
}

void LevelSaver::SetNowMoveSteps(int steps) {
    NowMoveSteps = steps;
    std::string text = std::to_string(steps);
    if (eng::Text* t = LevelNowMoveStepsText.Get()) t->text = text;
    GameSaver* gs = Registry::Saver();
    if (PuzzleScreens* gui = gs ? ViewOf<PuzzleScreens>(gs->GUIHandler) : nullptr)
        if (eng::Text* t = gui->MoveStepsText()) {
            t->text = text;
            // The score card's stars: what a win with these moves left would earn.
            gui->SetGamingStarAmount(puzzle::StarsForWin(nowLevel, steps));
        }
}

// The pointer leads into the table and stays valid until InitAllLevels clears it. Callers that
// need the row for longer should take a copy, as the getters below do.
const LevelTemplateContent* LevelSaver::FindLevelTemplateContent(int index) const {
    auto it = levelTemplateContentsList.find(index);
    return it == levelTemplateContentsList.end() ? nullptr : &it->second;
}

// Both links have to hold: the level is in the schedule, and the row it names is in the table.
bool LevelSaver::IsLevelHasScheduleContent(int level) const {
    auto it = levelsScheduleTemplateList.find(level);
    return it != levelsScheduleTemplateList.end() && FindLevelTemplateContent(it->second);
}

LevelTemplateContent LevelSaver::GetNowLevelScheduleTemplateContent(int level) const {
    auto it = levelsScheduleTemplateList.find(level);
    // A schedule entry whose row is not in the table falls through to the fallback, just like a
    // level with no entry, so the caller gets a usable row either way.
    if (it != levelsScheduleTemplateList.end())
        if (const LevelTemplateContent* row = FindLevelTemplateContent(it->second)) return *row;
    return GetFallbackLevelTemplate();
}

bool LevelSaver::IsLevelHasSavedRandomTemplate(int level) const {
    if (levelSavedRandomTemplatesList.empty()) return false;
    auto it = levelSavedRandomTemplatesList.find(level);
    return it != levelSavedRandomTemplatesList.end() && FindLevelTemplateContent(it->second);
}

LevelTemplateContent LevelSaver::GetNowLevelSavedRandomTemplateContent(int level) const {
    auto it = levelSavedRandomTemplatesList.find(level);
    if (it != levelSavedRandomTemplatesList.end())
        if (const LevelTemplateContent* row = FindLevelTemplateContent(it->second)) return *row;
    return GetFallbackLevelTemplate();
}

// With a fixed seed of 1, level 7 gets 8, and level 2147483647 wraps to -2147483648. Neighbouring
// levels get neighbouring seeds.
int LevelSaver::GetLevelRandomSeed(int level) {
    int fixedSeed = 1;  // the registry's default, should there be no registry
    if (GameHandler* game = Game())
        if (GameSaver* saver = game->GetGameSaver()) fixedSeed = saver->GameFixedRandomSeed;
    // Unsigned addition wraps instead of overflowing, and converting back to int is modular, so
    // every level has a well-defined seed.
    return static_cast<int>(static_cast<uint32_t>(level) + static_cast<uint32_t>(fixedSeed));
}

int LevelSaver::GetStoredLevel() const {
    DatastoreHandler* datastore = TechHandler::DatastoreHandler();
    if (Registry::TestMode() || !datastore) return nowLevel;
    return datastore->GameDatabase().GamingFinalLevel;
}

bool LevelSaver::IsReplay() const {
    return nowLevel < GetStoredLevel();
}

bool LevelSaver::DoChooseLevel(int level) {
    if (level < 1 || level > GetStoredLevel()) return false;
    nowLevel = level;
    replayAttempt_ = 0;
    if (!Registry::TestMode()) RequestDeal(level, GetNowLevelAttempt());
    return true;
}

int LevelSaver::GetNowLevelAttempt() const {
    if (Registry::TestMode()) return 0;
    if (IsReplay()) return replayAttempt_;
    DatastoreHandler* datastore = TechHandler::DatastoreHandler();
    return datastore ? std::max(0, datastore->GameDatabase().GamingLevelAttempt) : 0;
}

int LevelSaver::GameSeed() const {
    if (GameHandler* game = Game())
        if (GameSaver* saver = game->GetGameSaver()) return saver->GameFixedRandomSeed;
    return 1;  // the registry's default, should there be no registry
}

bool LevelSaver::HasDealToChoose(int level) const {
    return GetLevelTemplateSource(level) != LevelTemplateSource::Fallback;
}

puzzle::LevelSpec LevelSaver::SpecOfLevel(int level) {
    DoArrangeScheduleTemplate(level);
    return puzzle::SpecOf(ResolveLevelTemplate(level));
}

void LevelSaver::RequestDeal(int level, int attempt) {
    if (level < 1 || level > kMaxLevel || attempt < 0) return;
    puzzle::LevelSpec spec = SpecOfLevel(level);
    if (HasDealToChoose(level)) dealPlanner_->Request({GameSeed(), level, attempt}, spec);
}

eng::Routine LevelSaver::PlanDealsEachFrame() {
    // Only a build without threads has work here: a few milliseconds a frame.
    for (;;) {
        dealPlanner_->Advance(0.003);
        co_await eng::NextFrame{};
    }
}

void LevelSaver::DoEndLevelAttempt(bool won) {
    DatastoreHandler* datastore = TechHandler::DatastoreHandler();
    if (!datastore || Registry::TestMode()) return;
    if (IsReplay()) {
        // The record belongs to the stored level; a replay counts its own tries.
        replayAttempt_ = won ? 0 : (replayAttempt_ < INT32_MAX ? replayAttempt_ + 1 : replayAttempt_);
        if (!won) RequestDeal(nowLevel, replayAttempt_);
        return;
    }
    GameDatabase& record = datastore->GameDatabase();
    int32_t& attempt = record.GamingLevelAttempt;
    attempt = won ? 0 : (attempt < 0 ? 1 : attempt < INT32_MAX ? attempt + 1 : attempt);
    // The next start, in this run or a later one, finds its deal in the record. It was asked for
    // when this play-through began, so it is normally chosen by now; if not, it is waited for, as
    // the record must not depend on how fast the choice was.
    const puzzle::LevelSpec spec = SpecOfLevel(nowLevel);
    if (!HasDealToChoose(nowLevel)) return KeepDealInRecord(record, nullptr);
    const puzzle::DealChoice next = dealPlanner_->Get({GameSeed(), nowLevel, attempt}, spec);
    KeepDealInRecord(record, &next);
}

void LevelSaver::KeepDealInRecord(GameDatabase& record, const puzzle::DealChoice* choice) {
    record.GamingLevelDealCandidate = choice ? choice->candidate : -1;
    record.GamingLevelDealSeed = choice ? choice->seed : 0;
}

puzzle::DealChoice LevelSaver::ChooseDeal(int level) {
    const int gameSeed = GameSeed();
    const int attempt = GetNowLevelAttempt();
    const puzzle::LevelSpec spec = SpecOfLevel(level);
    if (!HasDealToChoose(level)) return puzzle::UncheckedDeal(gameSeed, level, attempt);
    // Chosen on an earlier run and kept in the record, for this very seed, level and attempt.
    if (DatastoreHandler* datastore = TechHandler::DatastoreHandler()) {
        const GameDatabase& record = datastore->GameDatabase();
        const int k = record.GamingLevelDealCandidate;
        if (level == nowLevel && !IsReplay() && k >= 0 && k < puzzle::kMaxDealCandidates &&
            puzzle::CandidateDealSeed(gameSeed, level, attempt, k) == record.GamingLevelDealSeed) {
            puzzle::DealChoice kept = puzzle::UncheckedDeal(gameSeed, level, attempt);
            kept.candidate = k;
            kept.seed = record.GamingLevelDealSeed;
            kept.won = true;
            return kept;
        }
    }
    puzzle::DealChoice choice = dealPlanner_->Get({gameSeed, level, attempt}, spec);
    if (!choice.won)
        eng::Log::Warning("[LevelSaver] The built-in player wins none of the first " +
                          std::to_string(puzzle::kMaxDealCandidates) + " deals of level " +
                          std::to_string(level) + " (attempt " + std::to_string(attempt) +
                          "); dealing the closest");
    return choice;
}

// Returns without a draw when the level is scheduled, when random rows are off, or when it already
// has one. Repeated calls are therefore harmless, and a row once drawn stays with its level.
void LevelSaver::DoArrangeScheduleTemplate(int level) {
    if (IsLevelHasScheduleContent(level)) return;
    if (!IsFakeRandomTemplateLevels) return;
    if (levelSavedRandomTemplatesList.count(level)) return;
    // The row count doubles as the highest row index, which holds only while the table is numbered
    // 1, 2, 3... without gaps.
    const int rowCount = static_cast<int>(levelTemplateContentsList.size());
    // With every row excluded the redraw could never end; the level plays the fallback instead.
    if (!RangeHasFreeValue(1, rowCount, AllRewardingLevelsIndexList)) return;
    // A local stream, not levelRandom_, so drawing rows for other levels does not disturb the
    // batteries of the one being played. Level 31 with a fixed seed of 1 draws from seed 32 each
    // time.
    eng::RandomStream rowRandom(GetLevelRandomSeed(level));
    levelSavedRandomTemplatesList[level] =
        Vesk2Library::GenerateExcludeRandomInt(1, rowCount, AllRewardingLevelsIndexList, rowRandom);
}

// Uses the general generator rather than the level's stream, so the pick does not follow from the
// level number and leaves the battery deal alone. The empty list is handled first, as there would
// be no element to index.
int LevelSaver::GetRandomRewardingLevel() const {
    if (AllRewardingLevelsIndexList.empty()) return kFallbackTemplateIndex;
    const int count = static_cast<int>(AllRewardingLevelsIndexList.size());
    return AllRewardingLevelsIndexList[static_cast<size_t>(eng::Random::Range(0, count))];
}

LevelTemplateSource LevelSaver::GetLevelTemplateSource(int level) const {
    if (Registry::TestMode()) return LevelTemplateSource::Fallback;
    if (IsLevelHasScheduleContent(level)) return LevelTemplateSource::Scheduled;
    if (IsLevelHasSavedRandomTemplate(level)) return LevelTemplateSource::SavedRandom;
    return LevelTemplateSource::Fallback;
}

// The fallback case leaves the switch and shares the final return, so a row comes back whatever
// the source. There is no default label, which lets a compiler warn when a new source is added but
// not handled.
LevelTemplateContent LevelSaver::ResolveLevelTemplate(int level) const {
    switch (GetLevelTemplateSource(level)) {
        case LevelTemplateSource::Scheduled:
            return GetNowLevelScheduleTemplateContent(level);
        case LevelTemplateSource::SavedRandom:
            return GetNowLevelSavedRandomTemplateContent(level);
        case LevelTemplateSource::Fallback:
            break;
    }
    return GetFallbackLevelTemplate();
}

// Built anew on each call and never put in the table, so the random draw cannot pick it. The
// preset, box and golden lists stay null, meaning the level has none.
LevelTemplateContent LevelSaver::GetFallbackLevelTemplate() const {
    LevelTemplateContent row;
    row.index = kFallbackTemplateIndex;
    row.levelType = LevelType::NONE;
    // The target layer puts the fallback level's one empty target at the board's origin.
    row.targetsTypeList =
        std::make_shared<const std::vector<TargetType>>(std::vector<TargetType>{TargetType::NONE});
    row.targetsPositionList =
        std::make_shared<const std::vector<eng::Vec3>>(std::vector<eng::Vec3>{eng::Vec3()});
    row.playerType = PlayerType::NONE;
    row.startCameraDistance = DefaultStartCameraDistance();
    row.widthSize = 2;
    row.heightSize = 2;
    row.groupsSize = 2;
    // An empty map, not a missing one. FromTemplate copies it over the BATTERY_BASE goal that a
    // new LevelContent starts with, so the level really has no goals.
    row.goalsList = std::make_shared<const GoalMap>();  // nothing to reach
    row.maxMoveSteps = 1;
    row.hasCover = false;
    row.woodenBoxCost = 1;
    return row;
}

LevelManager* LevelSaver::GetLevelManager() const {
    return levelManager.Get();
}

BatteryGroupController* LevelSaver::GetNowBatteryGroup(int positionX, int positionY) const {
    // Handles whose group is gone yield nullptr and are passed over. A plain scan is enough, as
    // the largest grid in the table is 3 x 3, nine groups.
    for (const auto& h : NowTotalLevelGroupList)
        if (BatteryGroupController* g = h.Get())
            if (g->PositionX == positionX && g->PositionY == positionY) return g;
    return nullptr;
}
