#pragma once
// A lower layer of the game talks to a component above it through a small interface it owns (a
// view) and never includes that component: the component implements the view, and the caller
// reaches it through the registry's handle, whose type it only declares.

#include "engine/Object.h"

// The component a handle names, seen as `View`; nullptr when it is gone, was never set, or does
// not implement the view.
template <class View, class T>
View* ViewOf(const eng::Handle<T>& handle) {
    if (!handle.IsSet()) return nullptr;
    return dynamic_cast<View*>(eng::detail::ResolveSlot(handle.RawSlot(), handle.RawGeneration()));
}
