#pragma once
// Textures painted in code. A material names its texture; the renderer knows a few patterns of
// its own, and asks the scene's painters for any other name before it falls back to a canvas
// picture. The game registers its painters (its art) when it builds its scene, so the engine and
// its renderers hold no picture of the game's. Nothing here touches a graphics API: the GL
// renderer uploads what a painter paints, and tests read the same pixels without a GPU.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace eng {

// A texture's pixels, RGBA8, row 0 at v = 0 (the order glTexImage2D takes them in).
struct TexturePixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool Empty() const { return rgba.empty(); }
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

struct PaintedTexture {
    TexturePixels pixels;
    // The picture runs on across its left and right edges (round a cylinder, say); otherwise,
    // and always at the bottom and top, its edges end.
    bool repeatsAcross = false;
};

// The painted texture of `name`, or nothing when the name is none of this painter's.
using TexturePainter = std::function<std::optional<PaintedTexture>(std::string_view name)>;

class TexturePainters {
  public:
    void Add(TexturePainter painter) { painters_.push_back(std::move(painter)); }
    // The first painter's picture that knows the name; nothing when none does. Painted afresh on
    // each call: the renderer keeps what it uploads.
    std::optional<PaintedTexture> Paint(std::string_view name) const {
        for (const TexturePainter& p : painters_)
            if (std::optional<PaintedTexture> t = p(name)) return t;
        return std::nullopt;
    }
    bool Empty() const { return painters_.empty(); }

  private:
    std::vector<TexturePainter> painters_;
};

}  // namespace eng
