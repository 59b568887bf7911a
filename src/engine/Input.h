#pragma once
// Pointer input. Backends (and the headless runner) queue events; the frame dispatches them at
// its start: UI buttons first, then the play surface.

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"

namespace eng {

class Input {
  public:
    enum class Kind { Down, Move, Up, Cancel, ButtonByName };
    struct Event {
        Kind kind;
        Vec2 screen;
        std::string name;
    };

    void QueuePointerDown(Vec2 screen) { queue_.push_back({Kind::Down, screen, {}}); }
    void QueuePointerMove(Vec2 screen) { queue_.push_back({Kind::Move, screen, {}}); }
    void QueuePointerUp(Vec2 screen) { queue_.push_back({Kind::Up, screen, {}}); }
    // The press ends without acting, as the system does when it takes a touch away: the pointer
    // leaves at `screen` and the play surface is released there, but nothing is clicked.
    void QueuePointerCancel(Vec2 screen) { queue_.push_back({Kind::Cancel, screen, {}}); }
    // Presses the active button whose scene object has this name, as a tap on it would.
    void QueueButtonPress(std::string objectName) {
        queue_.push_back({Kind::ButtonByName, {}, std::move(objectName)});
    }

    // State as of this frame's input pass.
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    bool pointerDownThisFrame() const { return downThisFrame_; }
    bool pointerUpThisFrame() const { return upThisFrame_; }
    // The farthest the pointer has been from where it was pressed, in canvas points, since that
    // press: every move counts, however many come between two frames.
    float pointerTravel() const { return travel_; }

    // Dispatches the queued events. Names of buttons that could not be found are returned.
    std::vector<std::string> Process(Scene& scene, const CanvasScaler& scaler);

    // The topmost active button under a canvas point, if any (none when an image that blocks the
    // pointer is drawn over it).
    static Button* ButtonAt(Scene& scene, Vec2 canvasPoint);
    // The topmost button or pointer-blocking image under a canvas point, if any.
    static Component* PointerTargetAt(Scene& scene, Vec2 canvasPoint);
    static Button* FindButton(Scene& scene, const std::string& objectName);

  private:
    void NoteTravel(const CanvasScaler& scaler);

    std::vector<Event> queue_, processing_;
    Vec2 pointer_{};
    Vec2 downAt_{};  // canvas point of the last press
    float travel_ = 0;
    bool held_ = false, downThisFrame_ = false, upThisFrame_ = false;
    Handle<Button> pressedButton_;
    bool pressOnSurface_ = false;
};

}  // namespace eng
