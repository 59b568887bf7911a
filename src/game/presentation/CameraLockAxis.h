#pragma once
// Holds a virtual camera on chosen axes: after the rig has placed the camera, each locked axis
// of its position is replaced by that axis of lockPosition; the others follow the rig.

#include "engine/CameraRig.h"

class CameraLockAxis : public eng::CameraExtension {
    ENGINE_COMPONENT(CameraLockAxis)
  public:
    bool x = false, y = false, z = false;
    eng::Vec3 lockPosition{};

    void PostPositioning(eng::VirtualCamera&, eng::Vec3& position) override {
        if (x) position.x = lockPosition.x;
        if (y) position.y = lockPosition.y;
        if (z) position.z = lockPosition.z;
    }
};
