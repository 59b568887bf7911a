#pragma once
// The UI element model: a canvas in a portrait reference space, rectangles anchored in their
// parent, images, text labels, buttons and the touch surface over the play screen.
//
// Canvas space is the reference resolution, origin at the bottom-left, y up. A rectangle's
// position is its object's local position; the anchored position is the same point measured from
// the anchor reference point in the parent rectangle, so the two stay in step.

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vec3 p);
    Vec2 size() const;          // actual size, anchors included
    Rect RectInParent() const;  // in the parent's local rectangle space (origin at its pivot)
    Rect CanvasRect() const;    // in canvas space, scales applied
    // Offset of the anchor reference point from the parent's pivot.
    Vec2 AnchorOffset() const;
};

class Camera;

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
  public:
    static constexpr Vec2 kReferenceResolution{1125, 2436};
    int sortingOrder = 0;
    // The camera the canvas is drawn for (screen-to-canvas conversions go through it); empty: the
    // screen itself.
    Handle<Camera> worldCamera;
    void RemapReferences(const CloneMap& map) override;
};

// Colours over 0..1: keys sorted by time, blended linearly between them, held past the ends.
struct Gradient {
    struct Key {
        float time;
        Rgba color;
    };
    std::vector<Key> keys;
    Rgba Evaluate(float t) const;
};

class Image : public Component {
    ENGINE_COMPONENT(Image)
  public:
    Rgba color{1, 1, 1, 1};
    std::string sprite;  // picture name; empty draws a plain rectangle
    float fillAmount = 1;
    bool raycastTarget = true;
    // Takes the pointer: a press on it reaches neither a button drawn under it nor the play
    // surface (a page over the play screen).
    bool blocksPointer = false;
};

enum class TextAnchor { UpperLeft, UpperCenter, MiddleLeft, MiddleCenter, LowerLeft, LowerCenter };

class Text : public Component {
    ENGINE_COMPONENT(Text)
  public:
    std::string text;
    std::string font = "DejaVuSans";
    int fontSize = 24;
    Rgba color{0, 0, 0, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class Button : public Component {
    ENGINE_COMPONENT(Button)
  public:
    bool interactable = true;
    std::function<void()> onClick;  // the click action; may be empty
    // What a click does while the button is not interactable (say why, shake); may be empty.
    std::function<void()> onRefusedClick;
    void Click() {
        auto action = interactable ? onClick : onRefusedClick;  // the action may replace itself
        if (action) action();
    }
};

// Full-screen touch surface over the play screen: what a pointer does there that no button
// took. Down on press, Up on release, then Click when the release ends a press begun here.
class PlaySurface : public Component {
    ENGINE_COMPONENT(PlaySurface)
  public:
    std::function<void()> onDown, onUp, onClick;
};

// What the edges of the screen hide (a phone's notch or camera cut-out, its rounded corners, the
// home indicator), in screen pixels from each edge.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const SafeInsets&) const = default;
};

// Canvas-space conversion for the current screen: the canvas is scaled to fit the screen
// (matching height or width, whichever is tighter) and centred.
struct CanvasScaler {
    CanvasScaler() = default;
    CanvasScaler(float w, float h, SafeInsets insets = {}) : screenW(w), screenH(h), safe(insets) {}
    float screenW = Canvas::kReferenceResolution.x, screenH = Canvas::kReferenceResolution.y;
    SafeInsets safe;
    float Scale() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    // The part of the canvas that lies inside the screen's safe area (all of it when the insets
    // are zero or fall in the bars beside the canvas). Never empty: insets that meet leave a line.
    Rect SafeCanvasRect() const;
};

// Keeps a layer's contents clear of what an edge of the screen hides: the layer (a rectangle the
// size of the canvas, a child of it) moves in from its edge by as much of the canvas as that
// edge's inset covers, so everything laid out in it keeps its place relative to the safe area.
// Backgrounds and the board stay outside such layers and still fill the screen. The engine places
// every such layer when the screen or its insets change (Engine::SetSafeInsets).
class SafeAreaEdge : public Component {
    ENGINE_COMPONENT(SafeAreaEdge)
  public:
    enum class Edge { Top, Bottom, Left, Right };
    Edge edge = Edge::Top;
    void Awake() override;
    // Moves the layer for `scaler`'s safe area.
    void Place(const CanvasScaler& scaler);
};

}  // namespace eng
