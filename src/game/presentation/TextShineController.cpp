/*
 * Pulses a label by the frame time, reading its current alpha back from the label itself.
 */
#include "presentation/TextShineController.h"

#include "engine/Engine.h"
#include "presentation/ShinePulse.h"

void TextShineController::Update() {
    Step(static_cast<float>(eng::Engine::Current().time().deltaTime));
}

void TextShineController::Step(float dt) {
    // Without a label, isIncrease stays unchanged too.
    if (eng::Text* t = text.Get())
        t->color.a = ShinePulse::Step(t->color.a, isIncrease, IncreaseSpeed, DecreaseSpeed, dt);
}
