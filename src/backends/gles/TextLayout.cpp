/*
 * Decodes UTF-8 text, picks a font face and glyph for each character, breaks the result into lines
 * and places the glyphs as textured quads. Measure and Layout share one path: FaceIndex finds the
 * face, Shape fills shaped_, and BreakLines cuts that into lines_, which are index ranges into
 * shaped_. Both lists are overwritten by the next call, so the steps must run in that order.
 * Layout also has RasterGlyph draw each new glyph into a single square atlas of one byte per
 * pixel. Placed glyphs stay there until Reset empties the atlas and raises generation_.
 */
#include "gles/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

// The library is third-party C; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "engine/Log.h"

namespace eng {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
// File stems that FaceIndex looks up in folders_ like any other font name.
constexpr const char* kLatinFallback = "DejaVuSans";
constexpr const char* kCjkFallback = "wqy-microhei";

// Chinese, Japanese and Korean text has no spaces: a line may break before any of its characters.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}
}  // namespace

// Decodes the character at pos and moves pos past it; false only at the end of the text. Malformed
// input gives U+FFFD and uses up a single byte, so decoding picks up again at the next byte. For
// example E2 82 AC starts as 2, becomes 0x82 and then 0x20AC, while the overlong pair C0 80 gives
// two replacement characters.
bool NextCodepoint(std::string_view s, size_t& pos, char32_t& out) {
    if (pos >= s.size()) return false;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    // The count of continuation bytes, read from the lead byte's top bits; -1 for a byte that
    // cannot start a character.
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        out = kReplacement;
        return true;
    }
    char32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(pos + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            out = kReplacement;
            return true;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed too.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        out = kReplacement;
        return true;
    }
    pos += static_cast<size_t>(extra) + 1;
    out = cp;
    return true;
}

// stbtt_fontinfo keeps a pointer into the font file's bytes, so data must stay alive and unchanged
// as long as info is used. The metrics are in unscaled font units, and descent is normally
// negative, which is why heights are computed as ascent - descent.
struct FontAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

FontAtlas::FontAtlas(std::vector<std::string> fontFolders)
    : folders_(std::move(fontFolders)), pixels_(static_cast<size_t>(kSize) * kSize, 0) {}

// Defined here because destroying the faces needs the complete Face type, which the header only
// declares.
FontAtlas::~FontAtlas() = default;

std::vector<std::string> FontAtlas::DefaultFontFolders() {
    return {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/wqy"};
}

// Returns the new face's index in faces_, or -1. A file that cannot be opened fails silently; one
// that opens but is not usable is logged.
int FontAtlas::LoadFace(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return -1;
    auto face = std::make_unique<Face>();
    // In one read: a CJK face is megabytes, and the first frame waits for the faces it shows.
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        Log::Warning("Font file is not a font: " + file);
        return -1;
    }
    face->data.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(face->data.data()), size)) {
        Log::Warning("Font file cannot be read: " + file);
        return -1;
    }
    int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);  // first face of a collection
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        Log::Warning("Font file is not a font: " + file);
        return -1;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

// The face for a font name, loaded on first use; -1 when no folder has it.
int FontAtlas::FaceIndex(std::string_view name) {
    // Failed lookups are remembered as -1 too, so a missing font costs one search of the folders
    // rather than one per label.
    auto it = faceByName_.find(std::string(name));
    if (it != faceByName_.end()) return it->second;
    int index = -1;
    // A name is a file stem, never a path: labels must not make us read arbitrary files.
    if (!name.empty() && name.find('/') == std::string_view::npos &&
        name.find("..") == std::string_view::npos)
        for (const std::string& folder : folders_) {
            for (const char* ext : {".ttf", ".ttc", ".otf"}) {
                std::string file = folder + "/" + std::string(name) + ext;
                // A file that exists but does not load leaves index at -1, and the search goes on
                // with the next extension and folder.
                if (std::filesystem::exists(file)) index = LoadFace(file);
                if (index >= 0) break;
            }
            if (index >= 0) break;
        }
    faceByName_.emplace(std::string(name), index);
    return index;
}

bool FontAtlas::HasAnyFace() {
    return FaceIndex(kLatinFallback) >= 0 || FaceIndex(kCjkFallback) >= 0;
}

// Quads laid out before a reset point at atlas places that new glyphs will take over, so they must
// be laid out again. The faces and glyphOf_ are kept, since neither depends on atlas positions.
void FontAtlas::Reset() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
    shelfX_ = shelfY_ = 1;
    shelfHeight_ = 0;
    // The whole atlas counts as changed, because every row has just been cleared.
    dirtyBegin_ = 0;
    dirtyEnd_ = kSize;
    ++generation_;
}

// Needs a valid face index, since that face supplies the "missing" glyph when no face has the
// character.
void FontAtlas::Shape(std::string_view text, int face, float pixelSize) {
    shaped_.clear();
    size_t pos = 0;
    char32_t cp = 0;
    while (NextCodepoint(text, pos, cp)) {
        if (cp == '\n') {
            // Face -1 marks a line break and also keeps the kerning step below from pairing glyphs
            // across it.
            shaped_.push_back({cp, -1, 0, 0});
            continue;
        }
        if (cp == '\t') cp = ' ';
        // Dropping the carriage return makes "\r\n" act as one line break.
        if (cp < 0x20 || cp == 0x7F || cp == '\r') continue;
        uint64_t key = (static_cast<uint64_t>(face + 1) << 32) | cp;
        auto it = glyphOf_.find(key);
        if (it == glyphOf_.end()) {
            std::pair<int, int> found{face, 0};  // the face's own "missing" box when nobody has it
            for (int which = 0; which < 3; ++which) {
                // A fallback face is loaded the first time a character needs it.
                int f = face;
                if (which == 1) {
                    // -2 means not looked up yet; -1 means looked up and not found.
                    if (fallbackLatin_ == -2) fallbackLatin_ = FaceIndex(kLatinFallback);
                    f = fallbackLatin_;
                } else if (which == 2) {
                    if (fallbackCjk_ == -2) fallbackCjk_ = FaceIndex(kCjkFallback);
                    f = fallbackCjk_;
                }
                if (f < 0) continue;
                int g = stbtt_FindGlyphIndex(&faces_[f]->info, static_cast<int>(cp));
                if (g != 0) {
                    found = {f, g};
                    break;
                }
            }
            it = glyphOf_.emplace(key, found).first;
        }
        auto [f, g] = it->second;
        const stbtt_fontinfo& info = faces_[f]->info;
        float scale = stbtt_ScaleForMappingEmToPixels(&info, pixelSize);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
        // Kerning depends on the pair, so it is added to the previous glyph's advance once the
        // next is known, and only within one face. With 2000 units per em at 20 pixels the scale
        // is 0.01: an advance of 1000 and a kern of -100 give 9 pixels.
        if (!shaped_.empty() && shaped_.back().face == f)
            shaped_.back().advance +=
                static_cast<float>(stbtt_GetGlyphKernAdvance(&info, shaped_.back().glyph, g)) * scale;
        shaped_.push_back({cp, f, g, static_cast<float>(advance) * scale});
    }
}

// Splits shaped_ into lines at newlines and, when maxWidth > 0, before the word (or CJK
// character) that would run past it. A word longer than a whole line breaks where it must.
void FontAtlas::BreakLines(float maxWidth) {
    lines_.clear();
    auto width = [this](size_t b, size_t e) {
        while (e > b && shaped_[e - 1].cp == ' ') --e;  // trailing spaces take no room
        float w = 0;
        for (size_t i = b; i < e; ++i) w += shaped_[i].advance;
        return w;
    };
    size_t start = 0;
    // The running width of the current line, counting spaces, unlike width().
    float w = 0;
    size_t breakEnd = 0, breakNext = 0;  // the last place this line may end, and where the next starts
    bool canBreak = false;
    for (size_t i = 0; i < shaped_.size(); ++i) {
        const Shaped& c = shaped_[i];
        if (c.cp == '\n') {
            lines_.push_back({start, i, width(start, i)});
            start = i + 1;
            w = 0;
            canBreak = false;
            continue;
        }
        // Spaces never force a break; they may hang past the edge. i > start gives every wrapped
        // line at least one character even in a box narrower than it, and 0.01 absorbs float
        // rounding. With 10-pixel characters and maxWidth 45, "ab cd" overflows at d: the first
        // line is "ab", and the next starts at c with w = 10.
        if (maxWidth > 0 && c.cp != ' ' && i > start && w + c.advance > maxWidth + 0.01f) {
            size_t end = canBreak ? breakEnd : i, next = canBreak ? breakNext : i;
            lines_.push_back({start, end, width(start, end)});
            start = next;
            w = 0;
            for (size_t k = start; k < i; ++k) w += shaped_[k].advance;
            canBreak = false;
        }
        if (c.cp == ' ') {
            canBreak = true;
            breakEnd = i;
            breakNext = i + 1;
        } else if (BreaksAnywhere(c.cp) && i > start) {
            canBreak = true;
            breakEnd = breakNext = i;
        }
        w += c.advance;
    }
    // Pushed even when empty, so empty text has one line and a trailing newline adds one.
    lines_.push_back({start, shaped_.size(), width(start, shaped_.size())});
}

// Returns the cached glyph or packs a new one, and null when it finds no room. The pointer leads
// into glyphs_, so it must not be used after Reset. The key gives pixelSize 16 bits, so sizes must
// stay below 65536.
const FontAtlas::Glyph* FontAtlas::RasterGlyph(int face, int glyph, int pixelSize) {
    uint64_t key = (static_cast<uint64_t>(face) << 48) | (static_cast<uint64_t>(pixelSize) << 32) |
                   static_cast<uint32_t>(glyph);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    const stbtt_fontinfo& info = faces_[face]->info;
    float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    Glyph g;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &g.x0, &g.y0, &g.x1, &g.y1);
    int w = g.x1 - g.x0, h = g.y1 - g.y0;
    if (w <= 0 || h <= 0) return &glyphs_.emplace(key, g).first->second;  // a space: nothing to draw
    if (w + 2 > kSize || h + 2 > kSize) return nullptr;
    // Glyphs fill shelves from left to right, with one empty pixel between them. A new shelf
    // starts below the tallest glyph of the last: from row 1 with height 20, the next begins at
    // row 22.
    if (shelfX_ + w + 1 > kSize) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 1;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + 1 > kSize) return nullptr;  // full: the caller resets and tries again
    stbtt_MakeGlyphBitmap(&info,
                          &pixels_[static_cast<size_t>(shelfY_) * kSize + static_cast<size_t>(shelfX_)], w, h,
                          kSize, scale, scale, glyph);
    g.u0 = static_cast<float>(shelfX_) / kSize;
    g.v0 = static_cast<float>(shelfY_) / kSize;
    g.u1 = static_cast<float>(shelfX_ + w) / kSize;
    g.v1 = static_cast<float>(shelfY_ + h) / kSize;
    g.placed = true;
    // Equal ends mean no changed rows, so the range starts afresh instead of being widened from an
    // old position.
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = shelfY_;
        dirtyEnd_ = shelfY_ + h;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, shelfY_);
        dirtyEnd_ = std::max(dirtyEnd_, shelfY_ + h);
    }
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return &glyphs_.emplace(key, g).first->second;
}

Vec2 FontAtlas::Measure(std::string_view text, std::string_view font, float pixelSize) {
    int face = FaceIndex(font);
    if (face < 0) face = FaceIndex(kLatinFallback);
    if (face < 0) return {0, 0};
    // Layout rounds the size the same way, so both work with the same advances.
    int px = std::max(1, static_cast<int>(std::lround(pixelSize)));
    Shape(text, face, static_cast<float>(px));
    BreakLines(0);
    const Face& f = *faces_[face];
    float scale = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(px));
    float lineHeight = std::round(static_cast<float>(f.ascent - f.descent + f.lineGap) * scale);
    float widest = 0;
    for (const Line& l : lines_) widest = std::max(widest, l.width);
    return {widest, static_cast<float>(f.ascent - f.descent) * scale +
                        static_cast<float>(lines_.size() - 1) * lineHeight};
}

// Appends to out without clearing it. On false some glyphs had no room, yet the quads of the
// others have been added; a caller that resets and retries must drop those first.
bool FontAtlas::Layout(const TextBox& box, std::vector<GlyphQuad>& out) {
    if (box.text.empty()) return true;
    int face = FaceIndex(box.font);
    if (face < 0) face = FaceIndex(kLatinFallback);
    if (face < 0) face = FaceIndex(kCjkFallback);
    if (face < 0) return true;  // no fonts installed: the renderer has said so once already
    int px = std::max(1, static_cast<int>(std::lround(box.pixelSize)));
    Shape(box.text, face, static_cast<float>(px));
    BreakLines(box.rect.w);

    const Face& f = *faces_[face];
    float scale = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(px));
    float ascent = static_cast<float>(f.ascent) * scale, descent = static_cast<float>(f.descent) * scale;
    float lineHeight = std::round(static_cast<float>(f.ascent - f.descent + f.lineGap) * scale);
    // With ascent 15, descent -4 and a line height of 22, two lines take 19 + 22 = 41 pixels; no
    // line gap is added below the last.
    float blockHeight = ascent - descent + static_cast<float>(lines_.size() - 1) * lineHeight;
    const Rect& r = box.rect;
    float top = 0;
    bool left = false;
    switch (box.alignment) {
        case TextAnchor::UpperLeft:
            left = true;
            [[fallthrough]];
        case TextAnchor::UpperCenter:
            top = r.y + r.h;
            break;
        case TextAnchor::MiddleLeft:
            left = true;
            [[fallthrough]];
        case TextAnchor::MiddleCenter:
            // y points up, so top is the block's upper edge: a block 40 high in a box from 0 to
            // 100 gets top 70 and ends at 30.
            top = r.y + (r.h + blockHeight) * 0.5f;
            break;
        case TextAnchor::LowerLeft:
            left = true;
            [[fallthrough]];
        case TextAnchor::LowerCenter:
            top = r.y + blockHeight;
            break;
    }
    // Whole-pixel baselines and pen positions keep every glyph on the pixel grid it was
    // rasterised for: that is what makes small text sharp.
    float baseline = std::round(top - ascent);
    bool complete = true;
    for (const Line& line : lines_) {
        float pen = std::round(left ? r.x : r.x + (r.w - line.width) * 0.5f);
        for (size_t i = line.begin; i < line.end; ++i) {
            const Shaped& c = shaped_[i];
            if (c.cp != ' ') {
                const Glyph* g = RasterGlyph(c.face, c.glyph, px);
                if (!g) {
                    complete = false;
                } else if (g->placed) {
                    // Only the drawn position is rounded; pen keeps its fraction so errors do not
                    // add up. Advances of 7.4 from 0 draw at 0, 7, 15 and 22.
                    float x = std::round(pen);
                    // Glyph boxes measure y downwards from the baseline, so the signs flip:
                    // baseline 100 with y0 -12 and y1 3 spans 97 to 112. The bottom edge therefore
                    // takes v1 and the top edge v0.
                    out.push_back({x + static_cast<float>(g->x0), baseline - static_cast<float>(g->y1),
                                   x + static_cast<float>(g->x1), baseline - static_cast<float>(g->y0), g->u0,
                                   g->v1, g->u1, g->v0});
                }
            }
            pen += c.advance;
        }
        baseline -= lineHeight;
    }
    return complete;
}

}  // namespace eng
