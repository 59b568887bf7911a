#include "presentation/CameraHandler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Tween.h"
#include "shell/EventHandler.h"

void CameraHandler::Init() {
    eng::Scene& scene = eng::Engine::Current().scene();
    vCamGroupAnimator = nullptr;
    if (eng::GameObject* groupObj = scene.Find(kCameraGroupObjectName))
        vCamGroupAnimator = groupObj->GetComponent<eng::Animator>();

    // The effects found here replace whatever the two handles held; without a main camera both
    // keep their earlier values.
    if (eng::Camera* main = eng::FindMainCamera(scene)) {
        cameraColorAdjustEffect = main->GetComponent<eng::ColorAdjustEffect>();
        MainCameraBlur = main->GetComponent<eng::BlurEffect>();
    }
    if (eng::Canvas* canvas = UICanvas.Get()) canvas->worldCamera = UICamera;

    // This needs the animator lookup above to have run. With no animator the index is still
    // recorded, but no parameter is set.
    SetCameraGroupIndex(StartCameraIndex);
    SetAllCameraDistance(DefaultCameraDistance, kInitZoomSeconds);

    using EH = EventHandler;
    EH::GameEndEvent.Add(EH::Bind<EH::GameDelegate>(this, &CameraHandler::OnEndGame));
    EH::GameResetEvent.Add(EH::Bind<EH::GameDelegate>(this, &CameraHandler::OnResetGame));
    BaseGameScript::Init();
}

void CameraHandler::SetCameraGroupIndex(int index) {
    if (eng::Animator* a = vCamGroupAnimator.Get()) a->SetInteger(kCameraGroupParameter, index);
    nowCameraGroupIndex = index;
}

void CameraHandler::SetAllVCamFollow(eng::GameObject* follow) {
    for (auto& v : vCamList) SetVCamFollow(v.Get(), follow);
}

void CameraHandler::SetVCamFollow(eng::VirtualCamera* vCam, eng::GameObject* follow) {
    // A null target leaves the current one in place, so this cannot be used to clear Follow.
    if (!vCam || !follow) return;
    vCam->Follow = follow;
}

void CameraHandler::SetAllVCamLookAt(eng::GameObject* follow) {
    for (auto& v : vCamList) SetVCamLookAt(v.Get(), follow);
}

void CameraHandler::SetVCamLookAt(eng::VirtualCamera* vCam, eng::GameObject* follow) {
    if (!vCam || !follow) return;
    vCam->LookAt = follow;
}

void CameraHandler::SetAllCameraDistance(float targetDistance, float zoomTime) {
    for (auto& v : vCamList) SetCameraDistance(v.Get(), targetDistance, zoomTime);
}

namespace {
// Every lens and framing tween of a virtual camera hangs on its object, replacing the one before:
// a tween of `component`'s value from `from` to `to`, written by `write` on every update.
template <class C, class Write>
void TweenCamera(eng::VirtualCamera* vCam, C* component, float from, float to, float seconds, eng::Ease ease,
                 Write write) {
    auto& tweens = eng::Engine::Current().tweens();
    eng::GameObject* obj = vCam->gameObject();
    // The slot is shared by different properties: a zoom started while the field of view is still
    // moving leaves that field of view where it had got to.
    tweens.Cancel(obj);
    // The tween can outlast the component, so the callback keeps a handle and looks it up on each
    // update.
    eng::Handle<C> h = component;
    tweens
        .Value(obj, from, to, seconds,
               [h, write](float v) {
                   if (C* c = h.Get()) write(*c, v);
               })
        .SetEase(ease);
}
}  // namespace

void CameraHandler::SetCameraDistance(eng::VirtualCamera* vCam, float targetDistance, float zoomTime) {
    eng::CameraFraming* framing = vCam ? vCam->Framing() : nullptr;
    if (!framing) return;
    // Starting from the present distance lets a new zoom take over from an interrupted one without
    // a jump.
    TweenCamera(vCam, framing, framing->cameraDistance, targetDistance, zoomTime, eng::Ease::Linear,
                [](eng::CameraFraming& f, float d) { f.cameraDistance = d; });
}

void CameraHandler::SetVCameraFieldOfView(eng::VirtualCamera* vCam, float fieldOfView, float zoomTime) {
    if (!vCam) return;
    TweenCamera(vCam, vCam, vCam->fieldOfView, fieldOfView, zoomTime, eng::Ease::InOutSine,
                [](eng::VirtualCamera& c, float v) { c.fieldOfView = v; });
}

void CameraHandler::SetVCameraDamping(eng::VirtualCamera* vCam, float damping, float zoomTime) {
    eng::CameraFraming* framing = vCam ? vCam->Framing() : nullptr;
    if (!framing) return;
    TweenCamera(vCam, framing, framing->xDamping, damping, zoomTime, eng::Ease::InOutSine,
                [](eng::CameraFraming& f, float v) { f.xDamping = f.yDamping = f.zDamping = v; });
}

namespace {
// Seen through a lens of vertical field of view `fov` degrees: the scale from view space to
// viewport fractions across (x) and up (y), per unit of depth.
eng::Vec2 LensScale(float fov) {
    const float f = 1.0f / std::tan(fov * 0.5f * 3.14159265f / 180);
    const float aspect = eng::Canvas::kReferenceResolution.x / eng::Canvas::kReferenceResolution.y;
    return {0.5f * f / aspect, 0.5f * f};
}

// The box's corners in the view space of a camera at `eye` turned by `turn` (z the depth).
std::vector<eng::Vec3> CornersInView(eng::Vec3 lo, eng::Vec3 hi, eng::Vec3 eye, eng::Quat turn) {
    std::vector<eng::Vec3> out;
    const eng::Quat back = turn.Inverse();
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y})
            for (float z : {lo.z, hi.z}) out.push_back(back.Rotate(eng::Vec3{x, y, z} - eye));
    return out;
}

// Whether every corner, seen through `scale` (LensScale), falls inside the viewport rectangle
// (left, bottom)-(right, top).
bool CornersInArea(const std::vector<eng::Vec3>& corners, eng::Vec2 scale, float left, float bottom,
                   float right, float top) {
    for (const eng::Vec3& v : corners) {
        if (v.z <= 0) return false;
        const float vx = 0.5f + scale.x * v.x / v.z;
        const float vy = 0.5f + scale.y * v.y / v.z;
        if (vx < left || vx > right || vy < bottom || vy > top) return false;
    }
    return true;
}

// Moving the camera across its view by s (its depth unchanged) moves a corner's view point by -s.
// The shifts along one axis that keep every corner's viewport fraction in [lo, hi] are an
// interval [from, to]; `coord` picks the axis. Returns false when it is empty (from > to) or a
// corner is behind the camera.
bool ShiftInterval(const std::vector<eng::Vec3>& corners, float eng::Vec3::*coord, float scale, float lo,
                   float hi, float& from, float& to) {
    from = -1e30f;
    to = 1e30f;
    if (corners.empty() || std::any_of(corners.begin(), corners.end(), [](eng::Vec3 v) { return v.z <= 0; }))
        return from = to = 0, false;
    for (const eng::Vec3& v : corners) {
        // lo <= 0.5 + scale (c - s) / z <= hi
        from = std::max(from, v.*coord - v.z * (hi - 0.5f) / scale);
        to = std::min(to, v.*coord - v.z * (lo - 0.5f) / scale);
    }
    return from <= to;
}
}  // namespace

namespace {
// The play camera of a rig, with a follow target; null when there is none.
const eng::VirtualCamera* PlayCamera(const std::vector<eng::Handle<eng::VirtualCamera>>& list) {
    const eng::VirtualCamera* play = list.empty() ? nullptr : list.front().Get();
    return play && play->Follow.Get() ? play : nullptr;
}
}  // namespace

float CameraHandler::BoardAreaBottomNow() const {
    // The bottom bar rises by what the screen's bottom edge hides; the board stays above it.
    const float hidden = eng::Engine::Current().canvasScaler().SafeCanvasRect().y;
    return BoardAreaBottom + hidden / eng::Canvas::kReferenceResolution.y;
}

bool CameraHandler::BoardFitsAimed(eng::Vec3 boxMin, eng::Vec3 boxMax, float distance,
                                   eng::Vec3 aimOffset) const {
    const eng::VirtualCamera* play = PlayCamera(vCamList);
    if (!play) return false;
    const eng::Quat turn = play->gameObject()->rotation();
    const eng::Vec3 eye = play->Follow.Get()->position() + aimOffset - turn.Rotate({0, 0, 1}) * distance;
    return CornersInArea(CornersInView(boxMin, boxMax, eye, turn), LensScale(play->fieldOfView),
                         BoardAreaSide, BoardAreaBottomNow(), 1 - BoardAreaSide, BoardAreaTop);
}

namespace {
// The aim offset, across the view, that puts the box in the middle of the area's room at
// `distance`, and whether the box fits there at all.
bool CentredAim(const eng::VirtualCamera& play, eng::Vec3 boxMin, eng::Vec3 boxMax, float distance,
                float left, float bottom, float right, float top, eng::Vec3& offset) {
    const eng::Quat turn = play.gameObject()->rotation();
    const eng::Vec3 eye = play.Follow.Get()->position() - turn.Rotate({0, 0, 1}) * distance;
    const std::vector<eng::Vec3> corners = CornersInView(boxMin, boxMax, eye, turn);
    const eng::Vec2 scale = LensScale(play.fieldOfView);
    float x0, x1, y0, y1;
    const bool across = ShiftInterval(corners, &eng::Vec3::x, scale.x, left, right, x0, x1);
    const bool up = ShiftInterval(corners, &eng::Vec3::y, scale.y, bottom, top, y0, y1);
    // Between the bounds even when they cross: then the box overhangs both sides alike.
    offset = turn.Rotate(eng::Vec3{(x0 + x1) / 2, (y0 + y1) / 2, 0});
    return across && up;
}
}  // namespace

bool CameraHandler::BoardFits(eng::Vec3 boxMin, eng::Vec3 boxMax, float distance) const {
    const eng::VirtualCamera* play = PlayCamera(vCamList);
    eng::Vec3 offset;
    return play && CentredAim(*play, boxMin, boxMax, distance, BoardAreaSide, BoardAreaBottomNow(),
                              1 - BoardAreaSide, BoardAreaTop, offset);
}

CameraHandler::BoardFraming CameraHandler::FrameBoard(eng::Vec3 boxMin, eng::Vec3 boxMax,
                                                      float farthest) const {
    const eng::VirtualCamera* play = PlayCamera(vCamList);
    if (!play) return {farthest, {}};
    auto aim = [&](float d, eng::Vec3& offset) {
        return CentredAim(*play, boxMin, boxMax, d, BoardAreaSide, BoardAreaBottomNow(), 1 - BoardAreaSide,
                          BoardAreaTop, offset);
    };
    eng::Vec3 offset;
    // Nearer shows the box larger, so the distances that fit it are all those past one point. A
    // box too large for the area from `farthest` is seen from farther, as far as it needs: a board
    // cut off is worse than a small one. Past 16 times as far, as centred as it goes.
    float far = farthest;
    while (!aim(far, offset))
        if ((far *= 2) > 16 * farthest) return {far / 2, offset};
    // Halve the interval between one that fits and one that does not down to a hundredth.
    float near = 1;
    while (far - near > 0.01f) {
        const float mid = (near + far) / 2;
        (aim(mid, offset) ? far : near) = mid;
    }
    aim(far, offset);
    return {far, offset};
}

void CameraHandler::ApplyBoardFraming(const BoardFraming& framing, float zoomTime) {
    SetAllCameraDistance(framing.distance, zoomTime);
    if (eng::VirtualCamera* play = vCamList.empty() ? nullptr : vCamList.front().Get())
        if (eng::CameraFraming* f = play->Framing()) f->trackedObjectOffset = framing.aimOffset;
}

void CameraHandler::OnEndGame(eng::GameObject*) {
    // If EndCameraFollow is empty, the null check in SetVCamFollow leaves the cameras on their
    // current targets.
    SetAllVCamFollow(EndCameraFollow.Get());
}

void CameraHandler::OnResetGame(eng::GameObject*) {
    SetCameraGroupIndex(StartCameraIndex);
    if (auto* blur = MainCameraBlur.Get()) blur->SetEnabled(false);
    if (auto* adjust = cameraColorAdjustEffect.Get()) adjust->SetEnabled(false);
}
