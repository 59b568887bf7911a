/*
 * Two per-frame drivers pass their target's alpha and their own direction flag through one shared
 * step, so the pulse continues from whatever alpha the target currently has.
 */
#include "presentation/ShineControllers.h"

#include "platform/Engine.h"

float ShinePulse::Step(float alpha, bool& isIncrease, float increaseSpeed, float decreaseSpeed, float dt) {
    if (isIncrease) {
        if (alpha < 1) return alpha + dt * increaseSpeed;  // may pass 1 for one frame
        // The turning frame lands exactly on the limit: rising from 0.95 at speed 5 with dt 0.02
        // gives 1.05, and the next call returns 1 and starts the fall.
        isIncrease = false;
        return 1;
    }
    if (alpha > 0) return alpha - dt * decreaseSpeed;
    isIncrease = true;
    return 0;
}

void SpriteShineController::Update() {
    if (!IsActiveAndEnabled()) return;
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

void SpriteShineController::Step(float dt) {
    if (eng::SpriteRenderer* s = sprite.Get())
        s->color.a = ShinePulse::Step(s->color.a, isIncrease, IncreaseSpeed, DecreaseSpeed, dt);
}

void TextShineController::Update() {
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

void TextShineController::Step(float dt) {
    if (eng::Text* t = text.Get())
        t->color.a = ShinePulse::Step(t->color.a, isIncrease, IncreaseSpeed, DecreaseSpeed, dt);
}
