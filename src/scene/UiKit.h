#pragma once
// Small helpers for authoring the screens in code: rectangles, pictures and labels on the canvas,
// in the canvas's reference space (1125 × 2436, origin at the parent's centre, y up), and the
// colours every screen shares.

#include <string>

#include "engine/Object.h"
#include "engine/Ui.h"

namespace scene::ui {

inline constexpr const char* kBold = "DejaVuSans-Bold";
inline constexpr eng::Rgba kWhite{1, 1, 1, 1};
inline constexpr eng::Rgba kInk{0.13f, 0.14f, 0.20f, 1};

// A rectangle of `size` at `pos` in its parent.
inline eng::GameObject* Node(eng::Scene& s, eng::GameObject* parent, const std::string& name, eng::Vec2 size,
                             eng::Vec3 pos) {
    eng::GameObject* o = s.CreateObject(name, parent);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition3D(pos);
    return o;
}

// A rectangle that fills its parent.
inline eng::GameObject* Layer(eng::Scene& s, eng::GameObject* parent, const std::string& name) {
    eng::GameObject* o = s.CreateObject(name, parent);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    return o;
}

// A picture that lets presses through to whatever lies under it.
inline eng::Image* Picture(eng::Scene& s, eng::GameObject* parent, const std::string& name, eng::Vec2 size,
                           eng::Vec3 pos, eng::Rgba color, const std::string& sprite = "") {
    auto* img = Node(s, parent, name, size, pos)->AddComponent<eng::Image>();
    img->color = color;
    img->sprite = sprite;
    img->raycastTarget = false;
    return img;
}

// A centred label, bold unless asked otherwise.
inline eng::Text* Label(eng::Scene& s, eng::GameObject* parent, const std::string& name, eng::Vec2 size,
                        eng::Vec3 pos, const std::string& text, int fontSize, eng::Rgba color,
                        bool bold = true) {
    auto* t = Node(s, parent, name, size, pos)->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = eng::TextAnchor::MiddleCenter;
    if (bold) t->font = kBold;
    return t;
}

}  // namespace scene::ui
