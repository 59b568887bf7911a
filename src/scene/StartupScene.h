#pragma once
// The scene the game starts in, built in code the way an editor's scene file would hold it: the
// entry component, the plug-in host, the registry with the game manager, the event and update
// handlers, the UI canvas with the play screen's touch surface, and the hidden debug menu.

#include "engine/Engine.h"

class GameHandler;

namespace scene {

struct Options {
    bool testMode = false;
    int startLevel = 0;  // above 0: the game starts at this level and stores it as the progress
    // The tester's debug menu button is shown to players only when asked for; test mode always
    // shows it.
    bool debugMenu = false;
    // The game's seed (the registry's GameFixedRandomSeed): each level's set-up and the batteries
    // it deals follow from it, the level's number and the attempt.
    int seed = 1;
    // The idle hint (a hand showing an exchange after a wait without a move). Never in test mode.
    bool idleHint = false;
};

// Designer-set values of the debug menu's screen elements, in one place.
struct DebugMenuLayout {
    static constexpr eng::Vec2 kMenuButtonSize{120, 120};
    static constexpr float kMenuButtonY = 730;  // from the canvas centre, just under the game's header
    // Open, the pages then sit fully inside the canvas; closed, fully past its right edge.
    static constexpr eng::Vec3 kPanelPosition{-40, 240, 0};  // from the button
    static constexpr eng::Vec3 kLogTextPosition{450, -1250, 0};
    static constexpr eng::Vec2 kLogTextSize{600, 1000};
    static constexpr int kLogFontSize = 40;  // the smallest size a player reads
};

// Lengths of the game's sound clips, in seconds.
struct AudioClipLengths {
    static constexpr float kBGM = 12.0f;  // eight bars of 3/4 at 120 beats a minute, looped
    static constexpr float kButtonDown = 0.08f;
    static constexpr float kFitBattery = 0.25f;
    static constexpr float kPopOutBattery = 0.2f;
    static constexpr float kSuccessLightOn = 1.6f;  // loops under the level-end lights
    static constexpr float kElectricity = 0.35f;
    static constexpr float kFullyFit = 0.6f;
    static constexpr float kBoxBreak = 0.45f;
    static constexpr float kCover = 0.2f;
    static constexpr float kGoldenBaseRemoved = 0.7f;
};

// Builds the start-up scene into `engine` and returns its entry component.
GameHandler* BuildStartupScene(eng::Engine& engine, const Options& options);

}  // namespace scene
