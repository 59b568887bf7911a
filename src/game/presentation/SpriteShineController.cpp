/*
 * Feeds the frame time into the shared pulse; the sprite's own alpha carries the state between
 * frames.
 */
#include "presentation/SpriteShineController.h"

#include "engine/Engine.h"
#include "presentation/ShinePulse.h"

void SpriteShineController::Update() {
    // Step has no such check, so calling it directly still advances the pulse.
    if (!IsActiveAndEnabled()) return;
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

void SpriteShineController::Step(float dt) {
    if (eng::SpriteRenderer* s = sprite.Get())
        s->color.a = ShinePulse::Step(s->color.a, isIncrease, IncreaseSpeed, DecreaseSpeed, dt);
}
