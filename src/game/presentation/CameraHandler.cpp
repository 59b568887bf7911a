#include "presentation/CameraHandler.h"

#include <cmath>

#include "platform/CameraRig.h"
#include "platform/Engine.h"
#include "platform/Tween.h"
#include "shell/EventHandler.h"

void CameraHandler::Init() {
    eng::Scene& scene = eng::Engine::Current().scene();
    vCamGroupAnimator = nullptr;
    if (eng::GameObject* groupObj = scene.Find(kCameraGroupObjectName))
        vCamGroupAnimator = groupObj->GetComponent<eng::Animator>();

    if (eng::Camera* main = eng::FindMainCamera(scene)) {
        cameraColorAdjustEffect = main->GetComponent<eng::ColorAdjustEffect>();
        MainCameraBlur = main->GetComponent<eng::BlurEffect>();
    }
    if (eng::Canvas* canvas = UICanvas.Get()) canvas->worldCamera = UICamera;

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
    tweens.Cancel(obj);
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
// Whether every corner of the box, seen from `eye` turned by `turn` through a lens of vertical
// field of view `fov` degrees, falls inside the viewport rectangle (left, bottom)-(right, top).
bool BoxInView(eng::Vec3 lo, eng::Vec3 hi, eng::Vec3 eye, eng::Quat turn, float fov, float left, float bottom,
               float right, float top) {
    const float f = 1.0f / std::tan(fov * 0.5f * 3.14159265f / 180);
    const float aspect = eng::Canvas::kReferenceResolution.x / eng::Canvas::kReferenceResolution.y;
    const eng::Quat back = turn.Inverse();
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y})
            for (float z : {lo.z, hi.z}) {
                const eng::Vec3 v = back.Rotate(eng::Vec3{x, y, z} - eye);
                if (v.z <= 0) return false;
                const float vx = 0.5f + 0.5f * f / aspect * v.x / v.z;
                const float vy = 0.5f + 0.5f * f * v.y / v.z;
                if (vx < left || vx > right || vy < bottom || vy > top) return false;
            }
    return true;
}
}  // namespace

bool CameraHandler::BoardFits(eng::Vec3 boxMin, eng::Vec3 boxMax, float distance) const {
    const eng::VirtualCamera* play = vCamList.empty() ? nullptr : vCamList.front().Get();
    const eng::GameObject* follow = play ? play->Follow.Get() : nullptr;
    if (!play || !follow) return false;
    const eng::Quat turn = play->gameObject()->rotation();
    const eng::Vec3 eye = follow->position() - turn.Rotate({0, 0, 1}) * distance;
    // The bottom bar rises by what the screen's bottom edge hides; the board stays above it.
    const float hidden = eng::Engine::Current().canvasScaler().SafeCanvasRect().y;
    const float bottom = BoardAreaBottom + hidden / eng::Canvas::kReferenceResolution.y;
    return BoxInView(boxMin, boxMax, eye, turn, play->fieldOfView, BoardAreaSide, bottom, 1 - BoardAreaSide,
                     BoardAreaTop);
}

float CameraHandler::BoardFramingDistance(eng::Vec3 boxMin, eng::Vec3 boxMax, float farthest) const {
    auto fits = [&](float d) { return BoardFits(boxMin, boxMax, d); };
    // Nearer shows the box larger, so the distances that fit it are all those past one point:
    // halve the interval between one that fits and one that does not down to a hundredth.
    if (!fits(farthest)) return farthest;
    float near = 1, far = farthest;
    while (far - near > 0.01f) {
        const float mid = (near + far) / 2;
        (fits(mid) ? far : near) = mid;
    }
    return far;
}

void CameraHandler::OnEndGame(eng::GameObject*) {
    SetAllVCamFollow(EndCameraFollow.Get());
}

void CameraHandler::OnResetGame(eng::GameObject*) {
    SetCameraGroupIndex(StartCameraIndex);
    if (auto* blur = MainCameraBlur.Get()) blur->SetEnabled(false);
    if (auto* adjust = cameraColorAdjustEffect.Get()) adjust->SetEnabled(false);
}
