#pragma once
// An arrow at the edge of the screen pointing towards a target outside the view. Worked out in
// canvas points, so it sits at the same place in any window.

#include "engine/CameraRig.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class UIGuidHandler : public BaseGameScript {
    ENGINE_COMPONENT(UIGuidHandler)
  public:
    UIGuidHandler() { WantCallbacks(eng::kCallbackFixedUpdate); }

    eng::Handle<eng::RectTransform> arrows;  // the arrow
    eng::Handle<eng::GameObject> target;
    eng::Vec3 prePos{};

    // Hides the arrow and starts following the target after every physics step.
    void Init() override;
    void FixedUpdate() override;
    void SetGuid();
    bool IsStarted() const { return started_; }

    // Where the arrow goes for a target at screen point `point` (canvas points, z the depth),
    // on a screen of `size` with an arrow `arrowWidth` wide: its position and its angle in degrees.
    struct Placement {
        bool shown;
        eng::Vec2 position;
        float angle;
    };
    static Placement Place(eng::Vec3 point, eng::Vec2 size, float arrowWidth);

  private:
    bool started_ = false;
    // The view the arrow is worked out in: the main camera, else the first camera.
    eng::MainCameraLookup mainCamera_{/*orAnyCamera=*/true};
};
