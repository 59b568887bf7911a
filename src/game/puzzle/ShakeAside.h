#pragma once
// The short wobble of a tapped base or box that cannot move.

#include "engine/Object.h"
#include "engine/Tween.h"

namespace puzzle {
// Wobbles `obj` along its local x, first towards -x, `distance` at most, and back to where it
// started, in `seconds`; `running` keeps the wobble so that one under way is not started again
// (a second start would take the mid-swing place for home). True when it started.
bool ShakeAside(eng::GameObject* obj, eng::TweenRef& running, float distance, float seconds);
// The same wobble added to wherever `obj` is moved meanwhile (a base in its snap-in is moved by
// its own tweens, which would otherwise fight the wobble's idea of home).
bool ShakeAsideOnTop(eng::GameObject* obj, eng::TweenRef& running, float distance, float seconds);
}  // namespace puzzle
