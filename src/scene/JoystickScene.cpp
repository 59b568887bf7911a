/*
 * Builds two canvas overlays, an on-screen stick and a direction arrow, and hands back the
 * component that drives each. Both builders follow one pattern: a full-canvas root carries the
 * component, and the visible parts are children that start switched off, so nothing shows until
 * something activates them.
 */
#include "scene/JoystickScene.h"

#include "engine/Ui.h"
#include "presentation/Joystick.h"
#include "presentation/UIGuidHandler.h"

namespace scene {
namespace {
eng::RectTransform* Rect(eng::GameObject* o, eng::Vec2 size) {
    auto* r = o->AddComponent<eng::RectTransform>();
    r->sizeDelta = size;
    return r;
}

eng::Image* Picture(eng::GameObject* o, const char* sprite, eng::Rgba colour) {
    auto* image = o->AddComponent<eng::Image>();
    image->sprite = sprite;
    image->color = colour;
    image->raycastTarget = false;  // the stick never takes a press from the play surface
    return image;
}
}  // namespace

Joystick* BuildJoystick(eng::Scene& s, eng::GameObject* canvas) {
    eng::GameObject* root = s.CreateObject("Joystick", canvas);
    // Zero size with anchors at opposite corners makes the root follow the canvas at whatever size
    // it has.
    auto* area = Rect(root, {0, 0});
    area->anchorMin = {0, 0};
    area->anchorMax = {1, 1};
    eng::GameObject* pad = s.CreateObject("Joystick Panel", root);
    // The range is a radius, so the pad is twice as wide: a range of 100 would give a 200 by 200
    // pad.
    Rect(pad, {2 * JoystickLayout::kPanelRange, 2 * JoystickLayout::kPanelRange});
    Picture(pad, "circle", {1, 1, 1, 0.25f});
    eng::GameObject* knob = s.CreateObject("Joystick Point", root);
    Rect(knob, {JoystickLayout::kKnobSize, JoystickLayout::kKnobSize});
    Picture(knob, "circle", {1, 1, 1, 0.6f});
    auto* stick = root->AddComponent<Joystick>();
    stick->joystickPanel = pad;
    stick->joystickPoint = knob;
    stick->panelRange = JoystickLayout::kPanelRange;
    // Only the children are switched off; the root holding the component stays active.
    pad->SetActive(false);
    knob->SetActive(false);
    return stick;
}

UIGuidHandler* BuildGuide(eng::Scene& s, eng::GameObject* canvas) {
    eng::GameObject* root = s.CreateObject("Guide", canvas);
    auto* area = Rect(root, {0, 0});
    area->anchorMin = {0, 0};
    area->anchorMax = {1, 1};
    eng::GameObject* arrow = s.CreateObject("Guide Arrow", root);
    // A bar along its own x: turned by the guide, it points from the centre towards the target.
    auto* rect = Rect(arrow, {JoystickLayout::kArrowSize, JoystickLayout::kArrowSize * 0.4f});
    Picture(arrow, "rect", {1.0f, 0.85f, 0.2f, 1});
    auto* guide = root->AddComponent<UIGuidHandler>();
    // The guide gets the arrow's rectangle, not its object, so the rectangle must exist first.
    guide->arrows = rect;
    arrow->SetActive(false);
    return guide;
}

}  // namespace scene
