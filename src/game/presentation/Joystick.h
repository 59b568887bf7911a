#pragma once
// A floating on-screen stick. Where the finger goes down the pad appears; moving the finger moves
// the knob and gives a direction in −1..1 on two axes, and the pad follows a finger dragged past
// its rim. Outside test mode the pictures are switched off: the stick works unseen.
//
// Everything is measured in canvas points (the reference canvas the pad is drawn on), read from
// the screen through the current canvas scaler every frame, so a resized window changes nothing.

#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

// Listeners of the stick's two values.
struct MyIntEvent {
    std::vector<std::function<void(float, float)>> listeners;
    void AddListener(std::function<void(float, float)> fn) { listeners.push_back(std::move(fn)); }
    void Invoke(float x, float y) const {
        for (const auto& fn : listeners) fn(x, y);
    }
};

class Joystick : public BaseGameScript {
    ENGINE_COMPONENT(Joystick)
  public:
    static constexpr float kDeadZone = 0.05f;

    eng::Handle<eng::GameObject> joystickPanel;  // the pad
    eng::Handle<eng::GameObject> joystickPoint;  // the knob
    eng::Handle<eng::RectTransform> joystickPanelRect, joystickPointRect;
    float panelRange = 300;         // pad radius, canvas points
    float panelSensitivity = 0.5f;  // how far the pad catches up with a finger past the rim, per frame
    float stopValueDecreaseTime = 0;
    MyIntEvent OnValueChange;
    float valueX = 0, valueY = 0;
    eng::Vec2 panelPosition{}, lastPanelPosition{};
    float PanelMoveValueX = 0;
    eng::Vec2 PanelSwipeDelta{};
    float startMousePositionX = 0, startMousePositionY = 0;  // the pad's centre, canvas points
    float referenceResolutionY = eng::Canvas::kReferenceResolution.y;

    static Joystick* instance();

    Joystick() { WantCallbacks(eng::kCallbackStart); }
    // The one stick is the latest created.
    void Awake() override;
    // Finds the pictures' rectangles and, outside test mode, switches the pictures off.
    void Start() override;
    void StartJoyStick();
    void StopJoyStick();
    // Whether the pad's picture is drawn now.
    bool IsPadShown() const;
    bool IsRunning() const { return IsRoutineRunning("Stick"); }

    // The pointer in canvas points.
    static eng::Vec2 PointerOnCanvas();
    // One frame of the stick with the pointer at `p` (canvas points).
    void StickStep(eng::Vec2 p);
    void FirstStep(eng::Vec2 p);
    // One frame of the fall-back after release.
    void FallBackStep(float dt, float startX, float startY);

    void RemapReferences(const eng::CloneMap& map) override;

  private:
    void SetPictures(bool shown);
    void PlaceAt(eng::RectTransform* rect, eng::Vec2 canvasPoint);
    eng::Vec2 PadWorld() const;
    bool pictures_ = true;  // pictures are switched on (test mode)
};
