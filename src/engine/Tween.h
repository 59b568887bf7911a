#pragma once
// The tweening library: delayed calls, value tweens and transform tweens with eases.
//
// Tweens live in one pool sized up front (10,000 by the game), so a frame advances them without
// allocating. A tween may be attached to a scene object; it then ends silently (no completion)
// once that object is destroyed, and Cancel(object) drops every tween attached to it without
// running completions. A hidden (inactive) target does not end its tweens: they run on and
// complete, so a completion that cleans up (destroying a flying gem, clearing a flag) always runs,
// even when the screen holding the target was switched off meanwhile. Without an ease a tween is
// linear.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

enum class Ease { Linear, InSine, OutSine, InOutSine, InCubic, OutCubic, InOutCubic, OutBack, OutElastic };

// The eased fraction for t in 0..1 (back and elastic overshoot on the way).
float EaseValue(Ease ease, float t);

class Tweens;

// A reference to one tween, for chaining set-up calls. It reads as dead once the tween has ended
// (completed, cancelled or dropped with its target); calls on a dead reference do nothing, even
// when the pool has since reused the tween's slot.
class TweenRef {
  public:
    TweenRef() = default;
    TweenRef& SetEase(Ease ease);
    // Counted from the tween's creation; ignored once the tween has started.
    TweenRef& SetDelay(float seconds);
    // On a delayed call this replaces the call itself: it is the delayed call's completion.
    TweenRef& SetOnComplete(std::function<void()> fn);
    TweenRef& SetIgnoreTimeScale(bool ignore = true);
    bool IsAlive() const;
    void Cancel();  // without running the completion
    uint32_t Id() const { return id_; }

  private:
    friend class Tweens;
    TweenRef(Tweens* owner, uint32_t index, uint32_t id) : owner_(owner), index_(index), id_(id) {}
    Tweens* owner_ = nullptr;
    uint32_t index_ = 0;
    uint32_t id_ = 0;
};

class Tweens {
  public:
    explicit Tweens(size_t capacity = 10000);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Makes room for `capacity` simultaneous tweens. Running tweens are kept.
    void Init(size_t capacity);
    size_t Capacity() const;
    size_t ActiveCount() const;

    // Delayed calls. Without a target they run whatever happens to scene objects.
    TweenRef DelayedCall(float seconds, std::function<void()> fn);
    TweenRef DelayedCall(GameObject* target, float seconds, std::function<void()> fn);

    // Value tweens: the update callback gets the eased value every frame, the last one exactly `to`.
    TweenRef Value(GameObject* target, float from, float to, float seconds,
                   std::function<void(float)> onUpdate);
    TweenRef Value(GameObject* target, Vec3 from, Vec3 to, float seconds, std::function<void(Vec3)> onUpdate);
    TweenRef Value(GameObject* target, Rgba from, Rgba to, float seconds, std::function<void(Rgba)> onUpdate);

    // Transform tweens, from the target's current value when the tween starts (after its delay).
    TweenRef Move(GameObject* target, Vec3 to, float seconds);  // world position
    TweenRef MoveLocal(GameObject* target, Vec3 to, float seconds);
    TweenRef MoveLocalX(GameObject* target, float x, float seconds);
    TweenRef MoveLocalY(GameObject* target, float y, float seconds);
    TweenRef Scale(GameObject* target, Vec3 to, float seconds);  // local scale
    // Rotations tween each Euler angle from its current value the short way round to the target.
    TweenRef Rotate(GameObject* target, Vec3 eulerTo, float seconds);       // world, degrees
    TweenRef RotateLocal(GameObject* target, Vec3 eulerTo, float seconds);  // local, degrees

    // Drops every tween attached to `target`, without completions.
    void Cancel(GameObject* target);
    // Drops every tween, attached or not, without completions (a reset, or a benchmark's pool).
    void CancelAll();
    bool IsTweening(const GameObject* target) const;

    // Advances every tween by one frame. Tweens created while this runs start next frame.
    void Advance(float deltaTime, float unscaledDeltaTime);

  private:
    friend class TweenRef;
    struct Impl;
    TweenRef Ref(uint32_t slot);  // the reference to a just-created tween, or a dead one
    Impl* impl_;
};

}  // namespace eng
