#pragma once
// Text for the GL renderer: font faces through stb_truetype, a glyph atlas rasterised at the exact
// pixel size the text shows at (so labels stay crisp at any window size), UTF-8 decoding, and the
// layout of a label in its rectangle (lines, word wrap, alignment).
//
// Faces are looked up by name among the DejaVu fonts (the label's font "DejaVuSans" is
// DejaVuSans.ttf); characters a face lacks come from DejaVu Sans, then from WenQuanYi Micro Hei,
// which covers Chinese, Japanese and Korean.
//
// Nothing here touches GL: the atlas is a CPU picture with a dirty band that the renderer uploads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Ui.h"

namespace eng {

// Decodes the next UTF-8 character at `pos` and moves past it; malformed bytes come out as
// U+FFFD one byte at a time, so bad text still shows where it went wrong. False at the end.
bool NextCodepoint(std::string_view text, size_t& pos, char32_t& out);

// Where a laid-out glyph goes, in framebuffer pixels (y up), and where it is in the atlas (0..1).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

struct TextBox {
    std::string_view text;
    std::string_view font;
    float pixelSize = 24;  // the em size on screen
    Rect rect;             // in framebuffer pixels, y up
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class FontAtlas {
  public:
    static constexpr int kSize = 2048;

    // The font folders searched, in order; tests point this elsewhere to see a missing font.
    explicit FontAtlas(std::vector<std::string> fontFolders = DefaultFontFolders());
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    static std::vector<std::string> DefaultFontFolders();

    // Appends the label's glyphs to `out`. False when a glyph no longer fit in the atlas: the
    // caller draws what it has queued, calls Reset and lays the label out again.
    bool Layout(const TextBox& box, std::vector<GlyphQuad>& out);
    // The width of the widest line and the height of the lines, in pixels, as Layout places them.
    Vec2 Measure(std::string_view text, std::string_view font, float pixelSize);

    // Forgets every glyph; the atlas fills again from empty.
    void Reset();
    bool HasAnyFace();

    const std::vector<uint8_t>& pixels() const { return pixels_; }  // kSize × kSize, one byte each
    // Rows changed since the last ClearDirty, [dirtyBegin, dirtyEnd); empty when equal.
    int dirtyBegin() const { return dirtyBegin_; }
    int dirtyEnd() const { return dirtyEnd_; }
    void ClearDirty() { dirtyBegin_ = dirtyEnd_ = 0; }
    uint64_t generation() const { return generation_; }  // bumped by Reset

  private:
    struct Face;
    struct Glyph {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bitmap box from the pen on the baseline, y down
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool placed = false;
    };
    struct Shaped {  // one character of the text being laid out
        char32_t cp;
        int face;
        int glyph;
        float advance;  // including kerning with the previous character
    };
    struct Line {
        size_t begin, end;  // into shaped_
        float width;
    };

    int FaceIndex(std::string_view name);
    int LoadFace(const std::string& file);
    void Shape(std::string_view text, int face, float pixelSize);
    void BreakLines(float maxWidth);
    const Glyph* RasterGlyph(int face, int glyph, int pixelSize);

    std::vector<std::string> folders_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::unordered_map<std::string, int> faceByName_;
    std::unordered_map<uint64_t, std::pair<int, int>> glyphOf_;  // (face, codepoint) → (face, glyph)
    std::unordered_map<uint64_t, Glyph> glyphs_;                 // (face, size, glyph)
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> scratch_;
    std::vector<Shaped> shaped_;
    std::vector<Line> lines_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    int dirtyBegin_ = 0, dirtyEnd_ = 0;
    uint64_t generation_ = 0;
    int fallbackLatin_ = -2, fallbackCjk_ = -2;  // -2: not looked for yet, -1: missing
};

}  // namespace eng
