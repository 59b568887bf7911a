/*
 * Turns a held pointer into a direction on two axes, with a pad that trails the finger.
 * StartJoyStick launches a routine that centres the pad under the pointer and then calls StickStep
 * once a frame; StopJoyStick ends it and, depending on stopValueDecreaseTime, clears the values,
 * lets a second routine run them down, or leaves them. Both routines write valueX and valueY and
 * report through OnValueChange, so they must not run together.
 */
#include "presentation/Joystick.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "shell/Registry.h"

namespace {
eng::Handle<Joystick> g_instance;
// The engine generation the handle belongs to; instance() compares it first, so a handle kept from
// an earlier engine is not looked up.
uint64_t g_instanceEngine = 0;

eng::Routine StickRoutine(Joystick* self) {
    self->FirstStep(Joystick::PointerOnCanvas());
    for (;;) {
        co_await eng::NextFrame();
        self->StickStep(Joystick::PointerOnCanvas());
    }
}

eng::Routine FallBackRoutine(Joystick* self) {
    // The values at release are kept for the whole fall, which makes the decrease linear instead
    // of slowing as the values shrink.
    const float sx = self->valueX, sy = self->valueY;
    while (self->valueX != 0 || self->valueY != 0) {
        co_await eng::NextFrame();
        self->FallBackStep(static_cast<float>(eng::Engine::Current().time().deltaTime), sx, sy);
    }
}
}  // namespace

Joystick* Joystick::instance() {
    if (g_instanceEngine != eng::Engine::Generation()) return nullptr;
    return g_instance.Get();
}

void Joystick::Awake() {
    g_instance = this;
    g_instanceEngine = eng::Engine::Generation();
}

void Joystick::Start() {
    if (eng::GameObject* pad = joystickPanel.Get())
        joystickPanelRect = pad->GetComponent<eng::RectTransform>();
    if (eng::GameObject* knob = joystickPoint.Get())
        joystickPointRect = knob->GetComponent<eng::RectTransform>();
    // Must be set before SetPictures, which copies it to the images.
    pictures_ = Registry::TestMode();
    SetPictures(false);
}

void Joystick::SetPictures(bool shown) {
    for (const auto& h : {joystickPanel, joystickPoint}) {
        eng::GameObject* o = h.Get();
        if (!o) continue;
        o->SetActive(shown);
        // Outside test mode the pictures stay off; the objects still move, so the stick works.
        for (eng::Image* image : o->GetComponents<eng::Image>()) image->SetEnabled(pictures_);
    }
}

bool Joystick::IsPadShown() const {
    eng::GameObject* pad = joystickPanel.Get();
    eng::Image* image = pad ? pad->GetComponent<eng::Image>() : nullptr;
    return pad && pad->activeInHierarchy() && image && image->enabled();
}

eng::Vec2 Joystick::PointerOnCanvas() {
    eng::Engine& e = eng::Engine::Current();
    return e.canvasScaler().ScreenToCanvas(e.input().pointerPosition());
}

void Joystick::PlaceAt(eng::RectTransform* rect, eng::Vec2 canvasPoint) {
    if (!rect) return;
    // The stick's own rectangle covers the canvas with its pivot at the middle.
    const eng::Vec2 centre = eng::Canvas::kReferenceResolution * 0.5f;
    rect->SetAnchoredPosition(canvasPoint - centre);
}

eng::Vec2 Joystick::PadWorld() const {
    eng::GameObject* pad = joystickPanel.Get();
    if (!pad) return {};
    const eng::Vec3 p = pad->position();
    return {p.x, p.y};
}

void Joystick::StartJoyStick() {
    lastPanelPosition = PadWorld();
    // A fall-back still running from the last release would keep subtracting from the new stick's
    // values.
    StopRoutine("FallBack");
    StopRoutine("Stick");
    SetPictures(true);
    StartRoutine("Stick", StickRoutine(this));
}

void Joystick::StopJoyStick() {
    StopRoutine("Stick");
    SetPictures(false);
    // A negative time matches neither branch, and the last values stay.
    if (stopValueDecreaseTime == 0) {
        valueX = valueY = 0;
    } else if (stopValueDecreaseTime > 0) {
        StopRoutine("FallBack");
        StartRoutine("FallBack", FallBackRoutine(this));
    }
}

void Joystick::FirstStep(eng::Vec2 p) {
    startMousePositionX = p.x;
    startMousePositionY = p.y;
    if (eng::RectTransform* pad = joystickPanelRect.Get()) pad->sizeDelta = {2 * panelRange, 2 * panelRange};
    PlaceAt(joystickPanelRect.Get(), p);
    PlaceAt(joystickPointRect.Get(), p);
    // Taken again after the pad has jumped to the finger, so the jump is not reported as a swipe
    // by the first StickStep.
    lastPanelPosition = PadWorld();
}

void Joystick::StickStep(eng::Vec2 p) {
    eng::Vec2 c{startMousePositionX, startMousePositionY};
    const eng::Vec2 d = p - c;
    eng::Vec2 value = d;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > panelRange) {
        value = d * (panelRange / length);
        // The centre moves by a share of the overshoot. With a range of 300, a sensitivity of 0.5
        // and the finger 400 to the right, value is 300, the overshoot 100, and the pad moves 50;
        // valueX is still 1.
        c = c + (p - value - c) * panelSensitivity;
        startMousePositionX = c.x;
        startMousePositionY = c.y;
    }
    PlaceAt(joystickPanelRect.Get(), c);
    PlaceAt(joystickPointRect.Get(), p);
    if (panelRange > 0) {
        valueX = value.x / panelRange;
        valueY = value.y / panelRange;
    } else {
        valueX = valueY = 0;
    }
    // The dead zone is round, not per axis: at a range of 300 it covers the first 15 canvas
    // points.
    if (std::sqrt(valueX * valueX + valueY * valueY) < kDeadZone) valueX = valueY = 0;
    panelPosition = PadWorld();
    // Measured from the pad, not the finger, in world units: while the finger stays inside the rim
    // the pad holds still and this is zero.
    PanelSwipeDelta = panelPosition - lastPanelPosition;
    PanelMoveValueX = std::fabs(PanelSwipeDelta.x);
    lastPanelPosition = panelPosition;
    OnValueChange.Invoke(valueX, valueY);
}

void Joystick::FallBackStep(float dt, float sx, float sy) {
    auto axis = [&](float v, float s) {
        // An axis ends at exactly 0 once it is tiny or its sign differs from the start, which lets
        // FallBackRoutine's loop finish. Starting at 0.8 with a time of 0.5 s, a 0.1 s frame takes
        // off 0.16.
        if (std::fabs(v) < 0.01f || v * s <= 0) return 0.0f;
        return v - s * dt / stopValueDecreaseTime;
    };
    valueX = axis(valueX, sx);
    valueY = axis(valueY, sy);
    OnValueChange.Invoke(valueX, valueY);
}

void Joystick::RemapReferences(const eng::CloneMap& map) {
    // Every object handle the stick holds goes through the map; one added to the class later needs
    // its own line here.
    map.Fix(joystickPanel);
    map.Fix(joystickPoint);
    map.Fix(joystickPanelRect);
    map.Fix(joystickPointRect);
}
