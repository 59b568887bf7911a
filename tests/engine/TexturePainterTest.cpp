// The scene's texture painters: the renderer's one way to the game's art.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/TexturePainter.h"

namespace {

// A painter of the names that start with `prefix`: a 1 × 1 picture whose red byte is `mark`.
eng::TexturePainter PrefixPainter(std::string prefix, uint8_t mark, int* calls) {
    return [prefix = std::move(prefix), mark,
            calls](std::string_view name) -> std::optional<eng::PaintedTexture> {
        ++*calls;
        if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
        return eng::PaintedTexture{{1, 1, {mark, 0, 0, 255}}, true};
    };
}

TEST(TexturePainterTest, TheFirstPainterThatKnowsANamePaintsIt) {
    eng::TexturePainters painters;
    EXPECT_TRUE(painters.Empty());
    EXPECT_FALSE(painters.Paint("wood"));
    int firstCalls = 0, secondCalls = 0;
    painters.Add(PrefixPainter("wood", 1, &firstCalls));
    painters.Add(PrefixPainter("w", 2, &secondCalls));

    std::optional<eng::PaintedTexture> wood = painters.Paint("wood_dark");
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->pixels.At(0, 0)[0], 1);
    EXPECT_EQ(secondCalls, 0) << "a later painter is not asked once one has painted";

    std::optional<eng::PaintedTexture> wall = painters.Paint("wall");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->pixels.At(0, 0)[0], 2);
    EXPECT_TRUE(wall->repeatsAcross);

    EXPECT_FALSE(painters.Paint("stone"));
    EXPECT_EQ(firstCalls, 3);
    EXPECT_EQ(secondCalls, 2);
}

}  // namespace
