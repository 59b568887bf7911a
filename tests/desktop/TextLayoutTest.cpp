/*
 * Checks text handling in two stages: turning UTF-8 bytes into code points, then measuring text
 * and laying it out as textured quads from a glyph atlas. The decoding test needs no font, while
 * the atlas tests measure with real DejaVu glyphs. The atlas keeps state between calls: layouts
 * add glyphs until one no longer fits, and a reset makes room again. Checks compare sizes and
 * limits more than exact metrics.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gles/TextLayout.h"

namespace {

// Runs until NextCodepoint returns false. Each call moves pos past what it consumed, so malformed
// input must also advance it or the loop would not end.
std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    size_t pos = 0;
    char32_t c = 0;
    while (eng::NextCodepoint(s, pos, c)) out.push_back(c);
    return out;
}

TEST(TextLayoutTest, Utf8DecodesAndMarksWhatIsMalformed) {
    // Each bad byte gets its own replacement mark and decoding resumes at the next byte, so the Z
    // after a lone lead byte is kept.
    constexpr char32_t R = 0xFFFD;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> expected;
    };
    // A valid pair such as C3 A9 gives (3 << 6) + 0x29 = 0xE9. The rejected sequences would
    // otherwise come out as 0x2F for C0 AF, 0xD800 for ED A0 80 and 0x110000 for F4 90 80 80.
    const Case cases[] = {
        {"ascii", "Ab1", {'A', 'b', '1'}},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x8B", {0xE9, 0x4E2D, 0x1F50B}},
        {"stray continuation byte", "a\x80z", {'a', R, 'z'}},
        {"cut short at the end", "a\xE4\xB8", {'a', R, R}},
        {"lead byte then ascii", "\xE4Z", {R, 'Z'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past Unicode", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead", "\xFF", {R}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.expected) << c.name;
}

// GoogleTest builds a new fixture for each test, so an atlas filled by one test does not affect
// another.
class FontAtlasTest : public ::testing::Test {
  protected:
    eng::FontAtlas atlas;
};

TEST_F(FontAtlasTest, MeasureGrowsWithSizeLinesAndText) {
    ASSERT_TRUE(atlas.HasAnyFace()) << "no DejaVu font: install fonts-dejavu-core";
    eng::Vec2 small = atlas.Measure("Battery", "DejaVuSans", 20);
    eng::Vec2 big = atlas.Measure("Battery", "DejaVuSans", 40);
    EXPECT_NEAR(big.x / small.x, 2, 0.1);
    EXPECT_NEAR(big.y / small.y, 2, 0.1);
    eng::Vec2 twoLines = atlas.Measure("Battery\nBattery", "DejaVuSans", 20);
    // The width of a text is that of its widest line, so repeating the line adds height only.
    EXPECT_FLOAT_EQ(twoLines.x, small.x);
    EXPECT_GT(twoLines.y, 1.8f * small.y);
    EXPECT_LT(atlas.Measure("Batt", "DejaVuSans", 20).x, small.x);
    // An unknown font name (or one that tries to leave the font folders) falls back to DejaVu Sans.
    EXPECT_EQ(atlas.Measure("Battery", "NoSuchFont", 20).x, small.x);
    EXPECT_EQ(atlas.Measure("Battery", "../../etc/passwd", 20).x, small.x);
}

TEST_F(FontAtlasTest, LayoutWrapsAtTheRectAndFillsTheAtlasUntilReset) {
    std::vector<eng::GlyphQuad> quads;
    eng::TextBox box{"aaa bbb ccc", "DejaVuSans", 20, {0, 0, 60, 200}, eng::TextAnchor::UpperLeft};
    ASSERT_TRUE(atlas.Layout(box, quads));
    // Eleven characters less two spaces leave nine quads.
    ASSERT_EQ(quads.size(), 9u);  // spaces draw nothing
    float right = 0, lowest = 1e9f, highest = -1e9f;
    for (const auto& q : quads) {
        right = std::max(right, q.x1);
        lowest = std::min(lowest, q.y0);
        highest = std::max(highest, q.y1);
        EXPECT_LT(q.u0, q.u1);
        EXPECT_EQ(q.x0, std::floor(q.x0)) << "glyphs sit on whole pixels";
    }
    EXPECT_LE(right, 60);
    EXPECT_LE(highest, 200);
    // The span must exceed 2.5 * 20 = 50 pixels, which shows that the 60-pixel width broke the
    // text at both spaces.
    EXPECT_GT(highest - lowest, 2.5f * 20) << "three lines";
    EXPECT_NE(atlas.dirtyBegin(), atlas.dirtyEnd());

    // Huge glyphs fill the atlas: Layout says so instead of drawing garbage, and a reset clears it.
    atlas.ClearDirty();
    std::string many;
    for (char c = 'A'; c <= 'Z'; ++c) many += c;
    for (char c = 'a'; c <= 'z'; ++c) many += c;
    bool filled = false;
    // Up to 18 sizes, 300 to 419, of 52 letters each are tried, and the loop stops at the first
    // layout that does not fit.
    for (int size = 300; size < 420 && !filled; size += 7) {
        quads.clear();
        filled = !atlas.Layout(
            {many, "DejaVuSans", static_cast<float>(size), {0, 0, 0, 0}, eng::TextAnchor::LowerLeft}, quads);
    }
    ASSERT_TRUE(filled);
    // The generation goes up by one on a reset, which lets a holder of older quads tell that their
    // texture coordinates are out of date.
    uint64_t before = atlas.generation();
    atlas.Reset();
    EXPECT_EQ(atlas.generation(), before + 1);
    quads.clear();
    EXPECT_TRUE(atlas.Layout(box, quads));
    EXPECT_EQ(quads.size(), 9u);
}

}  // namespace
