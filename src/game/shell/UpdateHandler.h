#pragma once
// The one dispatcher that ticks the updatable components: once per fixed step by default, once
// per frame when isFixedUpdate is off.

#include <vector>

#include "shell/BaseGameScript.h"

class UpdateHandler : public BaseGameScript {
    ENGINE_COMPONENT(UpdateHandler)
  public:
    UpdateHandler() { WantCallbacks(eng::kCallbackUpdate | eng::kCallbackFixedUpdate); }

    bool isFixedUpdate = true;
    std::vector<eng::Handle<BaseUpdate>> scriptList;

    void Init() override;
    float GetNowDeltaTime() const;

    void Update() override;
    void FixedUpdate() override;

  private:
    void Tick();
};
