#pragma once
// Render components as plain data: materials, mesh renderers and filters, world sprites and 3D
// text. The renderer of each backend reads these each frame; game code only ever writes them.
//
// Materials are values. A renderer holds its material through a shared_ptr, so several renderers
// can share one (the scene's materials, set once and used everywhere) and a change to it shows on
// all of them; a renderer that needs its own look copies it first (MeshRenderer::OwnMaterial, or
// std::make_shared<Material>(*shared)).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

struct Material {
    std::string name;
    Rgba color{1, 1, 1, 1};  // the main colour
    // The main texture, by name: "checker", "stripes", or any picture name ("circle", "star",
    // ...), multiplied by the main colour on meshes with texture coordinates. A picture's outside
    // is transparent: cut away on opaque materials. Empty: none.
    std::string texture;
    // Named shader parameters. Few per material, so ordered maps: cheap, and dumps come out sorted.
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Rgba, std::less<>> colors;

    bool HasFloat(std::string_view key) const { return floats.find(key) != floats.end(); }
    float GetFloat(std::string_view key, float fallback = 0) const {
        auto it = floats.find(key);
        return it != floats.end() ? it->second : fallback;
    }
    void SetFloat(std::string_view key, float value) { floats.insert_or_assign(std::string(key), value); }

    bool HasColor(std::string_view key) const { return colors.find(key) != colors.end(); }
    Rgba GetColor(std::string_view key, Rgba fallback = {0, 0, 0, 0}) const {
        auto it = colors.find(key);
        return it != colors.end() ? it->second : fallback;
    }
    void SetColor(std::string_view key, Rgba value) { colors.insert_or_assign(std::string(key), value); }
};

class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
  public:
    // Drawn only while enabled (Component::enabled) on an active object. Instantiate copies the
    // pointer, so copies of a template share the template's material until one calls OwnMaterial.
    std::shared_ptr<Material> material;

    // This renderer's own material: the shared one is copied the first time, so later changes stay
    // on this renderer. A renderer without a material gets a fresh default one.
    Material& OwnMaterial() {
        if (!material)
            material = std::make_shared<Material>();
        else if (material.use_count() > 1)
            material = std::make_shared<Material>(*material);
        return *material;
    }
};

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<Vec2> uv;        // texture coordinates, one per vertex; otherwise all (0, 0)
};

// The built-in shapes a mesh filter can name instead of holding vertices. All are centred on the
// object's origin: the box, sphere and rounded box are 1 unit across, the cylinder and capsule are
// 1 unit wide and 2 tall along y, and the quad is 1 × 1 in the xy plane facing -z (towards a
// camera that looks along +z).
enum class PrimitiveMesh { None, Box, Cylinder, Sphere, Capsule, Quad, RoundedBox };

class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter)
  public:
    Mesh mesh;  // used when primitive is None
    PrimitiveMesh primitive = PrimitiveMesh::None;
    float cornerRadius = 0.1f;  // RoundedBox only, in mesh units (at most 0.5)
};

// The view the scene is drawn from: the object's position and rotation, looking along its +z
// with +y up. The main camera is the first active one on an object tagged "MainCamera", else the
// first active one at all.
class Camera : public Component {
    ENGINE_COMPONENT(Camera)
  public:
    float fieldOfView = 60;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rgba backgroundColor{0.19f, 0.30f, 0.47f, 1};
};

// Image effects: put on the main camera's object, they change the 3D view (never the UI canvas
// drawn over it). Each works while enabled; with both, the blur comes first.

// Softens the view with a Gaussian blur.
class BlurEffect : public Component {
    ENGINE_COMPONENT(BlurEffect)
  public:
    float radius = 12;  // in canvas units (pixels of the reference resolution); 0: no blur
};

// Colour grading: brightness, then contrast, then saturation, then the tint.
class ColorAdjustEffect : public Component {
    ENGINE_COMPONENT(ColorAdjustEffect)
  public:
    float brightness = 1;   // multiplies every colour
    float contrast = 1;     // stretches colours away from mid grey (0: all mid grey)
    float saturation = 1;   // 0: greys of the same luminance, above 1: more vivid
    Rgba tint{1, 1, 1, 1};  // multiplies the result
};

enum class LightType { Directional };

// A light shining along its object's +z.
class Light : public Component {
    ENGINE_COMPONENT(Light)
  public:
    LightType type = LightType::Directional;
    Rgba color{1, 1, 1, 1};
    float intensity = 1;
};

// Scene-wide lighting and sky: the ambient colour added to every lit surface, and the sky drawn
// behind the 3D view. The first active one counts; a scene without one gets the defaults below.
class RenderSettings : public Component {
    ENGINE_COMPONENT(RenderSettings)
  public:
    static constexpr Rgba kDefaultAmbient{0.32f, 0.34f, 0.40f, 1};
    Rgba ambientLight = kDefaultAmbient;
    // With the colours "_TopColor" and "_BottomColor", the view's background is a vertical
    // gradient from the bottom colour at the foot of the view to the top colour at its head,
    // instead of the main camera's background colour. Read every frame: recolouring the shared
    // material shows on the next one.
    std::shared_ptr<Material> skybox;
};

// A picture standing in the 3D world (as opposed to eng::Image on the canvas): a 1 × 1 quad in
// the object's xy plane, centred on its origin and sized by its scale, facing -z like the quad
// mesh; or, with faceCamera, always turned square to the camera. Pictures are the canvas's: the
// renderer's shapes ("circle", "ring", "star", "rect"), drawn sharp at any distance, or a name the
// scene's texture painters know. Sprites
// and 3D text blend over what is behind them and are hidden by nearer meshes.
class SpriteRenderer : public Component {
    ENGINE_COMPONENT(SpriteRenderer)
  public:
    std::string sprite;  // picture name; empty draws nothing
    Rgba color{1, 1, 1, 1};
    int sortingOrder = 0;  // higher draws later, over lower ones at the same depth
    bool faceCamera = false;
    // Optional shader parameters. A float "_CutoffX" of 0..1 draws only that fraction of the
    // picture, from its left edge (a fill bar); without it the whole picture is drawn.
    std::shared_ptr<Material> material;
};

// Puts everything an object and its children draw in the 3D view (meshes, sprites, text, arcs,
// particles) on one draw layer: wherever they overlap on screen, a higher layer shows over a
// lower one whatever their depth; within a layer the nearer surface hides the farther as usual.
// The nearest DrawLayer up the hierarchy counts; without one an object is on layer 0.
class DrawLayer : public Component {
    ENGINE_COMPONENT(DrawLayer)
  public:
    int layer = 0;
};

// Text standing in the 3D world, centred on the object's origin in its xy plane and read from
// its -z side. The em is fontSize × characterSize world units across, times the object's scale.
class TextMesh : public Component {
    ENGINE_COMPONENT(TextMesh)
  public:
    std::string text;
    Rgba color{1, 1, 1, 1};
    int fontSize = 24;
    float characterSize = 1;  // scales the glyphs in the world, on top of the object's scale
    std::string font = "DejaVuSans";
    int sortingOrder = 0;
};

}  // namespace eng
