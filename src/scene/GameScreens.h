#pragma once
// The game's screens and its view, as the scene holds them: the interface canvas with the home
// screen, the in-game display, the result screen and the overlay; the camera rig with its main
// and interface cameras; the lit world the board stands in, with the materials the level themes
// recolour.

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/Ui.h"

class GUIHandler;
class CameraHandler;
class ThemeHandler;
class GameManager;
class SettingsPanel;
class IdleHint;

namespace scene {

// Designer-set values of the screens, in the canvas's reference space (1125 × 2436, origin at
// the centre, y up), where a test or a bot may need them.
struct ScreenLayout {
    // The smallest side of anything a player presses, in canvas pixels: 44 CSS pixels on a phone
    // page 390 pixels wide, where one CSS pixel is 1125 / 390 canvas pixels.
    static constexpr float kMinTouchSize = 128;
    // The level slots of the home row, in their holder.
    static constexpr float kSlotRowY = 820;
    static constexpr float kSlotSpacing = 200;
    // Where the goal cards' holder puts the stats bar's origin across.
    static constexpr float kStatsHolderX = -175;
    static constexpr eng::Vec3 kNextLevelButton{0, -290, 0};
    static constexpr eng::Vec2 kNextLevelButtonSize{560, 160};
    static constexpr eng::Vec3 kFeverButton{300, -870, 0};
    static constexpr eng::Vec2 kFeverButtonSize{360, 130};
    // The part of the screen the board may use: above the fever bar, below the heads-up display.
    static constexpr float kBoardAreaTop = 830;
    static constexpr float kBoardAreaBottom = -950;
    // Boards are framed inside it as large as they fit, below the praise banner's band (its lowest
    // corner at the steepest tilt, and half a battery) and a little in from the sides.
    static constexpr float kBoardFramingTop = 600;
    static constexpr float kBoardAreaSide = 10;
    // The praise banner sits in the band between the heads-up display and the board.
    static constexpr eng::Vec3 kBroadcast{0, 760, 0};
    static constexpr eng::Vec2 kBroadcastSize{340, 90};
    // Flying gems appear in that band too, right of the banner and under the score card, instead of
    // on the score itself.
    static constexpr eng::Vec2 kGemStartOffset{-218, -252};
    // The settings gear, top left on the home and in-game screens.
    static constexpr eng::Vec3 kSettingsButton{-488, 1160, 0};
    static constexpr eng::Vec2 kSettingsButtonSize{kMinTouchSize, kMinTouchSize};
    // The settings panel and its rows (switch buttons on the right of each row).
    static constexpr eng::Vec2 kSettingsPanelSize{900, 1120};
    static constexpr float kSettingsPanelY = 80;
    static constexpr float kSettingsFirstRowY = 330;
    static constexpr float kSettingsRowGap = 180;
    static constexpr eng::Vec2 kSettingsSwitchSize{200, 130};
    static constexpr eng::Vec2 kSettingsWideButtonSize{640, 130};
    // The smallest text a player has to read, in canvas pixels: on a phone 375 pt wide the
    // canvas's 1125 pixels are 3 to a point, so this is about 13 pt.
    static constexpr int kMinTextSize = 40;
};

// Values of the camera rig.
struct CameraLayout {
    // Where the cameras frame: the middle of every board.
    static constexpr eng::Vec3 kBoardCentre{-5, 0, 3};
    static constexpr float kFieldOfView = 40;
    // The play view looks steeply down through a longer lens, so a base's depth (the short side a
    // finger presses) is foreshortened little and the near row is hardly wider than the far one.
    static constexpr float kPlayFieldOfView = 22;
    static constexpr float kStartPitch = 72;  // degrees down from level
    static constexpr float kWinPitch = 38;    // the win view looks across the board to the bulbs
    static constexpr float kDefaultCameraDistance = 110;
    static constexpr float kBlendSeconds = 1.2f;
    // The finale's bulb stands beyond the far end of the board.
    static constexpr eng::Vec3 kBulbPosition{-5, 0, 40};
};

struct Screens {
    GUIHandler* gui = nullptr;
    CameraHandler* camera = nullptr;
    ThemeHandler* theme = nullptr;
    eng::GameObject* floor = nullptr;
    // The win's finale: the light it dims, the bulb in its two states, the pump feeding it.
    eng::Light* endingLight = nullptr;
    eng::GameObject* offBulb = nullptr;
    eng::GameObject* onBulb = nullptr;
    eng::Component* hosePump = nullptr;
    // The money labels of the in-game display (the one that flashes) and of the home screen.
    eng::Text* gamingMoneyText = nullptr;
    eng::Text* homeMoneyText = nullptr;
    SettingsPanel* settings = nullptr;
    // The hand that shows a waiting player an exchange; off until the start-up scene turns it on.
    IdleHint* idleHint = nullptr;
};

// Builds the world, the camera rig and the interface into the canvas `canvas`; the buttons of
// the screens act on `manager`.
Screens BuildGameScreens(eng::Scene& s, eng::GameObject* canvas, GameManager* manager);

}  // namespace scene
