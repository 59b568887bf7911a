#pragma once
// How finely the 3D view is drawn: a fraction of the screen's pixels each way, the picture then
// stretched to the screen (the canvas's text and pictures stay at the screen's own pixels).
//
// Fixed, or chosen from the frames' own work: a run of slow frames steps it down, to no less than
// kFloor; a longer run of quick ones steps it back up. The two thresholds stand well apart, and
// a step up waits longer than a step down, so a frame time near one threshold does not make the
// picture pump between two scales.

#include <optional>

namespace eng {

class RenderScaleChooser {
  public:
    static constexpr float kFloor = 0.5f;
    static constexpr float kStep = 0.125f;
    // kSlowFrames frames in a row whose work is above kSlowMs step down; kQuickFrames in a row
    // below kQuickMs step up.
    static constexpr double kSlowMs = 17.5, kQuickMs = 10.0;
    static constexpr int kSlowFrames = 20, kQuickFrames = 120;

    // A fixed scale (clamped to kFloor..1), or nullopt to choose it.
    explicit RenderScaleChooser(std::optional<float> fixed = std::nullopt);
    float Scale() const { return scale_; }
    bool Fixed() const { return fixed_; }
    // The work of the frame just shown, in milliseconds (the wait for the next frame left out).
    void Feed(double frameMs);

  private:
    float scale_ = 1;
    bool fixed_ = false;
    int slowCount_ = 0, quickCount_ = 0;
};

// "auto" or a number from 0.5 to 1: the scale for a --render-scale value; false when it is
// neither (`fixed` is then left alone).
bool ParseRenderScale(const char* text, std::optional<float>& fixed);

}  // namespace eng
