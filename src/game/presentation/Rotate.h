#pragma once
// A constant spin about the object's own axes.

#include "engine/Engine.h"
#include "engine/Object.h"

namespace Korvane::Visual {

class Rotate : public eng::Component {
    ENGINE_COMPONENT(Rotate)
  public:
    Rotate() { WantCallbacks(eng::kCallbackUpdate); }
    float speed = 1;
    eng::Vec3 eulerAngles{};  // degrees per second at speed 1

    void Update() override { Step(static_cast<float>(eng::Engine::Current().time().deltaTime)); }
    void Step(float dt) {
        eng::GameObject* o = gameObject();
        o->SetLocalRotation(o->localRotation() * eng::Quat::Euler(eulerAngles * (speed * dt)));
    }
};

}  // namespace Korvane::Visual
