#pragma once
// Game clock. Game time is real time times the time scale; unscaled time is kept beside it.

#include <cstdint>

namespace eng {

class Time {
  public:
    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;  // a long hitch runs at most this much

    double time = 0;               // game time at the start of this frame
    double unscaledTime = 0;       // real time at the start of this frame
    double deltaTime = 0;          // game time of this frame
    double unscaledDeltaTime = 0;  // real time of this frame
    double fixedTime = 0;          // game time of the current or last fixed step
    double timeScale = 1;
    uint64_t frameCount = 0;  // frames begun so far; the first frame is 1
    int targetFrameRate = 60;
    bool inFixedStep = false;

    // The fixed step while fixed callbacks run, the frame's delta otherwise.
    double CurrentDelta() const { return inFixedStep ? kFixedDeltaTime : deltaTime; }
};

}  // namespace eng
