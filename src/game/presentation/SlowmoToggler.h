#pragma once
// A switch for slow motion, bound to a control in the scene.

#include "engine/Engine.h"
#include "engine/Object.h"

class SlowmoToggler : public eng::Component {
    ENGINE_COMPONENT(SlowmoToggler)
  public:
    static constexpr double kSlowTimeScale = 0.25;
    void Slowmo(bool slowmo) { eng::Engine::Current().time().timeScale = slowmo ? kSlowTimeScale : 1.0; }
};
