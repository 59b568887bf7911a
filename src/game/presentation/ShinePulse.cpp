/*
 * Computes a pulse's next alpha, leaving the caller to keep the alpha and direction between
 * frames.
 */
#include "presentation/ShinePulse.h"

float ShinePulse::Step(float alpha, bool& isIncrease, float increaseSpeed, float decreaseSpeed, float dt) {
    if (isIncrease) {
        if (alpha < 1) return alpha + dt * increaseSpeed;  // may pass 1 for one frame
        isIncrease = false;
        return 1;
    }
    // May dip below 0; the next call then returns exactly 0.
    if (alpha > 0) return alpha - dt * decreaseSpeed;
    isIncrease = true;
    return 0;
}
