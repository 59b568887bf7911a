#include "engine/Tween.h"

// Layout. A tween is split in three, because a frame of 10,000 tweens is bound by the memory it
// streams through rather than by arithmetic:
//   - a hot record (timing, values, target, ease; one 64-byte line) in `hot`, a dense array kept
//     in creation order, which Advance walks front to back; ended tweens' records are swept out
//     after the pass once they are a quarter of the array;
//   - its update callback, if it has one, in a slot-indexed array of callbacks alone (float
//     tweens' callbacks in one of their own, the commonest kind);
//   - a cold slot (completion, live id, delay, the record's position in `hot`) that a frame
//     touches only when the tween ends.
// Callbacks and cold slots live in fixed-size chunks that never move, so a callback may run from
// its slot while the pool grows under it. A TweenRef names a slot and an id; a slot's id is
// zeroed when its tween ends and every tween gets a fresh id, so a reference to an ended tween
// never reaches the slot's next occupant.
//
// A tween's target is checked through the handle table alone (its generation and the mark that
// Destroy() leaves there), so a value tween or a delayed call never reads its target object.
//
// Callbacks may create and cancel tweens at any time. Three rules keep that safe:
//   - a completion is moved out of its slot and the tween released before it runs;
//   - a tween cancelled from inside its own update callback keeps its slot (and the callback)
//     until the callback returns;
//   - tweens created while Advance runs are appended behind the records the pass walks.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <variant>

#include "engine/Log.h"

namespace eng {

namespace {

// Frame times arrive as floats, so a run of frames sums to a hair more or less than the nominal
// time (30 frames of 1/60 s make 0.50000003 s). The tolerance lets a 0.5 s tween end on frame 30
// whichever way the rounding went, without ever ending a whole frame early.
constexpr double kTimeTolerance = 1e-6;

// Negative or NaN durations and delays mean "now".
float NonNegative(float seconds) {
    return seconds > 0.0f ? seconds : 0.0f;
}

// sin(u·π/2) for u in 0..1: a degree-9 odd polynomial fitted to it on that range, within 2e-7
// in float arithmetic. The library's sinf is several times slower, and the sine eases would call
// it for every tween every frame. The polynomial is evaluated in pairs (Estrin's scheme) rather
// than nested, so its chain of dependent multiplies is half as long.
inline float QuarterSine(float u) {
    constexpr float c1 = 1.5707963200f, c3 = -0.6459637596f, c5 = 0.0796899183f, c7 = -0.0046741438f,
                    c9 = 0.0001516717f;
    const float w = u * u, w2 = w * w;
    return u * ((c1 + c3 * w) + w2 * ((c5 + c7 * w) + w2 * c9));
}

// The eases without their end clamps, for fractions already known to lie in 0..1.
inline float EaseInside(Ease ease, float t) {
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine: {  // 1 - cos(t·π/2), written without the cancellation near 0
            const float s = QuarterSine(0.5f * t);
            return 2.0f * s * s;
        }
        case Ease::OutSine:
            return QuarterSine(t);
        case Ease::InOutSine: {  // (1 - cos(t·π)) / 2
            const float s = QuarterSine(t);
            return s * s;
        }
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 2.0f - 2.0f * t;
            return 1.0f - 0.5f * u * u * u;
        }
        case Ease::OutBack: {
            constexpr float kOvershoot = 1.70158f;
            float u = t - 1.0f;
            return 1.0f + (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u;
        }
        case Ease::OutElastic: {
            constexpr float kPeriod = 2.0f * kPi / 3.0f;
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kPeriod) + 1.0f;
        }
    }
    return t;  // an out-of-range value cast to Ease
}

inline float EaseAt(Ease ease, float t) {
    // Exact ends for every ease, whatever the rounding of the formulas.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return EaseInside(ease, t);
}

}  // namespace

float EaseValue(Ease ease, float t) {
    return EaseAt(ease, t);
}

struct Tweens::Impl {
    enum class Kind : uint8_t {
        Dead,
        Call,
        Float,
        Vector,
        Color,
        Move,
        MoveLocal,
        MoveLocalX,
        MoveLocalY,
        Scale,
        Rotate,
        RotateLocal,
    };

    using FloatFn = std::function<void(float)>;

    // Everything Advance touches for a tween without an update callback, and for a float tween.
    struct Hot {
        double time;  // seconds since the tween started; negative while its delay runs
        float duration;
        float invDuration;  // 0 for a zero duration, which ends on its first frame anyway
        float from[3];      // x y z / r g b (alpha in the slot) / the single value in [0]
        float to[3];
        // A float tween's callback, in its chunk (chunks never move); null for other kinds.
        FloatFn* floatUpdate;
        // The target's handle, kept as its two halves so an ended record can name a target that
        // is never live (slot 0 at a generation slot 0 never has): the frame's pass then skips
        // dead records on the same test that finds destroyed targets.
        uint32_t targetSlot, targetGen;
        uint32_t slot;
        Kind kind;
        uint8_t ease;
        bool started;
        bool ignoreTimeScale;
    };
    static_assert(sizeof(Hot) == 64, "one cache line a tween");

    // Float tweens' callbacks have an array of their own, reached straight from the record, so
    // the commonest update is one plain std::function call; vector and colour ones share the
    // variant.
    using UpdateFn = std::variant<std::monostate, std::function<void(Vec3)>, std::function<void(Rgba)>>;
    struct Slot {
        std::function<void()> onComplete;
        uint32_t id = 0;      // 0 while the slot is free (or its tween has ended)
        uint32_t dense = 0;   // the live record's index in `hot`
        float delay = 0;      // as last set, so a second SetDelay replaces the first
        float alpha[2] = {};  // a colour tween's alpha, from and to: colour tweens are rare
    };

    static constexpr uint32_t kChunkBits = 10;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Chunk {
        Slot slots[kChunkSize];
        FloatFn floatUpdates[kChunkSize];
        UpdateFn updates[kChunkSize];
    };

    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<uint32_t> freeSlots;
    std::vector<Hot> hot;
    size_t capacity = 0;
    size_t live = 0;
    uint32_t nextId = 1;
    uint32_t runningSlot = kNoSlot;  // whose update callback is running
    bool runningCancelled = false;   // ... and whether it cancelled its own tween
    bool advancing = false;
    bool overflowLogged = false;

    Slot& SlotAt(uint32_t i) { return chunks[i >> kChunkBits]->slots[i & (kChunkSize - 1)]; }
    UpdateFn& UpdateAt(uint32_t i) { return chunks[i >> kChunkBits]->updates[i & (kChunkSize - 1)]; }
    FloatFn& FloatUpdateAt(uint32_t i) { return chunks[i >> kChunkBits]->floatUpdates[i & (kChunkSize - 1)]; }
    size_t SlotCount() const { return chunks.size() * kChunkSize; }

    Slot* LiveSlot(uint32_t index, uint32_t id) {
        if (id == 0 || index >= SlotCount()) return nullptr;
        Slot& s = SlotAt(index);
        return s.id == id ? &s : nullptr;
    }

    // A record is live when its slot still names it; copies left behind by Advance's compaction
    // and records of ended tweens are not.
    bool IsLiveRecord(size_t i) {
        const Hot& h = hot[i];
        if (h.kind == Kind::Dead) return false;
        const Slot& s = SlotAt(h.slot);
        return s.id != 0 && s.dense == i;
    }

    void Reserve(size_t n) {
        while (SlotCount() < n) {
            const auto base = static_cast<uint32_t>(SlotCount());
            chunks.push_back(std::make_unique<Chunk>());
            freeSlots.reserve(SlotCount());
            // Reversed, so slots are handed out in ascending order and a fresh pool walks
            // memory front to back.
            for (uint32_t i = kChunkSize; i-- > 0;) freeSlots.push_back(base + i);
        }
        // Room for a whole pool's worth of tweens created inside one Advance, whose records sit
        // behind the ones being walked until the pass ends.
        if (hot.capacity() < 2 * n) hot.reserve(2 * n);
    }

    void NoteOverflow() {
        if (!overflowLogged) {
            overflowLogged = true;
            Log::Error("Tweens: more than " + std::to_string(capacity) +
                       " tweens at once; the pool grows (raise the capacity given to Init)");
        }
        capacity = std::max<size_t>(capacity * 2, 16);
        Reserve(capacity);
    }

    // Drops ended records outside Advance so the array does not grow on churn.
    void Compact() {
        size_t w = 0;
        for (size_t r = 0; r < hot.size(); ++r) {
            if (hot[r].kind == Kind::Dead) continue;
            if (w != r) MoveRecord(r, w);
            ++w;
        }
        hot.erase(hot.begin() + static_cast<std::ptrdiff_t>(w), hot.end());
    }

    void MoveRecord(size_t from, size_t to) {
        hot[to] = hot[from];
        SlotAt(hot[to].slot).dense = static_cast<uint32_t>(to);
    }

    // Returns the new tween's slot; its id is SlotAt(slot).id.
    uint32_t Create(Kind kind, GameObject* target, float seconds) {
        if (live >= capacity) NoteOverflow();
        // A slot held back for a running callback can leave the free list short of `capacity`.
        if (freeSlots.empty()) Reserve(SlotCount() + 1);
        if (!advancing && hot.size() == hot.capacity()) Compact();

        const uint32_t s = freeSlots.back();
        freeSlots.pop_back();
        const uint32_t id = nextId++;
        if (nextId == 0) nextId = 1;
        Slot& slot = SlotAt(s);
        slot.id = id;
        slot.dense = static_cast<uint32_t>(hot.size());
        slot.delay = 0;

        Hot h{};
        h.duration = NonNegative(seconds);
        h.invDuration = h.duration > 0.0f ? 1.0f / h.duration : 0.0f;
        const Handle<GameObject> handle(target);
        h.targetSlot = handle.RawSlot(), h.targetGen = handle.RawGeneration();
        h.slot = s;
        h.kind = kind;
        h.ease = static_cast<uint8_t>(Ease::Linear);
        hot.push_back(h);
        ++live;
        return s;
    }

    // A transform tween without an object has nothing to move; the caller gets a dead reference.
    uint32_t CreateTransform(Kind kind, GameObject* target, Vec3 to, float seconds, const char* what) {
        if (!target) {
            Log::Error(std::string("Tweens: ") + what + " needs a target object");
            return kNoSlot;
        }
        const uint32_t s = Create(kind, target, seconds);
        Hot& h = hot.back();
        h.to[0] = to.x, h.to[1] = to.y, h.to[2] = to.z;
        return s;
    }

    // Ends a live tween without its completion.
    void Kill(uint32_t s) {
        Slot& slot = SlotAt(s);
        Hot& h = hot[slot.dense];
        h.kind = Kind::Dead;
        h.targetSlot = 0, h.targetGen = kNeverLive;
        slot.id = 0;
        --live;
        if (s == runningSlot)
            runningCancelled = true;  // its update callback is still on the stack
        else
            Release(s);
    }

    void Release(uint32_t s) {
        Slot& slot = SlotAt(s);
        // The callbacks die only after the slot is back in the free list, so a capture whose
        // destructor touches the pool finds it consistent.
        UpdateFn update = std::move(UpdateAt(s));
        FloatFn floatUpdate = std::move(FloatUpdateAt(s));
        std::function<void()> complete = std::move(slot.onComplete);
        UpdateAt(s) = std::monostate{};
        FloatUpdateAt(s) = nullptr;
        slot.onComplete = nullptr;
        freeSlots.push_back(s);
    }

    void Complete(uint32_t s) {
        std::function<void()> fn = std::move(SlotAt(s).onComplete);
        Kill(s);
        if (fn) fn();
    }

    static constexpr uint32_t kNeverLive = 1;  // a generation slot 0 never has
    static GameObject* TargetOf(const Hot& h) {
        return static_cast<GameObject*>(detail::ResolveSlot(h.targetSlot, h.targetGen));
    }
    static bool IsTargetOf(const Hot& h, const Handle<GameObject>& target) {
        return h.targetSlot == target.RawSlot() && h.targetGen == target.RawGeneration();
    }

    static void CaptureStart(Hot& h, GameObject* obj) {
        Vec3 v;
        switch (h.kind) {
            case Kind::Move:
                v = obj->position();
                break;
            case Kind::MoveLocal:
                v = obj->localPosition();
                break;
            case Kind::MoveLocalX:
                v = {obj->localPosition().x, 0, 0};
                break;
            case Kind::MoveLocalY:
                v = {obj->localPosition().y, 0, 0};
                break;
            case Kind::Scale:
                v = obj->localScale();
                break;
            case Kind::Rotate:
            case Kind::RotateLocal: {
                v = h.kind == Kind::Rotate ? obj->eulerAngles() : obj->localEulerAngles();
                // Angles read back lie in 0..360: each starts from the equivalent nearest its
                // target, so a turn from 355 to 5 (or to -5) goes the short way.
                float* comps[3] = {&v.x, &v.y, &v.z};
                for (int k = 0; k < 3; ++k) {
                    float d = std::fmod(*comps[k] - h.to[k], 360.0f);
                    if (d > 180.0f) d -= 360.0f;
                    if (d < -180.0f) d += 360.0f;
                    *comps[k] = h.to[k] + d;
                }
                break;
            }
            default:
                return;  // value tweens start from their given value; calls have none
        }
        h.from[0] = v.x, h.from[1] = v.y, h.from[2] = v.z;
    }

    static float Mix(const Hot& h, int k, float e) { return h.from[k] + (h.to[k] - h.from[k]) * e; }
    static Vec3 Mix3(const Hot& h, float e) { return {Mix(h, 0, e), Mix(h, 1, e), Mix(h, 2, e)}; }

    // Writes the value at eased fraction `e`. False when the tween was cancelled from its own
    // update callback. Kept inline: a call per tween per frame is a measurable share of a frame.
    [[gnu::always_inline]] bool Apply(size_t i, GameObject* obj, float e) {
        const Hot& h = hot[i];
        switch (h.kind) {
            case Kind::Move:
                obj->SetPosition(Mix3(h, e));
                return true;
            case Kind::MoveLocal:
                obj->SetLocalPosition(Mix3(h, e));
                return true;
            case Kind::MoveLocalX: {
                Vec3 p = obj->localPosition();
                p.x = Mix(h, 0, e);
                obj->SetLocalPosition(p);
                return true;
            }
            case Kind::MoveLocalY: {
                Vec3 p = obj->localPosition();
                p.y = Mix(h, 0, e);
                obj->SetLocalPosition(p);
                return true;
            }
            case Kind::Scale:
                obj->SetLocalScale(Mix3(h, e));
                return true;
            case Kind::Rotate:
                obj->SetEulerAngles(Mix3(h, e));
                return true;
            case Kind::RotateLocal:
                obj->SetLocalEulerAngles(Mix3(h, e));
                return true;
            case Kind::Float:
                return CallUpdate(h.slot, *h.floatUpdate, Mix(h, 0, e));
            case Kind::Vector: {
                auto* fn = std::get_if<1>(&UpdateAt(h.slot));
                return !fn || CallUpdate(h.slot, *fn, Mix3(h, e));
            }
            case Kind::Color: {
                auto* fn = std::get_if<2>(&UpdateAt(h.slot));
                const float* alpha = SlotAt(h.slot).alpha;
                const float a = alpha[0] + (alpha[1] - alpha[0]) * e;
                return !fn || CallUpdate(h.slot, *fn, Rgba{Mix(h, 0, e), Mix(h, 1, e), Mix(h, 2, e), a});
            }
            case Kind::Call:
            case Kind::Dead:
                return true;
        }
        return true;
    }

    // `fn` lives in a chunk, and chunks never move: it stays good while the pool grows under it.
    template <class Fn, class Value>
    bool CallUpdate(uint32_t s, Fn& fn, Value value) {
        if (!fn) return true;
        runningSlot = s;
        fn(value);
        runningSlot = kNoSlot;
        if (!runningCancelled) return true;
        runningCancelled = false;
        Release(s);
        return false;
    }

    // One tween's frame. False once the tween has ended. `dts` holds the scaled and unscaled
    // frame times, picked by the tween's ignoreTimeScale flag.
    [[gnu::always_inline]] bool Step(size_t i, const double* dts) {
        Hot& h = hot[i];
        // The handle table says whether the target is gone or marked, without reading the object
        // itself: value tweens and calls never touch their (scattered) targets.
        // A tween without a target passes: the unset handle reads as live.
        if (!detail::IsLiveSlot(h.targetSlot, h.targetGen)) [[unlikely]] {
            if (h.kind != Kind::Dead) Kill(h.slot);
            return false;
        }
        h.time += dts[h.ignoreTimeScale];
        if (!h.started || h.time + kTimeTolerance >= h.duration) [[unlikely]]
            return StepEdge(i, TargetOf(h));
        // Started and not yet at its end, so the fraction is inside 0..1 (or a rounding step past 1,
        // where every ease is continuous).
        const float e = EaseInside(static_cast<Ease>(h.ease), static_cast<float>(h.time) * h.invDuration);
        // Float value tweens are the commonest kind by far: they skip the dispatch on the kind.
        if (h.kind == Kind::Float) [[likely]]
            return CallUpdate(h.slot, *h.floatUpdate, Mix(h, 0, e));
        return Apply(i, TargetOf(h), e);
    }

    // The frames a tween starts or ends on, and the frames it waits.
    [[gnu::noinline]] bool StepEdge(size_t i, GameObject* obj) {
        Hot& h = hot[i];
        if (!h.started) {
            if (h.time + kTimeTolerance < 0.0) return true;
            h.started = true;
            CaptureStart(h, obj);
        }
        if (h.time + kTimeTolerance < h.duration)
            return Apply(i, obj,
                         EaseAt(static_cast<Ease>(h.ease), static_cast<float>(h.time) * h.invDuration));
        // The last frame writes `to` itself: with from = to, the mix at 0 is exact.
        std::copy(std::begin(h.to), std::end(h.to), std::begin(h.from));
        if (h.kind == Kind::Color) {
            float* alpha = SlotAt(h.slot).alpha;
            alpha[0] = alpha[1];
        }
        const uint32_t s = h.slot;
        if (!Apply(i, obj, 0.0f)) return false;
        Complete(s);
        return false;
    }

    // Ended tweens leave their records behind, marked dead, so the frame's pass never moves
    // records about; they are swept out once they make up a quarter of the array, which keeps
    // the sweep's cost per ended tween constant.
    void CompactIfSparse() {
        const size_t dead = hot.size() - live;
        if (dead > 0 && dead * 4 >= hot.size()) Compact();
    }
};

// ---------------------------------------------------------------------------------------------
// TweenRef

TweenRef& TweenRef::SetEase(Ease ease) {
    if (auto* s = owner_ ? owner_->impl_->LiveSlot(index_, id_) : nullptr)
        owner_->impl_->hot[s->dense].ease = static_cast<uint8_t>(ease);
    return *this;
}

TweenRef& TweenRef::SetDelay(float seconds) {
    if (auto* s = owner_ ? owner_->impl_->LiveSlot(index_, id_) : nullptr) {
        auto& h = owner_->impl_->hot[s->dense];
        if (h.started) return *this;
        const float delay = NonNegative(seconds);
        h.time += static_cast<double>(s->delay) - delay;
        s->delay = delay;
    }
    return *this;
}

TweenRef& TweenRef::SetOnComplete(std::function<void()> fn) {
    if (auto* s = owner_ ? owner_->impl_->LiveSlot(index_, id_) : nullptr) s->onComplete = std::move(fn);
    return *this;
}

TweenRef& TweenRef::SetIgnoreTimeScale(bool ignore) {
    if (auto* s = owner_ ? owner_->impl_->LiveSlot(index_, id_) : nullptr)
        owner_->impl_->hot[s->dense].ignoreTimeScale = ignore;
    return *this;
}

bool TweenRef::IsAlive() const {
    return owner_ && owner_->impl_->LiveSlot(index_, id_) != nullptr;
}

void TweenRef::Cancel() {
    if (owner_ && owner_->impl_->LiveSlot(index_, id_)) owner_->impl_->Kill(index_);
}

// ---------------------------------------------------------------------------------------------
// Tweens

Tweens::Tweens(size_t capacity) : impl_(new Impl) {
    Init(capacity);
}

Tweens::~Tweens() {
    delete impl_;
}

void Tweens::Init(size_t capacity) {
    impl_->capacity = std::max(capacity, impl_->live);
    impl_->overflowLogged = false;
    impl_->Reserve(impl_->capacity);
}

size_t Tweens::Capacity() const {
    return impl_->capacity;
}
size_t Tweens::ActiveCount() const {
    return impl_->live;
}

TweenRef Tweens::Ref(uint32_t slot) {
    if (slot == Impl::kNoSlot) return TweenRef();
    return TweenRef(this, slot, impl_->SlotAt(slot).id);
}

TweenRef Tweens::DelayedCall(float seconds, std::function<void()> fn) {
    return DelayedCall(nullptr, seconds, std::move(fn));
}

TweenRef Tweens::DelayedCall(GameObject* target, float seconds, std::function<void()> fn) {
    uint32_t s = impl_->Create(Impl::Kind::Call, target, seconds);
    auto& slot = impl_->SlotAt(s);
    slot.onComplete = std::move(fn);
    return TweenRef(this, s, slot.id);
}

TweenRef Tweens::Value(GameObject* target, float from, float to, float seconds,
                       std::function<void(float)> onUpdate) {
    uint32_t s = impl_->Create(Impl::Kind::Float, target, seconds);
    auto& slot = impl_->SlotAt(s);
    auto& h = impl_->hot.back();
    h.from[0] = from;
    h.to[0] = to;
    impl_->FloatUpdateAt(s) = std::move(onUpdate);
    h.floatUpdate = &impl_->FloatUpdateAt(s);
    return TweenRef(this, s, slot.id);
}

TweenRef Tweens::Value(GameObject* target, Vec3 from, Vec3 to, float seconds,
                       std::function<void(Vec3)> onUpdate) {
    uint32_t s = impl_->Create(Impl::Kind::Vector, target, seconds);
    auto& slot = impl_->SlotAt(s);
    auto& h = impl_->hot.back();
    h.from[0] = from.x, h.from[1] = from.y, h.from[2] = from.z;
    h.to[0] = to.x, h.to[1] = to.y, h.to[2] = to.z;
    impl_->UpdateAt(s).emplace<1>(std::move(onUpdate));
    return TweenRef(this, s, slot.id);
}

TweenRef Tweens::Value(GameObject* target, Rgba from, Rgba to, float seconds,
                       std::function<void(Rgba)> onUpdate) {
    uint32_t s = impl_->Create(Impl::Kind::Color, target, seconds);
    auto& slot = impl_->SlotAt(s);
    auto& h = impl_->hot.back();
    h.from[0] = from.r, h.from[1] = from.g, h.from[2] = from.b;
    h.to[0] = to.r, h.to[1] = to.g, h.to[2] = to.b;
    slot.alpha[0] = from.a, slot.alpha[1] = to.a;
    impl_->UpdateAt(s).emplace<2>(std::move(onUpdate));
    return TweenRef(this, s, slot.id);
}

TweenRef Tweens::Move(GameObject* target, Vec3 to, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::Move, target, to, seconds, "Move"));
}
TweenRef Tweens::MoveLocal(GameObject* target, Vec3 to, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::MoveLocal, target, to, seconds, "MoveLocal"));
}
TweenRef Tweens::MoveLocalX(GameObject* target, float x, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::MoveLocalX, target, {x, 0, 0}, seconds, "MoveLocalX"));
}
TweenRef Tweens::MoveLocalY(GameObject* target, float y, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::MoveLocalY, target, {y, 0, 0}, seconds, "MoveLocalY"));
}
TweenRef Tweens::Scale(GameObject* target, Vec3 to, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::Scale, target, to, seconds, "Scale"));
}
TweenRef Tweens::Rotate(GameObject* target, Vec3 eulerTo, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::Rotate, target, eulerTo, seconds, "Rotate"));
}
TweenRef Tweens::RotateLocal(GameObject* target, Vec3 eulerTo, float seconds) {
    return Ref(impl_->CreateTransform(Impl::Kind::RotateLocal, target, eulerTo, seconds, "RotateLocal"));
}

void Tweens::Cancel(GameObject* target) {
    if (!target) return;
    const Handle<GameObject> handle(target);
    for (size_t i = 0; i < impl_->hot.size(); ++i)
        if (impl_->IsTargetOf(impl_->hot[i], handle) && impl_->IsLiveRecord(i))
            impl_->Kill(impl_->hot[i].slot);
}

void Tweens::CancelAll() {
    for (size_t i = 0; i < impl_->hot.size(); ++i)
        if (impl_->IsLiveRecord(i)) impl_->Kill(impl_->hot[i].slot);
    if (!impl_->advancing) impl_->Compact();
}

bool Tweens::IsTweening(const GameObject* target) const {
    if (!target) return false;
    const Handle<GameObject> handle(target);
    for (size_t i = 0; i < impl_->hot.size(); ++i)
        if (impl_->IsTargetOf(impl_->hot[i], handle) && impl_->IsLiveRecord(i)) return true;
    return false;
}

void Tweens::Advance(float deltaTime, float unscaledDeltaTime) {
    Impl& m = *impl_;
    if (m.advancing) {
        Log::Error("Tweens: Advance called from a tween callback; ignored");
        return;
    }
    // Room behind the records for a whole pool's worth of tweens made by this frame's callbacks
    // (a wave of completions that each start a successor), so the array never grows mid-pass.
    if (m.hot.capacity() - m.hot.size() < m.capacity) m.Compact();
    m.advancing = true;
    // Only the records present now are walked; whatever the callbacks create lands behind them.
    const size_t n = m.hot.size();
    const double dts[2] = {deltaTime, unscaledDeltaTime};
    try {
        for (size_t r = 0; r < n; ++r) m.Step(r, dts);
    } catch (...) {
        // The tween whose callback threw stays as it was; the ones behind it wait for the next
        // frame.
        if (m.runningSlot != Impl::kNoSlot) {
            if (m.runningCancelled) m.Release(m.runningSlot);
            m.runningSlot = Impl::kNoSlot;
            m.runningCancelled = false;
        }
        m.advancing = false;
        m.CompactIfSparse();
        throw;
    }
    m.advancing = false;
    m.CompactIfSparse();
}

}  // namespace eng
