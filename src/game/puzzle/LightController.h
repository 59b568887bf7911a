#pragma once
// One lamp on a battery group's last base.

#include "engine/Object.h"
#include "shell/BaseGameScript.h"

class LightController : public BaseGameScript {
    ENGINE_COMPONENT(LightController)
  public:
    eng::Handle<eng::GameObject> LightOnObj, LightOffObj;

    void Init() override;
    // Lights up with a short blink (lit for good after 0.5 s); nothing when already on.
    void DoTurnOnLight();
    void DoTurnOffLight();
    bool IsTurnOn() const { return isTurnOn; }
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    bool isTurnOn = false;
};
