#pragma once
// What the puzzle asks of the components above it: sounds, the level theme, the camera rig, the
// screens, the shop and the round's flow. Each is implemented by the component named beside it and
// reached with ViewOf through the registry's handle to that component.

#include <memory>
#include <vector>

#include "engine/CameraRig.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "puzzle/LevelTypes.h"

// AudiosHandler: the puzzle's sound effects, by what happened.
class PuzzleSounds {
  public:
    enum class Sfx {
        FitBattery,
        PopOutBattery,
        SuccessLightOn,
        FitSuccessElectricityBattery,
        FitFailElectricityBattery,
        FullyFitElectricityBattery,
        BoxBreak,
        CoverClose,
        CoverOpen,
        GoldenBaseRemoved,
    };
    // Plays the effect once at `volume` (looped when `loop`).
    virtual void PlayPuzzleSfx(Sfx sfx, double volume, bool loop) = 0;
    virtual void StopAllSfx() = 0;

  protected:
    ~PuzzleSounds() = default;
};

// ThemeHandler: the theme of a level and the batteries' colours in it.
class PuzzleTheme {
  public:
    // Applies the theme the level is played in.
    virtual void DoChangeLevelThemeForLevel(int level) = 0;
    virtual std::shared_ptr<eng::Material> BatteryBodyMaterial(int colorIndex) const = 0;
    virtual std::shared_ptr<eng::Material> BatteryPlusCoverMaterial(int colorIndex) const = 0;

  protected:
    ~PuzzleTheme() = default;
};

// CameraHandler: the rig the board is framed and touched through.
// How the play camera frames a board: its distance, and how far its aim point is moved from the
// follow target (across the view, so the distance is unchanged) to put the board's middle in the
// middle of the board area.
struct BoardFraming {
    float distance = 0;
    eng::Vec3 aimOffset{};
};

class PuzzleCamera {
  public:
    virtual float GetDefaultCameraDistance() const = 0;
    virtual void SetAllCameraDistance(float targetDistance, float zoomTime) = 0;
    // The nearest framing at which the play camera shows the whole box inside the board area (see
    // CameraHandler), and the cameras tweened to one.
    virtual BoardFraming FrameBoard(eng::Vec3 boxMin, eng::Vec3 boxMax, float farthest) const = 0;
    virtual void ApplyBoardFraming(const BoardFraming& framing, float zoomTime) = 0;
    virtual const std::vector<eng::Handle<eng::VirtualCamera>>& GetVCamList() const = 0;
    // The scene's touch ray ends, its layer mask and the UI canvas.
    virtual eng::GameObject* RaycastStart() const = 0;
    virtual eng::GameObject* RaycastEnd() const = 0;
    virtual int RaycastLayer() const = 0;
    virtual eng::Canvas* Canvas() const = 0;

  protected:
    ~PuzzleCamera() = default;
};

// GUIHandler: the home row, the goal cards, the move counter and the fever button.
class PuzzleScreens {
  public:
    virtual void DoArrangeLevelSlots(int startLevel) = 0;
    virtual void DoInitGoalList() = 0;
    virtual void DoRefreshGoalList() = 0;
    virtual void SetGamingStarAmount(int amount) = 0;
    virtual void SetFeverTimePercent(float percent) = 0;
    virtual eng::Text* MoveStepsText() const = 0;
    virtual eng::Image* FingerImage() const = 0;
    virtual eng::Button* FeverTimeButton() const = 0;
    virtual eng::GameObject* FeverTimeButtonObj() const = 0;

  protected:
    ~PuzzleScreens() = default;
};

// ShopHandler: the skin the record has chosen.
class PuzzleShop {
  public:
    virtual void DoChooseShopItem(int index) = 0;

  protected:
    ~PuzzleShop() = default;
};

// GameManager: the round the puzzle is played in.
class PuzzleFlow {
  public:
    virtual void DoResetGame() = 0;
    virtual void DoReadyGame() = 0;
    virtual void DoEndGame(bool succeed) = 0;
    virtual void DoFirstGame() = 0;
    virtual void DoScored(eng::GameObject* sender, int score, bool isFeverSkill, LevelGoalType goalType) = 0;
    virtual void DoFeverTimeDisable() = 0;

  protected:
    ~PuzzleFlow() = default;
};
