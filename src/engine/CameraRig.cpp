/*
 * Places the real camera in LateUpdate: it picks the live virtual camera, lets the virtual cameras
 * move their own objects, then copies the live one's pose and field of view to the camera, eased
 * while a blend runs. The order matters, since a blend's starting pose is read before the camera
 * is written, and the live pose only after UpdateState. The projections share one scale, taken
 * from the vertical field of view and the canvas proportions, so that one undoes the other. The
 * main camera search is separate from the rig.
 */
#include "engine/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace eng {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Exponential decay, so splitting a step changes nothing. With damping 1, going from 0 to 10, a
// step of 0.5 s keeps about a tenth of the gap and gives 9; a second gives 9.9, the same as one
// step of 1 s.
float Damp(float current, float target, float damping, float dt) {
    // Avoids dividing by zero. No damping means the target at once, even when dt is 0; with
    // damping, a frame without time leaves the value alone.
    if (damping <= 0 || dt <= 0) return dt <= 0 && damping > 0 ? current : target;
    // Closes about 99 % of the gap in `damping` seconds, whatever the frame rate.
    float keep = std::exp(-4.6f * dt / damping);
    return target + (current - target) * keep;
}
}  // namespace

void VirtualCamera::UpdateState(float dt, bool snap) {
    GameObject* self = gameObject();
    GameObject* follow = Follow.Get();
    CameraFraming* framing = Framing();
    if (follow) {
        Vec3 target = follow->position() + (framing ? framing->trackedObjectOffset : Vec3{});
        // The first update snaps as well, because trackedPoint_ starts at the origin and the
        // camera would otherwise glide in from there.
        if (snap || !hasState_) {
            trackedPoint_ = target;
        } else if (framing) {
            trackedPoint_ = {Damp(trackedPoint_.x, target.x, framing->xDamping, dt),
                             Damp(trackedPoint_.y, target.y, framing->yDamping, dt),
                             Damp(trackedPoint_.z, target.z, framing->zDamping, dt)};
        } else {
            trackedPoint_ = target;
        }
        hasState_ = true;
        float distance = framing ? framing->cameraDistance : 0;
        // Read before the look-at turn below, so with a LookAt target the distance is laid along
        // the direction the object had on entry. Unrotated, at distance 15, a point at the origin
        // puts the camera at z = -15.
        Vec3 forward = self->rotation().Rotate({0, 0, 1});
        self->SetPosition(trackedPoint_ - forward * distance);
    }
    bool extended = false;
    Vec3 position = self->position();
    for (const auto& c : self->components())
        if (auto* ext = dynamic_cast<CameraExtension*>(c.get()); ext && ext->enabled()) {
            // Each extension receives the position as the one before it left it.
            ext->PostPositioning(*this, position);
            extended = true;
        }
    if (extended) self->SetPosition(position);
    if (GameObject* look = LookAt.Get()) {
        Vec3 to = look->position() - self->position();
        // Standing on the target gives no direction to face, so the old rotation stays.
        if (Length(to) > 1e-5f) self->SetRotation(Quat::LookRotation(to));
    }
}

VirtualCamera* CameraGroup::LiveCamera() const {
    auto* animator = GetComponent<Animator>();
    // A missing animator reads as 0, just as an unset parameter does.
    int value = animator ? animator->GetInteger(parameterName) : 0;
    for (const auto& s : states)
        if (s.value == value) return s.camera.Get();
    return states.empty() ? nullptr : states.front().camera.Get();
}

VirtualCamera* CameraBrain::ChooseLive() const {
    if (CameraGroup* g = group.Get()) {
        // An active group decides alone: if it yields no camera, priorities are not consulted and
        // LateUpdate leaves the view as it is.
        if (g->IsActiveAndEnabled()) return g->LiveCamera();
    }
    VirtualCamera* best = nullptr;
    // The strict comparison lets the first camera found win a tie in priority.
    for (VirtualCamera* v : gameObject()->scene().FindObjectsOfType<VirtualCamera>())
        if (v->enabled() && (!best || v->priority > best->priority)) best = v;
    return best;
}

void CameraBrain::LateUpdate() {
    auto* camera = GetComponent<Camera>();
    if (!camera) return;
    GameObject* self = gameObject();
    float dt = static_cast<float>(Engine::Current().time().deltaTime);

    VirtualCamera* next = ChooseLive();
    if (!next) return;
    // Also true when the previous live camera no longer exists. The view then cuts to the new one
    // without starting a blend, and the virtual cameras snap instead of damping.
    bool firstFrame = !live_.Get();
    if (next != live_.Get()) {
        if (!firstFrame) {
            CameraGroup* g = group.Get();
            blendSeconds_ = g ? g->blendSeconds : defaultBlendSeconds;
            // A blend time of 0 is a plain cut, which also keeps the division by blendSeconds_
            // below from meeting 0.
            blending_ = blendSeconds_ > 0;
            blendElapsed_ = 0;
            // Taken from the real camera, not the old virtual one, so a change in the middle of a
            // blend goes on from the view then on screen without a jump.
            fromPosition_ = self->position();
            fromRotation_ = self->rotation();
            fromFov_ = camera->fieldOfView;
        }
        live_ = next;
    }
    // Every active virtual camera keeps tracking, so one that becomes live is already in place:
    // the group's cameras, or without a group every one in the scene.
    if (CameraGroup* g = group.Get()) {
        for (auto& st : g->states)
            if (VirtualCamera* v = st.camera.Get(); v && v->IsActiveAndEnabled())
                v->UpdateState(dt, firstFrame);
    } else {
        for (VirtualCamera* v : self->scene().FindObjectsOfType<VirtualCamera>())
            if (v->enabled()) v->UpdateState(dt, firstFrame);
    }

    GameObject* vcamObj = next->gameObject();
    Vec3 position = vcamObj->position();
    Quat rotation = vcamObj->rotation();
    float fov = next->fieldOfView;
    // The start is fixed but the end is the live camera's current pose, so the blend follows a
    // moving camera. Halfway through a 1 s blend t and e are both 0.5; at t = 1 the view is
    // exactly the live pose.
    if (blending_) {
        blendElapsed_ += dt;
        float t = std::clamp(blendElapsed_ / blendSeconds_, 0.0f, 1.0f);
        float e = EaseValue(Ease::InOutSine, t);
        position = Lerp(fromPosition_, position, e);
        rotation = Slerp(fromRotation_, rotation, e);
        fov = Lerp(fromFov_, fov, e);
        if (t >= 1) blending_ = false;
    }
    self->SetPosition(position);
    self->SetRotation(rotation);
    camera->fieldOfView = fov;
}

float ViewAspect() {
    return Canvas::kReferenceResolution.x / Canvas::kReferenceResolution.y;
}

Vec3 WorldToViewportPoint(const Camera& camera, Vec3 world) {
    const GameObject& o = *camera.gameObject();
    Vec3 v = o.rotation().Inverse().Rotate(world - o.position());
    // Scales the edge of the view to 1. At 90 degrees f is 1, so a point 5 up and 10 ahead gives y
    // = 0.5, which is 0.75 in the viewport.
    float f = 1.0f / std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    // A point level with the camera would divide by almost 0, so it is reported at the centre.
    // Points behind come back with negative z and mirrored x and y, so check z first.
    if (std::fabs(v.z) < 1e-6f) return {0.5f, 0.5f, v.z};
    float x = f / ViewAspect() * v.x / v.z;
    float y = f * v.y / v.z;
    return {0.5f + 0.5f * x, 0.5f + 0.5f * y, v.z};
}

// Needs the distance in viewport.z; with 0 there, every point comes out at the camera's own
// position.
Vec3 ViewportToWorldPoint(const Camera& camera, Vec3 viewport) {
    const GameObject& o = *camera.gameObject();
    float f = 1.0f / std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    float z = viewport.z;
    Vec3 v{(viewport.x * 2 - 1) * ViewAspect() / f * z, (viewport.y * 2 - 1) / f * z, z};
    return o.position() + o.rotation().Rotate(v);
}

// The z returned is 0, so set a distance before passing the point to ViewportToWorldPoint.
Vec3 ScreenToViewportPoint(Vec2 screen) {
    Vec2 c = Engine::Current().canvasScaler().ScreenToCanvas(screen);
    return {c.x / Canvas::kReferenceResolution.x, c.y / Canvas::kReferenceResolution.y, 0};
}

Camera* FindMainCamera(const Scene& scene, bool orAnyCamera) {
    Camera* any = nullptr;
    for (Camera* c : scene.FindObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (c->gameObject()->tag() == "MainCamera") return c;
        if (!any) any = c;
    }
    return orAnyCamera ? any : nullptr;
}

Camera* MainCameraLookup::Get(const Scene& scene) {
    if (Camera* kept = camera_.Get();
        kept && kept->IsActiveAndEnabled() && kept->gameObject()->tag() == "MainCamera")
        return kept;
    Camera* found = FindMainCamera(scene, orAnyCamera_);
    camera_ = found && found->gameObject()->tag() == "MainCamera" ? found : nullptr;
    return found;
}

}  // namespace eng
