/*
 * Turns the pointer events queued since the last pass into button clicks and play-surface
 * callbacks. Process replays them in arrival order. A press fixes its target at Down, and that
 * choice lasts, across frames if need be, until the matching Up or Cancel ends it. Hit tests keep
 * no cache: they walk the scene's canvases in drawing order and let the last match win, so a press
 * and its release can see different layouts.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// What takes the pointer under one canvas, in drawing order: parents before children, siblings
// in order; on one object its button over its image.
void CollectTargets(GameObject* o, std::vector<Component*>& out) {
    // Stops the whole branch: children of an inactive or destroyed object take no pointer,
    // whatever their own state.
    if (o->IsDestroyed() || !o->activeSelf()) return;
    for (auto* img : o->GetComponents<Image>())
        if (img->enabled() && img->blocksPointer) out.push_back(img);
    // Pushed after the images so that a button beats the image on its own object; the other way
    // round, ButtonAt would find the image and return null.
    for (auto* b : o->GetComponents<Button>())
        if (b->enabled()) out.push_back(b);
    for (auto* c : o->children()) CollectTargets(c, out);
}

std::vector<Canvas*> CanvasesBottomToTop(Scene& scene) {
    std::vector<Canvas*> canvases = scene.FindObjectsOfType<Canvas>();
    // The sort must be stable: canvases with equal sortingOrder keep the order the scene listed
    // them in, and that order decides which one wins a hit.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

PlaySurface* FindSurface(Scene& scene) {
    for (auto* s : scene.FindObjectsOfType<PlaySurface>())
        if (s->IsActiveAndEnabled()) return s;
    return nullptr;
}
}  // namespace

Component* Input::PointerTargetAt(Scene& scene, Vec2 canvasPoint) {
    Component* hit = nullptr;
    for (Canvas* canvas : CanvasesBottomToTop(scene)) {
        if (!canvas->IsActiveAndEnabled()) continue;
        std::vector<Component*> targets;
        CollectTargets(canvas->gameObject(), targets);
        for (Component* t : targets) {
            auto* rt = t->GetComponent<RectTransform>();
            if (rt && rt->CanvasRect().Contains(canvasPoint)) hit = t;  // later draws on top
        }
    }
    return hit;
}

Button* Input::ButtonAt(Scene& scene, Vec2 canvasPoint) {
    return dynamic_cast<Button*>(PointerTargetAt(scene, canvasPoint));
}

Button* Input::FindButton(Scene& scene, const std::string& objectName) {
    for (auto* b : scene.FindObjectsOfType<Button>())
        if (b->IsActiveAndEnabled() && b->gameObject()->name() == objectName) return b;
    return nullptr;
}

// Keeps the maximum, not the current distance: a press at (0,0) dragged to (3,4) and back still
// reports 5.
void Input::NoteTravel(const CanvasScaler& scaler) {
    const Vec2 at = scaler.ScreenToCanvas(pointer_);
    travel_ = std::max(travel_, std::hypot(at.x - downAt_.x, at.y - downAt_.y));
}

std::vector<std::string> Input::Process(Scene& scene, const CanvasScaler& scaler) {
    std::vector<std::string> missing;
    // A Down and an Up handled in one pass leave both flags true and held_ false, so a quick tap
    // shows only in the flags.
    downThisFrame_ = upThisFrame_ = false;
    // Handlers may queue more input (or destroy objects); work on a copy of this frame's events.
    processing_.swap(queue_);
    queue_.clear();
    for (const Event& ev : processing_) {
        switch (ev.kind) {
            case Kind::ButtonByName: {
                // Goes by name alone, so a button covered by an image is still clicked, and a
                // pointer press in progress is left as it was.
                if (Button* b = FindButton(scene, ev.name))
                    b->Click();
                else
                    missing.push_back(ev.name);
                break;
            }
            case Kind::Move:
                pointer_ = ev.screen;
                if (held_) NoteTravel(scaler);
                break;
            case Kind::Down: {
                pointer_ = ev.screen;
                // Only the position is updated; the first press keeps its start point, travel and
                // target.
                if (held_) break;  // a second press without a release
                held_ = true;
                downThisFrame_ = true;
                downAt_ = scaler.ScreenToCanvas(ev.screen);
                travel_ = 0;
                Component* target = PointerTargetAt(scene, scaler.ScreenToCanvas(ev.screen));
                Button* b = dynamic_cast<Button*>(target);
                pressedButton_ = b;
                pressOnSurface_ = false;
                // A blocking image counts as a target, so a press on one reaches neither a button
                // nor the surface.
                if (!target) {
                    if (PlaySurface* s = FindSurface(scene)) {
                        pressOnSurface_ = true;
                        if (s->onDown) s->onDown();
                    }
                }
                break;
            }
            case Kind::Up: {
                pointer_ = ev.screen;
                if (!held_) break;
                // Runs before the callbacks so that they read a travel that includes the release
                // point, even when no Move came before it.
                NoteTravel(scaler);
                held_ = false;
                upThisFrame_ = true;
                if (Button* b = pressedButton_.Get()) {
                    // Clicks only if the pressed button is again the topmost target; sliding off
                    // and back still counts.
                    if (ButtonAt(scene, scaler.ScreenToCanvas(ev.screen)) == b) b->Click();
                } else if (pressOnSurface_) {
                    if (PlaySurface* s = FindSurface(scene)) {
                        if (s->onUp) s->onUp();
                        if (s->onClick) s->onClick();
                    }
                }
                pressedButton_.Reset();
                pressOnSurface_ = false;
                break;
            }
            case Kind::Cancel: {
                pointer_ = ev.screen;
                if (!held_) break;
                held_ = false;
                upThisFrame_ = true;
                if (pressOnSurface_) {
                    if (PlaySurface* s = FindSurface(scene); s && s->onUp) s->onUp();
                }
                pressedButton_.Reset();
                pressOnSurface_ = false;
                break;
            }
        }
    }
    processing_.clear();
    return missing;
}

}  // namespace eng
