/*
 * Runs the sign on a locked box: its goal number, its lock and two props that spin once it opens.
 * DoUnlock raises IsPropRotating and schedules the hiding of the sign one second later. Update
 * reads that flag, eases one shared speed toward maxRotationSpeed or 0, and turns both props by
 * the same angle.
 */
#include "puzzle/UIBoxLockController.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "puzzle/PuzzleKit.h"
#include "utilities/Vesk2Library.h"

namespace {
using puzzle::Tweens;

// Critically damped smoothing of `current` toward `target` over about `smoothTime` seconds: the
// closed form of a spring-damper step, advanced by `deltaTime`, with no cap on the speed.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(deltaTime > 0)) return current;
    // The floor keeps the division below from dividing by zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: smoothTime 0.5 and deltaTime 0.05 give omega 4, x
    // 0.2 and a decay of about 0.819.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never past the target: arriving there ends the motion.
    if ((target - current > 0.0f) == (output > target)) {
        // Reached on overshoot from either side, and also at rest, when current already equals
        // target. A stopped prop therefore keeps a speed of exactly 0 and Update can return early.
        output = target;
        velocity = 0;
    }
    return output;
}
}  // namespace

void UIBoxLockController::Init() {
    // Each prop draws its own starting angle about y.
    for (const auto* prop : {&Prop001Obj, &Prop002Obj})
        if (eng::GameObject* p = prop->Get())
            p->SetLocalEulerAngles({0, static_cast<float>(eng::Random::Range(0, 360)), 0});
    BaseGameScript::Init();
}

void UIBoxLockController::SetGoalAmount(int amount) {
    if (eng::TextMesh* text = GoalAmountText.Get()) text->text = std::to_string(amount);
}

void UIBoxLockController::DoUnlock() {
    eng::Tweens& tweens = Tweens();
    // Must stay ahead of the DelayedCall below, which is tied to the same object and would be
    // cancelled with the rest.
    tweens.Cancel(gameObject());
    if (eng::SpriteRenderer* forbidden = ForbiddenSprite.Get()) forbidden->SetEnabled(false);
    if (eng::SpriteRenderer* lock = LockSprite.Get())
        Vesk2Library::ChangeSpriteRendererColor(lock, 0, 1, 0, 80.0f / 255.0f);
    if (eng::TextMesh* text = GoalAmountText.Get()) {
        text->text = "0";
        Vesk2Library::ChangeTextMeshColor(text, 40.0f / 255.0f);
    }
    IsPropRotating = true;
    // The delayed call holds handles and looks each one up again, since an object may be gone by
    // the time the second has passed.
    eng::Handle<eng::SpriteRenderer> lockH = LockSprite;
    eng::Handle<eng::TextMesh> textH = GoalAmountText;
    eng::Handle<eng::GameObject> props[] = {Prop001Obj, Prop002Obj};
    // The whole sign goes with the lock: its two spinning parts left on their own would hang
    // over the empty bases as two crosses.
    tweens.DelayedCall(gameObject(), 1.0f, [lockH, textH, props] {
        if (eng::SpriteRenderer* lock = lockH.Get()) lock->SetEnabled(false);
        if (eng::TextMesh* text = textH.Get()) text->SetEnabled(false);
        for (const auto& prop : props)
            if (eng::GameObject* p = prop.Get()) p->SetActive(false);
    });
}

void UIBoxLockController::Update() {
    const float dt = static_cast<float>(eng::Engine::Current().time().deltaTime);
    const float target = IsPropRotating ? maxRotationSpeed : 0.0f;
    const float smoothTime = IsPropRotating ? accelerationTime : decelerationTime;
    currentRotationSpeed =
        SmoothDamp(currentRotationSpeed, target, rotationSpeedSmoothDampVelocity, smoothTime, dt);
    // The speed is in degrees per second: 90 over a 0.02 s frame turns the props by 1.8 degrees.
    const float degrees = currentRotationSpeed * dt;
    if (degrees == 0) return;
    const eng::Quat turn = eng::Quat::AngleAxis(degrees, {0, 1, 0});
    for (const auto* prop : {&Prop001Obj, &Prop002Obj})
        if (eng::GameObject* p = prop->Get()) p->SetLocalRotation(p->localRotation() * turn);
}

// Points a clone's handles at its own parts; otherwise unlocking the clone would hide and spin
// those of the object it was copied from.
void UIBoxLockController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(ForbiddenSprite);
    map.Fix(LockSprite);
    map.Fix(GoalAmountText);
    map.Fix(Prop001Obj);
    map.Fix(Prop002Obj);
}
