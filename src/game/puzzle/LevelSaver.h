#pragma once
// The level saver: owns the level table, the schedule that maps level numbers onto its rows, the
// rows drawn for levels beyond the schedule, the registry of level object templates, and the
// current level number and record. This file is its data side; building and clearing the board
// (InitThisLevel, ResetAllObjs, SpawnNewLevel and the move counter) is the level side, which the
// sibling LevelManager drives.
//
// Which row a level plays:
//   - in test mode, always the built-in fallback level;
//   - levels 1..30: their scheduled row;
//   - beyond: the row drawn for the level by DoArrangeScheduleTemplate, when random rows are on;
//   - otherwise the fallback level (2 x 2 groups of 2 bases, 1 move, no goals).
// ResolveLevelTemplate gives that row; GetLevelTemplateSource says which case applied.

#include <map>
#include <vector>

#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "puzzle/DealPlanner.h"
#include "puzzle/LevelDeal.h"
#include "puzzle/LevelTypes.h"
#include "shell/BaseGameScript.h"

class PuzzleCamera;
class LevelManager;
class BatteryGroupController;
struct GameDatabase;

// Where the row of a level comes from.
enum class LevelTemplateSource {
    Scheduled,    // the schedule names a row of the table
    SavedRandom,  // a row drawn for a level beyond the schedule
    Fallback,     // the built-in fallback level (also every level in test mode)
};

class LevelSaver : public BaseGameSaver {
    ENGINE_COMPONENT(LevelSaver)
  public:
    // The record types under the names the rest of the game knows them by.
    using LevelGoalType = ::LevelGoalType;
    using LevelType = ::LevelType;
    using LevelStatus = ::LevelStatus;
    using LevelBatteryBasePredebutContent = ::LevelBatteryBasePredebutContent;

    // Stored progress above this is not a level anyone reached by playing: it is read as this
    // level instead, so that "one level up" and the per-level seeding stay far from overflow.
    static constexpr int kMaxLevel = 999'999;
    // The start distance of rows whose camera is "default", and of the fallback level. The camera
    // rig's DefaultCameraDistance takes its place once the rig exists (see
    // DefaultStartCameraDistance).
    static constexpr float kDefaultCameraDistanceFallback = LevelContent::kDefaultStartCameraDistance;
    // Rows that carry their own camera distance.
    static constexpr float kFarCameraDistance = 145;
    // The index of the fallback level's row; no table row has it.
    static constexpr int kFallbackTemplateIndex = 0;

    // Fields in the order the scene and the other components know them.
    eng::Handle<::LevelManager> levelManager;    // the sibling, found at Init
    int TestStartLevel = 1;                      // the level played in test mode
    int StartLevelOverride = 0;                  // above 0 (a developer's start): stored and played
    float WaveIntervalSecond = 0;                // scene; only returned by GetWaveIntervalSecond
    int NowMoveSteps = 0;                        // moves left
    bool IsFakeRandomTemplateLevels = false;     // scene; levels past the schedule reuse random rows
    bool IsLevelGifted = false;                  // cleared when a level is won; nothing reads it
    eng::Handle<eng::GameObject> FixedLevelObj;  // scene; not read by the game
    eng::Handle<eng::GameObject> EditorObj;      // scene; not read by the game
    std::vector<eng::Handle<::BatteryGroupController>> NowTotalLevelGroupList;  // live groups
    // The finale: the light dimmed before the bulb comes on, the bulbs and the pump feeding it.
    eng::Handle<eng::Light> EndingGlobalLight;              // scene
    eng::Handle<eng::Component> EndingPipeHosePump;         // scene: enabled while it pumps
    eng::Handle<eng::GameObject> EndingOffLightBulbObj;     // scene
    eng::Handle<eng::GameObject> EndingOnLightBulbObj;      // scene
    eng::Handle<eng::Text> LevelNowMoveStepsText;           // scene: the in-world moves counter
    eng::Handle<eng::GameObject> LevelFloorCubeObj;         // scene: the floor, scaled to the grid
    eng::Handle<eng::GameObject> UIBoxLockTemplate;         // scene: the wooden-box lock display
    std::shared_ptr<eng::Material> BaseWallMaterial;        // scene: ordinary base walls
    std::shared_ptr<eng::Material> BaseGoldenWallMaterial;  // scene: golden base walls
    // The rewarding rows, never drawn for a level beyond the schedule.
    std::vector<int> AllRewardingLevelsIndexList = {1, 2};

    // Chooses the current level (test start level, or the stored one), then builds the tables.
    void Init() override;
    // Builds the template registry, the level table and the schedule, from scratch.
    void InitAllLevels() override;
    // The level side: building the current level (on ready) and clearing it (on reset).
    void InitThisLevel() override;
    void ResetAllObjs() override;
    // A new object of the kind, named "Init <level>. <name>" and put under the level holder; for
    // NONE an empty "Now Level Obj" that replaces the level record. Nullptr for a kind whose
    // template the scene lacks.
    eng::GameObject* SpawnNewLevel(LevelType type);
    void SetNowMoveSteps(int steps);
    LevelManager* GetLevelManager() const;
    // The first live group of the level at the grid position, or nullptr.
    BatteryGroupController* GetNowBatteryGroup(int positionX, int positionY) const;
    // The level record, changed in place by the board (presets and positions used up).
    LevelContent& NowLevelContentRef() { return nowLevelContent; }

    // Lookups.
    bool IsLevelHasScheduleContent(int level) const;
    // The scheduled row (a copy sharing the row's lists); the fallback row when there is none.
    LevelTemplateContent GetNowLevelScheduleTemplateContent(int level) const;
    // False until a row has been drawn for some level; then whether one was drawn for this level.
    bool IsLevelHasSavedRandomTemplate(int level) const;
    // The row drawn for the level; the fallback row when none was.
    LevelTemplateContent GetNowLevelSavedRandomTemplateContent(int level) const;
    // For a level beyond the schedule with random rows on and none drawn yet, draws it a row that
    // is not a rewarding row. The draw comes from a stream seeded for that level alone, so the
    // level gets the same row whenever it is asked (the home screen's slots ask for five levels)
    // and asking moves no other stream on.
    void DoArrangeScheduleTemplate(int level);
    // One of the rewarding rows, uniformly; kFallbackTemplateIndex when there are none.
    int GetRandomRewardingLevel() const;

    // The row the level is played from, by the rules at the top of this file. Read-only: call
    // DoArrangeScheduleTemplate(level) first so a level beyond the schedule has had its draw.
    LevelTemplateContent ResolveLevelTemplate(int level) const;
    LevelTemplateSource GetLevelTemplateSource(int level) const;
    // The built-in fallback level as a row.
    LevelTemplateContent GetFallbackLevelTemplate() const;
    // The generator seed of a level: level + the registry's GameFixedRandomSeed, wrapping around
    // rather than overflowing for levels near the int limit.
    static int GetLevelRandomSeed(int level);
    // The level's own random stream, seeded with the chosen deal's seed as the level is set up (see
    // puzzle/LevelDeal.h): the set-up's draws and every battery dealt, first board and
    // replacements, come from it and nothing else does. So the same seed and the same moves deal
    // the same batteries at any frame rate, whatever the cosmetic effects draw meanwhile.
    eng::RandomStream& LevelRandom() { return levelRandom_; }
    // The deal the current level was laid out with, and the built-in player's play-through of it.
    const puzzle::DealChoice& NowDeal() const { return nowDeal_; }
    // The deal `level` is laid out with on the current attempt: the first candidate the built-in
    // player wins, chosen ahead where it could be (the fallback level takes its first candidate
    // unplayed).
    puzzle::DealChoice ChooseDeal(int level);
    // How many times the current level was lost or given up since it was reached (in the
    // player's record; 0 without one, and in test mode).
    int GetNowLevelAttempt() const;
    // A play-through ends: after a win (the level number has moved on) the count starts again,
    // anything else counts one more attempt, so the next start deals anew. The deal of what comes
    // next goes into the record too when it has been chosen already. The caller saves the record.
    void DoEndLevelAttempt(bool won);

    // The level a player has reached: the record's GamingFinalLevel (the current level in test
    // mode or without a record).
    int GetStoredLevel() const;
    // Whether the current level is one already won, played again: it is dealt as its own first
    // attempt (then one up per loss, counted here and nowhere in the record), and its end touches
    // neither the stored level nor that level's attempt and kept deal.
    bool IsReplay() const;
    // From the home screen's level map: plays `level` next, a level already won (a replay) or the
    // stored level. False, and nothing changes, for any other level.
    bool DoChooseLevel(int level);

    // Plain accessors.
    void SetNowLevel(int level) { nowLevel = level; }
    int GetNowLevel() const { return nowLevel; }
    LevelContent GetNowLevelContent() const { return nowLevelContent; }
    void SetLevelContent(const LevelContent& content) { nowLevelContent = content; }
    float GetWaveIntervalSecond() const { return WaveIntervalSecond; }
    eng::GameObject* GetNowLevelObj() const { return nowLevelObj.Get(); }

    // The tables, read-only.
    const std::map<LevelType, LevelStatus>& GetLevelStatusList() const { return levelStatusList; }
    const std::map<int, int>& GetLevelsScheduleTemplateList() const { return levelsScheduleTemplateList; }
    const std::map<int, LevelTemplateContent>& GetLevelTemplateContentsList() const {
        return levelTemplateContentsList;
    }
    const std::map<int, int>& GetLevelSavedRandomTemplatesList() const {
        return levelSavedRandomTemplatesList;
    }
    // A table row by its index, or nullptr.
    const LevelTemplateContent* FindLevelTemplateContent(int index) const;

    // The distance the level's cameras start at: its row's, or nearer where the board still fits.
    float FramedStartCameraDistance(const PuzzleCamera& cam) const;

  private:
    friend class LevelManager;

    void AddLevelStatuses();
    void AddLevelTemplateContents();
    void AddLevelsSchedule();
    // The camera distance of "default" rows and of the fallback level, read when asked.
    float DefaultStartCameraDistance() const;

    std::map<LevelType, LevelStatus> levelStatusList;  // the template registry
    int nowLevel = 1;
    int replayAttempt_ = 0;                    // losses of the level being replayed since it was chosen
    eng::Handle<eng::GameObject> nowLevelObj;  // the holder of the current level
    LevelContent nowLevelContent;
    std::map<int, int> levelsScheduleTemplateList;                  // level -> row index
    std::map<int, LevelTemplateContent> levelTemplateContentsList;  // row index -> row
    std::map<int, int> levelSavedRandomTemplatesList;               // level -> drawn row index
    bool missingTemplatesReported_ = false;
    eng::RandomStream levelRandom_;
    puzzle::DealChoice nowDeal_;
    // Shared by clones; thread-safe.
    std::shared_ptr<puzzle::DealPlanner> dealPlanner_ = std::make_shared<puzzle::DealPlanner>();
    int GameSeed() const;
    // Whether the level is played from a table row (and so has a deal worth choosing).
    bool HasDealToChoose(int level) const;
    puzzle::LevelSpec SpecOfLevel(int level);
    // Asks the planner for the deal of `level` on `attempt` ahead of its start.
    void RequestDeal(int level, int attempt);
    eng::Routine PlanDealsEachFrame();
    // The deal a start of the stored level lays out (none: -1 and 0).
    static void KeepDealInRecord(GameDatabase& record, const puzzle::DealChoice* choice);
};
