#pragma once
// The game's view of the board: switches the camera group, points the virtual cameras at a follow
// target, tweens their framing distance (and, when asked, field of view and damping), and switches
// the main camera's blur and colour-adjust effects.

#include <vector>

#include "engine/CameraRig.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "puzzle/PuzzleViews.h"
#include "shell/BaseGameScript.h"

class CameraHandler : public BaseGameScript, public PuzzleCamera {
    ENGINE_COMPONENT(CameraHandler)
  public:
    // The name of the scene object that holds the camera group's animator.
    static constexpr const char* kCameraGroupObjectName = "CM StateDrivenCamera";
    static constexpr const char* kCameraGroupParameter = "CameraGroupIndex";
    static constexpr float kInitZoomSeconds = 0.25f;

    int StartCameraIndex = 1;
    float DefaultCameraDistance = 15;
    std::vector<eng::Handle<eng::VirtualCamera>> vCamList;
    eng::Handle<eng::GameObject> StartCameraFollow;  // scene; not driven by code
    eng::Handle<eng::GameObject> EndCameraFollow;
    eng::Handle<eng::Camera> UICamera;
    eng::Handle<eng::Canvas> UICanvas;
    int ShootLayer = 0;  // scene; not driven by code
    eng::Handle<eng::GameObject> StartRaycastObj, EndRaycastObj;
    eng::Handle<eng::BlurEffect> MainCameraBlur;
    // The part of the view a board may fill, in viewport fractions (0 to 1 from the bottom-left):
    // between the fever bar and the heads-up display, and a little in from the sides (scene).
    float BoardAreaBottom = 0, BoardAreaTop = 1, BoardAreaSide = 0;

    void Init() override;

    void SetCameraGroupIndex(int index);
    void SetAllVCamFollow(eng::GameObject* follow);
    void SetVCamFollow(eng::VirtualCamera* vCam, eng::GameObject* follow);
    void SetAllVCamLookAt(eng::GameObject* follow);
    void SetVCamLookAt(eng::VirtualCamera* vCam, eng::GameObject* follow);
    void SetAllCameraDistance(float targetDistance, float zoomTime) override;
    void SetCameraDistance(eng::VirtualCamera* vCam, float targetDistance, float zoomTime);
    void SetVCameraFieldOfView(eng::VirtualCamera* vCam, float fieldOfView, float zoomTime);
    void SetVCameraDamping(eng::VirtualCamera* vCam, float damping, float zoomTime);
    using BoardFraming = ::BoardFraming;
    // The nearest framing at which the play camera (the first of the rig, at its own angle and
    // lens, on its follow target) shows the whole box inside the board area, its aim moved as the
    // box needs: no farther than `farthest` when the box fits from there, else as far as it needs.
    // A board framed so fills the width or the height the screen gives it.
    BoardFraming FrameBoard(eng::Vec3 boxMin, eng::Vec3 boxMax, float farthest) const override;
    float BoardFramingDistance(eng::Vec3 boxMin, eng::Vec3 boxMax, float farthest) const {
        return FrameBoard(boxMin, boxMax, farthest).distance;
    }
    // Whether the play camera at `distance`, its aim moved as the box needs, shows the whole box
    // inside the board area.
    bool BoardFits(eng::Vec3 boxMin, eng::Vec3 boxMax, float distance) const;
    // The board area's bottom edge, as a viewport fraction, raised by what the screen's bottom
    // edge hides (the safe area).
    float BoardAreaBottomNow() const;
    // Whether the play camera at `distance`, aimed `aimOffset` from its follow target, shows the
    // whole box inside the board area.
    bool BoardFitsAimed(eng::Vec3 boxMin, eng::Vec3 boxMax, float distance, eng::Vec3 aimOffset) const;
    // Tweens every camera's distance to the framing's, and moves the play camera's aim (its
    // follow damping carries it there); the other cameras keep aiming at their targets.
    void ApplyBoardFraming(const BoardFraming& framing, float zoomTime) override;

    const std::vector<eng::Handle<eng::VirtualCamera>>& GetVCamList() const override { return vCamList; }
    int GetNowCameraGroupIndex() const { return nowCameraGroupIndex; }
    float GetDefaultCameraDistance() const override { return DefaultCameraDistance; }
    eng::GameObject* RaycastStart() const override { return StartRaycastObj.Get(); }
    eng::GameObject* RaycastEnd() const override { return EndRaycastObj.Get(); }
    int RaycastLayer() const override { return ShootLayer; }
    eng::Canvas* Canvas() const override { return UICanvas.Get(); }
    eng::ColorAdjustEffect* GetColorAdjustEffect() const { return cameraColorAdjustEffect.Get(); }
    eng::Animator* GetCameraGroupAnimator() const { return vCamGroupAnimator.Get(); }

    void OnEndGame(eng::GameObject* sender);
    void OnResetGame(eng::GameObject* sender);

  private:
    eng::Handle<eng::ColorAdjustEffect> cameraColorAdjustEffect;
    eng::Handle<eng::Animator> vCamGroupAnimator;
    int nowCameraGroupIndex = 0;
};
