#pragma once
// Routines: C++20 coroutines run by the engine on a component, started and stopped by name.
//
//   eng::Routine Blink(MyComponent* self) {
//       co_await eng::WaitForSeconds(0.5f);
//       co_await eng::NextFrame();
//       co_await eng::EndOfFrame();
//       co_await eng::WaitUntil([self] { return self->ready; });
//       co_await Other(self);            // runs another routine to its end
//   }
//   routines.Start(this, "Blink", Blink(this));
//
// A routine ends silently when its component is destroyed or its object deactivated; the
// scheduler checks that before every resume, so a routine body may use its component freely.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Object.h"

namespace eng {

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
};
// Waits until a routine started earlier (by its id) has ended.
struct WaitForRoutine {
    uint64_t id;
};

class Routine {
  public:
    enum class WaitKind { None, Seconds, SecondsRealtime, NextFrame, EndOfFrame, Until, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;    // for the timed waits
        uint64_t frame = 0;  // frame the wait was set in (or, for EndOfFrame, the frame it ends)
        std::function<bool()> condition;
        co::coroutine_handle<promise_type> child;  // a nested routine to run first

        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        co::suspend_always await_transform(WaitForSeconds w);
        co::suspend_always await_transform(WaitForSecondsRealtime w);
        co::suspend_always await_transform(NextFrame);
        co::suspend_always await_transform(EndOfFrame);
        co::suspend_always await_transform(WaitUntil w);
        co::suspend_always await_transform(WaitForRoutine w);
        co::suspend_always await_transform(Routine&& nested);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    co::coroutine_handle<promise_type> Release() {
        auto h = h_;
        h_ = {};
        return h;
    }

  private:
    explicit Routine(co::coroutine_handle<promise_type> h) : h_(h) {}
    co::coroutine_handle<promise_type> h_;
};

class Time;

class Routines {
  public:
    explicit Routines(const Time& time);
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Starts the routine on `owner` and runs it up to its first wait. Returns its id (0 when it
    // could not start: no owner, or the owner is inactive).
    uint64_t Start(Component* owner, std::string name, Routine routine);
    // Stops every routine of `owner` with that name. Safe from inside the routine itself.
    void Stop(Component* owner, std::string_view name);
    void StopAll(Component* owner);
    bool IsRunning(uint64_t id) const;
    bool IsRunning(const Component* owner, std::string_view name) const;
    size_t Count() const;

    // Frame phases.
    void ResumeUpdatePhase();
    void ResumeEndOfFramePhase();

    enum class Phase { Other, EndOfFrame };
    Phase phase() const { return phase_; }
    static Routines* Current();

  private:
    struct Entry;
    void Step(Entry& e);
    bool Ready(const Entry& e, bool endOfFramePhase) const;
    void Kill(Entry& e);
    void Compact();
    void ResumePhase(bool endOfFrame);

    const Time& time_;
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    Phase phase_ = Phase::Other;
    int iterating_ = 0;
};

}  // namespace eng
