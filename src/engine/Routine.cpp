/*
 * Runs suspended coroutines in step with the frame. A co_await only stores a wait in the promise
 * and suspends; Start runs a routine to its first wait, and afterwards ResumePhase asks Ready
 * about the live entries and lets Step resume those whose wait is over. Nested routines sit on a
 * stack in their entry, with only the innermost resumed. Awaits reach the clock and the scheduler
 * through file-wide pointers set by the Routines constructor. Dead entries may stay in the list
 * while iterating_ is above zero; Compact removes them once no pass or first step is under way.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "engine/Time.h"

namespace eng {

namespace {
Routines* g_current = nullptr;
}  // namespace

struct Routines::Entry {
    uint64_t id = 0;
    Handle<Component> owner;
    std::string name;
    // Outermost routine first, the innermost at the back. The entry owns these frames: Kill, Step
    // or the scheduler's destructor must destroy each exactly once.
    std::vector<co::coroutine_handle<Routine::promise_type>> stack;
    bool running = false;
    bool dead = false;
};

// ---------------------------------------------------------------------------------------------
// Awaits. They only record what the routine waits for; the scheduler decides when it resumes.

namespace {
struct Clock {
    double time = 0, unscaled = 0;
    uint64_t frame = 0;
    bool endOfFrame = false;
};
const Time* g_time = nullptr;
Clock Now() {
    Clock c;
    if (g_time) {
        c.time = g_time->time;
        c.unscaled = g_time->unscaledTime;
        c.frame = g_time->frameCount;
    }
    c.endOfFrame = g_current && g_current->phase() == Routines::Phase::EndOfFrame;
    return c;
}
}  // namespace

// Called while the exception is being handled, so the bare throw can fetch it again. The exception
// does not leave resume(): the coroutine goes on to its final suspend and looks finished, so a
// parent awaiting a failed nested routine simply continues.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Exception("Routine failed with an unknown error");
    }
    wait = WaitKind::None;
}

co::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    Clock c = Now();
    wait = WaitKind::Seconds;
    // Set at time 2.0, a wait of 0.5 ends at 2.5. The frame is kept as well, so even a wait of 0
    // lasts until a later frame.
    until = c.time + w.seconds;
    frame = c.frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    Clock c = Now();
    wait = WaitKind::SecondsRealtime;
    until = c.unscaled + w.seconds;
    frame = c.frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::NextFrame;
    frame = Now().frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    Clock c = Now();
    wait = WaitKind::EndOfFrame;
    // Asked during the end-of-frame pass itself: the end of the next frame is meant.
    frame = c.endOfFrame ? c.frame + 1 : c.frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    condition = std::move(w.condition);
    frame = Now().frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(WaitForRoutine w) {
    wait = WaitKind::Until;
    uint64_t id = w.id;
    // Captures the id by value, as w is gone when the condition runs. An id no longer in the list
    // counts as ended, so waiting for a finished routine does not hang.
    condition = [id] { return !g_current || !g_current->IsRunning(id); };
    frame = Now().frame;
    return {};
}

co::suspend_always Routine::promise_type::await_transform(Routine&& nested) {
    wait = WaitKind::Child;
    // Takes the frame out of the Routine passed in, whose destructor would otherwise destroy it;
    // Step then moves it onto the stack.
    child = nested.Release();
    return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// ---------------------------------------------------------------------------------------------
// Scheduler

Routines::Routines(const Time& time) : time_(time) {
    g_current = this;
    g_time = &time_;
    entries_.reserve(64);
}

Routines::~Routines() {
    for (auto& e : entries_)
        for (auto h : e->stack) h.destroy();
    // A scheduler built later has taken over the pointers, and destroying an older one must not
    // clear them.
    if (g_current == this) {
        g_current = nullptr;
        g_time = nullptr;
    }
}

Routines* Routines::Current() {
    return g_current;
}

uint64_t Routines::Start(Component* owner, std::string name, Routine routine) {
    auto h = routine.Release();
    if (!h) return 0;
    if (!owner || !owner->IsActiveAndEnabled()) {
        // Like a disabled behaviour: the routine cannot start; it is dropped unrun.
        h.destroy();
        return 0;
    }
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = owner;
    e->name = std::move(name);
    e->stack.push_back(h);
    Entry& ref = *e;
    entries_.push_back(std::move(e));
    uint64_t id = ref.id;
    ++iterating_;  // keep the entry in place while it runs its first step
    Step(ref);
    --iterating_;
    if (iterating_ == 0) Compact();
    // Nonzero even when the routine already ended in its first step; IsRunning then says false.
    return id;
}

void Routines::Kill(Entry& e) {
    e.dead = true;
    if (e.running) return;  // destroyed once it suspends
    for (auto h : e.stack) h.destroy();
    e.stack.clear();
}

void Routines::Stop(Component* owner, std::string_view name) {
    for (auto& e : entries_)
        if (!e->dead && e->owner.Get() == owner && e->name == name) Kill(*e);
    if (iterating_ == 0) Compact();
}

void Routines::StopAll(Component* owner) {
    for (auto& e : entries_)
        if (!e->dead && e->owner.Get() == owner) Kill(*e);
    if (iterating_ == 0) Compact();
}

bool Routines::IsRunning(uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return !e->dead;
    return false;
}

bool Routines::IsRunning(const Component* owner, std::string_view name) const {
    for (auto& e : entries_)
        if (!e->dead && e->owner.Get() == owner && e->name == name) return true;
    return false;
}

size_t Routines::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->dead) ++n;
    return n;
}

void Routines::Step(Entry& e) {
    for (;;) {
        if (e.dead || e.stack.empty()) return;
        auto top = e.stack.back();
        e.running = true;
        top.resume();
        // Must be cleared before the Kill below, which would otherwise return early and leave the
        // frames undestroyed.
        e.running = false;
        if (e.dead) {  // stopped from inside
            Kill(e);
            return;
        }
        auto& p = top.promise();
        if (top.done()) {
            top.destroy();
            e.stack.pop_back();
            if (e.stack.empty()) {
                e.dead = true;
                return;
            }
            e.stack.back().promise().wait = Routine::WaitKind::None;  // parent goes on at once
            continue;
        }
        // A nested routine starts within this same call, so entering it costs no frame. An empty
        // one is skipped and the parent continues.
        if (p.wait == Routine::WaitKind::Child) {
            auto child = p.child;
            p.child = {};
            if (!child) {
                p.wait = Routine::WaitKind::None;
                continue;
            }
            e.stack.push_back(child);
            continue;
        }
        return;
    }
}

bool Routines::Ready(const Entry& e, bool endOfFramePhase) const {
    const auto& p = e.stack.back().promise();
    uint64_t frame = time_.frameCount;
    using K = Routine::WaitKind;
    switch (p.wait) {
        case K::EndOfFrame:
            // Set during frame 10's update, p.frame is 10 and that frame's end pass resumes it;
            // set in the end pass itself, p.frame is 11.
            return endOfFramePhase && frame >= p.frame;
        case K::None:
            return !endOfFramePhase;
        case K::Child:
            return false;
        default:
            break;
    }
    // The remaining waits need a later frame than the one they were set in: set in frame 10, the
    // earliest resume is in frame 11.
    if (endOfFramePhase || frame <= p.frame) return false;
    switch (p.wait) {
        case K::NextFrame:
            return true;
        // A hair of tolerance so that 0.5 s made of 30 frames of 1/60 s ends on the 30th frame.
        // Waits are given in float seconds (0.1f is a hair above a tenth), so allow what the
        // tweens allow; a wait must not slip a whole frame for its last billionth of a second.
        case K::Seconds:
            return time_.time + 1e-6 >= p.until;
        case K::SecondsRealtime:
            return time_.unscaledTime + 1e-6 >= p.until;
        case K::Until:
            return p.condition && p.condition();
        default:
            return false;
    }
}

void Routines::ResumePhase(bool endOfFrame) {
    phase_ = endOfFrame ? Phase::EndOfFrame : Phase::Other;
    // Holds off Compact, so the indexes below stay valid when a step stops other routines.
    ++iterating_;
    size_t n = entries_.size();  // routines started during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        // Bound to the heap entry, not the vector slot, so it stays valid when a routine started
        // during the step makes the vector grow.
        Entry& e = *entries_[i];
        if (e.dead) continue;
        Component* owner = e.owner.Get();
        // The routine is ended for good, not paused: activating the object again does not bring it
        // back.
        if (!owner || !owner->gameObject() || owner->gameObject()->IsDestroyed() ||
            !owner->gameObject()->activeInHierarchy()) {
            Kill(e);
            continue;
        }
        if (Ready(e, endOfFrame)) Step(e);
    }
    --iterating_;
    phase_ = Phase::Other;
    if (iterating_ == 0) Compact();
}

void Routines::ResumeUpdatePhase() {
    ResumePhase(false);
}
void Routines::ResumeEndOfFramePhase() {
    ResumePhase(true);
}

void Routines::Compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) { return e->dead && !e->running; }),
                   entries_.end());
}

}  // namespace eng
