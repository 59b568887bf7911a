#pragma once
// The scene the game starts in, built in code the way an editor's scene file would hold it: the
// entry component, the plug-in host, the registry with the game manager, the event and update
// handlers, the UI canvas with the play screen's touch surface, and the hidden debug menu.

#include "platform/Engine.h"

class GameHandler;

namespace scene {

struct Options {
    bool testMode = false;
};

// Designer-set values of the debug menu's screen elements, in one place.
struct DebugMenuLayout {
    static constexpr eng::Vec2 kMenuButtonSize{120, 120};
    static constexpr float kMenuButtonY = 1080;  // from the canvas centre
    static constexpr eng::Vec3 kPagesListPosition{0, -110, 0};
    static constexpr eng::Vec3 kLogTextPosition{450, -1250, 0};
    static constexpr eng::Vec2 kLogTextSize{600, 1000};
    static constexpr int kLogFontSize = 16;
};

// Builds the start-up scene into `engine` and returns its entry component.
GameHandler* BuildStartupScene(eng::Engine& engine, const Options& options);

}  // namespace scene
