#pragma once
// A battery: the one a battery base holds. Its colour never changes after it is made. It is a
// child of its base in the scene, so it moves with it.

#include "engine/Object.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class BatteryBaseController;

class BatteryController : public BaseGameScript {
    ENGINE_COMPONENT(BatteryController)
  public:
    static constexpr const char* kShinyPosition = "_ShinyPosition";

    int NowColorIndex = 0;
    eng::Handle<eng::GameObject> BatteryMeshObj;
    eng::Handle<eng::MeshRenderer> BatteryPlusButtonMesh, BatteryMinusCoverMesh;
    eng::Handle<eng::MeshRenderer> BatteryBodyMesh;
    eng::Handle<eng::MeshRenderer> BatteryPlusCoverMesh;
    eng::Handle<BatteryBaseController> NowConnectedBatteryBaseController;

    // The colour's look, then a body material of its own (so one battery's shine stays its own).
    void Init(int colorIndex);
    void Init() override { Init(NowColorIndex); }
    void DoChangeBatteryColor(int colorIndex);
    void DoMoveBackToBase();
    // Where BatteryMeshObj sits in the battery when nothing bows it off its flight.
    eng::Vec3 MeshRestPosition() const { return meshRestPosition; }
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    eng::Vec3 meshRestPosition{};
};
