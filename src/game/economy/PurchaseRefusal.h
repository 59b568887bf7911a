#pragma once
// What a purchase that cannot be made shows: the reason, for a moment, on its page's refusal
// line, and a shake of the button pressed, so a press on a price or a locked skin never does
// nothing without a sign.

#include <string>

#include "engine/Object.h"
#include "engine/Ui.h"

namespace purchase_refusal {

inline constexpr const char* kNotEnoughGems = "Not enough gems";
inline constexpr const char* kSkinLocked = "Buy this skin first";
inline constexpr const char* kTopLevel = "Already at the top level";
// The reason stays this long, then fades.
inline constexpr float kShownSeconds = 1.2f;
inline constexpr float kFadeSeconds = 0.4f;
// The button swings about z through these angles (degrees), one swing each.
inline constexpr float kSwingDegrees[] = {-9, 9, -6, 6, -3, 0};
inline constexpr float kSwingSeconds = 0.05f;

// Shows `reason` on `line` and shakes `button`; either may be missing.
void Show(eng::Text* line, eng::GameObject* button, const std::string& reason);

}  // namespace purchase_refusal
