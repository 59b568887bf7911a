#pragma once
// The camera rig: virtual cameras that say where the view should be, a camera group that picks
// one of them by an animator's integer parameter, and the brain on the main camera that puts the
// real camera where the live virtual camera is, blending when the live one changes.
//
// A virtual camera follows a target from a framing distance: it sits `cameraDistance` behind the
// (damped) follow point along its own view direction. The view direction is the virtual camera
// object's rotation, so a rig authored with a tilted camera keeps its tilt, and code may turn it
// (a shake) between frames; with a look-at target the rotation turns to face that target instead.
//
// Also here: the projections between world, viewport and screen through a camera, and the search
// for the main camera.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Render.h"

namespace eng {

// Integer parameters by name, read by whatever the animator drives.
class Animator : public Component {
    ENGINE_COMPONENT(Animator)
  public:
    void SetInteger(std::string_view name, int value) { ints_.insert_or_assign(std::string(name), value); }
    int GetInteger(std::string_view name) const {
        auto it = ints_.find(name);
        return it != ints_.end() ? it->second : 0;
    }

  private:
    std::map<std::string, int, std::less<>> ints_;
};

// The framing of a virtual camera: how far behind its follow point it sits and how quickly it
// catches up when that point moves (seconds to close most of the gap; 0 snaps).
class CameraFraming : public Component {
    ENGINE_COMPONENT(CameraFraming)
  public:
    float cameraDistance = 15;
    float xDamping = 1, yDamping = 1, zDamping = 1;
    Vec3 trackedObjectOffset{};  // added to the follow target's position
};

class VirtualCamera;

// A component on a virtual camera's object that adjusts where the camera goes, after the camera
// has placed itself behind its follow point and before it turns to its look-at target. Only
// enabled extensions act, in the order they sit on the object.
class CameraExtension : public Component {
  public:
    virtual void PostPositioning(VirtualCamera& camera, Vec3& position) = 0;
};

class VirtualCamera : public Component {
    ENGINE_COMPONENT(VirtualCamera)
  public:
    Handle<GameObject> Follow;
    Handle<GameObject> LookAt;
    float fieldOfView = 40;  // vertical, degrees
    int priority = 10;       // without a camera group, the highest active one is live

    CameraFraming* Framing() const { return GetComponent<CameraFraming>(); }

    // Moves the camera object to where its follow target wants it, damped by `dt` seconds.
    // `snap` skips the damping (the first frame, or after a cut).
    void UpdateState(float dt, bool snap);

    void RemapReferences(const CloneMap& map) override {
        map.Fix(Follow);
        map.Fix(LookAt);
    }

  private:
    Vec3 trackedPoint_{};
    bool hasState_ = false;
};

// Picks the live camera of a group by an integer parameter of the animator on the same object.
class CameraGroup : public Component {
    ENGINE_COMPONENT(CameraGroup)
  public:
    struct State {
        int value;
        Handle<VirtualCamera> camera;
    };
    std::string parameterName = "CameraGroupIndex";
    std::vector<State> states;
    float blendSeconds = 1.0f;  // a change of live camera eases over this long

    // The camera of the state matching the parameter; the first state's when none matches.
    VirtualCamera* LiveCamera() const;

    void RemapReferences(const CloneMap& map) override {
        for (auto& s : states) map.Fix(s.camera);
    }
};

// On the main camera: each frame, after the game's own work, moves the camera onto the live
// virtual camera.
class CameraBrain : public Component {
    ENGINE_COMPONENT(CameraBrain)
  public:
    Handle<CameraGroup> group;  // empty: the highest-priority active virtual camera is live
    float defaultBlendSeconds = 1.0f;

    CameraBrain() { WantCallbacks(kCallbackLateUpdate); }
    void LateUpdate() override;

    VirtualCamera* LiveCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }

    void RemapReferences(const CloneMap& map) override { map.Fix(group); }

  private:
    VirtualCamera* ChooseLive() const;

    Handle<VirtualCamera> live_;
    bool blending_ = false;
    float blendElapsed_ = 0, blendSeconds_ = 0;
    Vec3 fromPosition_{};
    Quat fromRotation_{};
    float fromFov_ = 0;
};

// Projections. Viewport points run from (0, 0) at the bottom-left of the view to (1, 1) at the top
// right, z is the distance along the camera's view direction. The view has the canvas's portrait
// proportions (the front ends letterbox to them).
float ViewAspect();
Vec3 WorldToViewportPoint(const Camera& camera, Vec3 world);
Vec3 ViewportToWorldPoint(const Camera& camera, Vec3 viewport);
// Screen points are in pixels of the current screen, origin bottom-left.
Vec3 ScreenToViewportPoint(Vec2 screen);

// The main camera: the first enabled camera on an active object tagged "MainCamera"; with
// `orAnyCamera`, the first enabled camera at all when no object carries the tag.
Camera* FindMainCamera(const Scene& scene, bool orAnyCamera = false);

// The main camera for code that wants it every frame or physics step. A scene search goes over
// every object, so this keeps a handle to the camera it found and searches again only once that
// camera is gone, switched off, inactive or no longer tagged. A stand-in found for want of a
// tagged camera (`orAnyCamera`) is not kept: a tagged one that turns up later takes over at once.
class MainCameraLookup {
  public:
    explicit MainCameraLookup(bool orAnyCamera = false) : orAnyCamera_(orAnyCamera) {}
    Camera* Get(const Scene& scene);

  private:
    bool orAnyCamera_;
    Handle<Camera> camera_;
};

}  // namespace eng
