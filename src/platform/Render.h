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

#include "platform/Math.h"
#include "platform/Object.h"

namespace eng {

struct Material {
    std::string name;
    Rgba color{1, 1, 1, 1};  // the main colour
    std::string texture;     // main texture's picture name; empty: none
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
};

class MeshFilter : public Component {
    ENGINE_COMPONENT(MeshFilter)
  public:
    Mesh mesh;
};

// A picture standing in the 3D world (as opposed to eng::Image on the canvas).
class SpriteRenderer : public Component {
    ENGINE_COMPONENT(SpriteRenderer)
  public:
    std::string sprite;  // picture name; empty draws nothing
    Rgba color{1, 1, 1, 1};
    int sortingOrder = 0;  // higher draws later, over lower ones at the same depth
};

// Text standing in the 3D world.
class TextMesh : public Component {
    ENGINE_COMPONENT(TextMesh)
  public:
    std::string text;
    Rgba color{1, 1, 1, 1};
    int fontSize = 24;        // glyph raster size in pixels
    float characterSize = 1;  // scales the glyphs in the world, on top of the object's scale
};

}  // namespace eng
