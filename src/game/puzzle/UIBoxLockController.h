#pragma once
// The padlock sign that stands on a boxed battery group: the number of fits still needed, and
// two parts that spin up when the box opens.

#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class UIBoxLockController : public BaseGameScript {
    ENGINE_COMPONENT(UIBoxLockController)
  public:
    eng::Handle<eng::SpriteRenderer> ForbiddenSprite, LockSprite;
    eng::Handle<eng::TextMesh> GoalAmountText;
    eng::Handle<eng::GameObject> Prop001Obj, Prop002Obj;
    bool IsPropRotating = false;

    UIBoxLockController() { WantCallbacks(eng::kCallbackUpdate); }

    void Init() override;
    void SetGoalAmount(int amount);
    void DoUnlock();
    // The spin: each frame the parts' speed follows its target by critically damped smoothing.
    void Update() override;
    float CurrentRotationSpeed() const { return currentRotationSpeed; }
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    float maxRotationSpeed = 1440;
    float accelerationTime = 2;
    float decelerationTime = 1;
    float currentRotationSpeed = 0;
    float rotationSpeedSmoothDampVelocity = 0;
};
