#pragma once
// The game's publish/subscribe hub: four phase events (ready, start, end, reset) and three input
// events (tap, press, release). Lists are process-wide and only grow; subscribing is lock-free
// (a new list is published with compare-and-swap). Handlers are bound through handles, so a
// handler whose component is gone is skipped instead of called on a dead object.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shell/BaseGameScript.h"

namespace eng {
class GameObject;
}

class EventHandler : public BaseGameScript {
    ENGINE_COMPONENT(EventHandler)
  public:
    // The two handler types, identical in shape and kept apart.
    struct GameDelegate {
        std::function<void(eng::GameObject*)> fn;
        uint64_t key = 0;  // identifies (object, handler) so a second subscription is not added
    };
    struct InputDelegate {
        std::function<void(eng::GameObject*)> fn;
        uint64_t key = 0;
    };

    template <class D>
    class Event {
      public:
        Event() = default;
        ~Event();
        // Adds the handler unless one with the same non-zero key is already there.
        void Add(D handler);
        void Remove(uint64_t key);
        void Raise(eng::GameObject* sender) const;
        size_t Count() const;
        void Clear();

      private:
        using List = std::vector<D>;
        std::atomic<const List*> list_{nullptr};
        // Replaced lists stay readable while a raise may still walk them; freed at Clear().
        // They are kept on a lock-free stack so publishing never takes a lock.
        struct Retired {
            const List* list;
            Retired* next;
        };
        std::atomic<Retired*> retired_{nullptr};
        uint64_t generation_ = 0;
        void Publish(const std::function<List(const List&)>& change);
        void ResetIfNewEngine();
    };

    static Event<GameDelegate> GameReadyEvent;
    static Event<GameDelegate> GameStartEvent;
    static Event<GameDelegate> GameEndEvent;
    static Event<GameDelegate> GameResetEvent;
    static Event<InputDelegate> InputEvent;
    static Event<InputDelegate> InputDownEvent;
    static Event<InputDelegate> InputUpEvent;

    static void DoGameReadyEvent(eng::GameObject* sender);
    static void DoGameStartEvent(eng::GameObject* sender);
    static void DoGameEndEvent(eng::GameObject* sender);
    static void DoGameResetEvent(eng::GameObject* sender);
    static void DoInputEvent(eng::GameObject* sender);
    static void DoInputDownEvent(eng::GameObject* sender);
    static void DoInputUpEvent(eng::GameObject* sender);

    // A handler that calls `method` on `target` while it lives. `tag` tells apart handlers of
    // one object for the same event (rarely needed).
    template <class D, class T>
    static D Bind(T* target, void (T::*method)(eng::GameObject*), uint32_t tag = 0) {
        eng::Handle<T> h(target);
        uint64_t key = (uint64_t{target->Slot()} << 32 | target->Generation()) ^ (uint64_t{tag} << 20);
        return D{[h, method](eng::GameObject* sender) {
                     if (T* t = h.Get()) (t->*method)(sender);
                 },
                 key};
    }

    // Empties all seven lists (a new run of the game in the same process, as tests do).
    static void ClearAll();
};
