/*
 * Turns a stream of frame times into a scale moved in fixed steps, and reads a scale from text. An
 * empty optional from ParseRenderScale lets Feed choose the scale; a number given to the
 * constructor fixes it, and Feed then does nothing.
 */
#include "engine/RenderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace eng {

RenderScaleChooser::RenderScaleChooser(std::optional<float> fixed) {
    if (fixed) {
        fixed_ = true;
        scale_ = std::clamp(std::isfinite(*fixed) ? *fixed : 1.0f, kFloor, 1.0f);
    }
}

void RenderScaleChooser::Feed(double frameMs) {
    // Written as a negated comparison so that NaN is dropped along with negative times.
    if (fixed_ || !(frameMs >= 0)) return;
    // Each run counts only frames of its own kind: a frame of the other kind starts it again.
    slowCount_ = frameMs > kSlowMs ? slowCount_ + 1 : 0;
    quickCount_ = frameMs < kQuickMs ? quickCount_ + 1 : 0;
    if (slowCount_ >= kSlowFrames) {
        // From 1.0, twenty slow frames in a row give 0.875.
        scale_ = std::max(kFloor, scale_ - kStep);
        slowCount_ = 0;
    } else if (quickCount_ >= kQuickFrames) {
        scale_ = std::min(1.0f, scale_ + kStep);
        quickCount_ = 0;
    }
}

bool ParseRenderScale(const char* text, std::optional<float>& fixed) {
    if (!text) return false;
    if (std::strcmp(text, "auto") == 0) {
        fixed.reset();
        return true;
    }
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || v < RenderScaleChooser::kFloor || v > 1.0f)
        return false;
    fixed = v;
    return true;
}

}  // namespace eng
