/*
 * Keeps each event's handlers in an immutable list that is replaced whole whenever a subscription
 * changes, so a raise can walk its list without a lock while others subscribe. Add and Remove hand
 * Publish a function that builds the new list from the current one; Publish swaps it in and puts
 * the old one on the retired stack. Clear is what frees lists, and a new engine generation
 * triggers it on the next use of the event. The static Do functions raise an event first and then
 * write a trace line to the system-info log.
 */
#include "shell/EventHandler.h"

#include "engine/Engine.h"
#include "shell/Registry.h"

template <class D>
EventHandler::Event<D>::~Event() {
    Clear();
}

// Add, Remove, Raise and Count all call this first, so handlers left from an earlier engine are
// dropped before they can be called or counted. With no current engine the lists stay as they are.
template <class D>
void EventHandler::Event<D>::ResetIfNewEngine() {
    // The lists belong to one run of the program; each engine is one run.
    if (eng::Engine::HasCurrent() && generation_ != eng::Engine::Generation()) {
        generation_ = eng::Engine::Generation();
        Clear();
    }
}

// `change` may run several times, once per lost race, so it must only build a list from its
// argument and have no other effect.
template <class D>
void EventHandler::Event<D>::Publish(const std::function<List(const List&)>& change) {
    static const List empty;
    const List* seen = list_.load(std::memory_order_acquire);
    for (;;) {
        auto next = std::make_unique<const List>(change(seen ? *seen : empty));
        // On failure the exchange loads the current list into `seen`, and the unpublished `next`
        // is freed by its unique_ptr. On success the event owns the list, hence the release.
        if (list_.compare_exchange_weak(seen, next.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
            next.release();
            // The old list cannot be deleted here because a raise may still be walking it. A
            // failed push refreshes node->next with the new top of the stack, so the loop needs no
            // body.
            if (seen) {
                auto* node = new Retired{seen, retired_.load(std::memory_order_relaxed)};
                while (!retired_.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                       std::memory_order_relaxed)) {
                }
            }
            return;
        }
        // Another writer got in first; `seen` now holds its list, build again on top of it.
    }
}

template <class D>
void EventHandler::Event<D>::Add(D handler) {
    ResetIfNewEngine();
    Publish([&](const List& cur) {
        List out = cur;
        bool duplicate = false;
        // Key 0 means no identity, so such handlers are added each time.
        if (handler.key != 0)
            for (auto& d : cur)
                if (d.key == handler.key) duplicate = true;
        if (!duplicate) out.push_back(handler);
        return out;
    });
}

// Drops every handler with this key, so key 0 removes all the handlers that were added without
// one.
template <class D>
void EventHandler::Event<D>::Remove(uint64_t key) {
    ResetIfNewEngine();
    Publish([&](const List& cur) {
        List out;
        for (auto& d : cur)
            if (d.key != key) out.push_back(d);
        return out;
    });
}

template <class D>
void EventHandler::Event<D>::Raise(eng::GameObject* sender) const {
    const_cast<Event*>(this)->ResetIfNewEngine();
    // The list read here stays valid for the whole walk even if a handler subscribes meanwhile.
    const List* list = list_.load(std::memory_order_acquire);
    if (!list) return;
    // A handler removed during this walk is still called in it, and one added during it waits for
    // the next raise.
    for (const D& d : *list)
        if (d.fn) d.fn(sender);
}

template <class D>
size_t EventHandler::Event<D>::Count() const {
    const_cast<Event*>(this)->ResetIfNewEngine();
    const List* list = list_.load(std::memory_order_acquire);
    return list ? list->size() : 0;
}

// Deletes the live list and the retired ones at once, so no raise may be walking any of them.
template <class D>
void EventHandler::Event<D>::Clear() {
    delete list_.exchange(nullptr);
    Retired* node = retired_.exchange(nullptr);
    while (node) {
        Retired* next = node->next;
        delete node->list;
        delete node;
        node = next;
    }
}

// The member bodies are visible only in this source file, so a further delegate type needs its own
// instantiation here to link.
template class EventHandler::Event<EventHandler::GameDelegate>;
template class EventHandler::Event<EventHandler::InputDelegate>;

EventHandler::Event<EventHandler::GameDelegate> EventHandler::GameReadyEvent;
EventHandler::Event<EventHandler::GameDelegate> EventHandler::GameStartEvent;
EventHandler::Event<EventHandler::GameDelegate> EventHandler::GameEndEvent;
EventHandler::Event<EventHandler::GameDelegate> EventHandler::GameResetEvent;
EventHandler::Event<EventHandler::InputDelegate> EventHandler::InputEvent;
EventHandler::Event<EventHandler::InputDelegate> EventHandler::InputDownEvent;
EventHandler::Event<EventHandler::InputDelegate> EventHandler::InputUpEvent;

namespace {
void Trace(eng::GameObject* sender, const char* text) {
    Registry::SendSystemInfo((sender ? sender->name() : "") + text);
}
}  // namespace

void EventHandler::DoGameReadyEvent(eng::GameObject* s) {
    GameReadyEvent.Raise(s);
    Trace(s, " ready the game");
}
void EventHandler::DoGameStartEvent(eng::GameObject* s) {
    GameStartEvent.Raise(s);
    Trace(s, " start the game");
}
void EventHandler::DoGameEndEvent(eng::GameObject* s) {
    GameEndEvent.Raise(s);
    Trace(s, " end the game");
}
void EventHandler::DoGameResetEvent(eng::GameObject* s) {
    GameResetEvent.Raise(s);
    Trace(s, " reset the game");
}
void EventHandler::DoInputEvent(eng::GameObject* s) {
    InputEvent.Raise(s);
    Trace(s, " input");
}
void EventHandler::DoInputDownEvent(eng::GameObject* s) {
    InputDownEvent.Raise(s);
    Trace(s, " input down");
}
void EventHandler::DoInputUpEvent(eng::GameObject* s) {
    InputUpEvent.Raise(s);
    Trace(s, " input up");
}

void EventHandler::ClearAll() {
    GameReadyEvent.Clear();
    GameStartEvent.Clear();
    GameEndEvent.Clear();
    GameResetEvent.Clear();
    InputEvent.Clear();
    InputDownEvent.Clear();
    InputUpEvent.Clear();
}
