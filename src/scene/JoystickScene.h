#pragma once
// The joystick on the game canvas (its pictures drawn only in test mode), and the edge-of-screen
// guide arrow, as the scene lays them out.

#include "engine/Engine.h"

class Joystick;
class UIGuidHandler;

namespace scene {

struct JoystickLayout {
    static constexpr float kPanelRange = 300;  // canvas points
    static constexpr float kKnobSize = 180;
    static constexpr float kArrowSize = 120;
};

Joystick* BuildJoystick(eng::Scene& s, eng::GameObject* canvas);
// The guide arrow on `canvas`, not started (nothing in normal play starts it).
UIGuidHandler* BuildGuide(eng::Scene& s, eng::GameObject* canvas);

}  // namespace scene
