/*
 * Swings an object sideways on a fading sine, driven by a tween kept in the caller's reference,
 * and refuses to start while that tween is alive. ShakeAside sets places measured from the
 * starting x, while ShakeAsideOnTop adds only what changed since its last step.
 */
#include "puzzle/ShakeAside.h"

#include <cmath>
#include <memory>

#include "puzzle/PuzzleKit.h"

namespace {
using puzzle::Tweens;
}  // namespace

bool puzzle::ShakeAside(eng::GameObject* obj, eng::TweenRef& running, float distance, float seconds) {
    if (!obj || running.IsAlive()) return false;
    const float home = obj->localPosition().x;
    eng::Handle<eng::GameObject> h = obj;
    running = Tweens().Value(obj, 0.0f, 1.0f, seconds, [h, home, distance](float t) {
        eng::GameObject* o = h.Get();
        if (!o) return;
        // One and a half swings, dying away, and exactly home at the end.
        eng::Vec3 p = o->localPosition();
        // With distance 6, t = 1/6 gives a sine of 1 and a fade of 5/6, so x is home - 5.
        p.x = t >= 1 ? home : home - distance * std::sin(3 * 3.14159265f * t) * (1 - t);
        o->SetLocalPosition(p);
    });
    return true;
}

bool puzzle::ShakeAsideOnTop(eng::GameObject* obj, eng::TweenRef& running, float distance, float seconds) {
    if (!obj || running.IsAlive()) return false;
    eng::Handle<eng::GameObject> h = obj;
    auto applied = std::make_shared<float>(0.0f);
    running = Tweens().Value(obj, 0.0f, 1.0f, seconds, [h, applied, distance](float t) {
        eng::GameObject* o = h.Get();
        if (!o) return;
        const float offset = t >= 1 ? 0 : -distance * std::sin(3 * 3.14159265f * t) * (1 - t);
        eng::Vec3 p = o->localPosition();
        // Offsets of -5 and then -2 move x by -5 and then +3.
        p.x += offset - *applied;
        *applied = offset;
        o->SetLocalPosition(p);
    });
    return true;
}
