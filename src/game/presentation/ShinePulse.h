#pragma once
// Pulsing transparency: the alpha climbs to 1 at one speed, then falls to 0 at another, over and
// over.

// One frame of the pulse: the new alpha, and whether it is now rising.
struct ShinePulse {
    static float Step(float alpha, bool& isIncrease, float increaseSpeed, float decreaseSpeed, float dt);
};
