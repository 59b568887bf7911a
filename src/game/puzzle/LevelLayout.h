#pragma once
// Where the board's pieces sit: the grid of battery groups inside the level's zone, the bases
// inside a group, and the floor under them. Shared by the level layout and by the scene, which
// frames its cameras on the boards these give.

#include "engine/Math.h"

namespace level_layout {

// Distance between the rows of groups for a grid of `heightSize` rows of `groupsSize` bases.
constexpr float RowSpacing(int heightSize, int groupsSize) {
    float a = 5.0f * static_cast<float>(groupsSize);
    if (groupsSize <= 4 && heightSize <= 2)
        a += 6;
    else if (groupsSize == 4)
        a -= 3;
    return a;
}

constexpr float RowOffset(int groupsSize) {
    return groupsSize < 4 ? 0.0f : -2.0f;
}

// The local position, in the zone, of the group at grid position (x, y).
constexpr eng::Vec3 GroupPosition(int x, int y, int widthSize, int heightSize, int groupsSize) {
    float a = RowSpacing(heightSize, groupsSize);
    return {
        16.0f * static_cast<float>(x) - 8.0f * static_cast<float>(widthSize - 1) - 5.0f, 0,
        a * static_cast<float>(y) + RowOffset(groupsSize) - a * static_cast<float>(heightSize - 1) / 2.0f};
}

// The local position, in its group, of base `index`.
constexpr eng::Vec3 BasePosition(int index) {
    return {0, 0, 3.0f * static_cast<float>(index)};
}

// The floor's scale for a grid `widthSize` groups wide.
constexpr eng::Vec3 FloorScale(int widthSize) {
    return {widthSize >= 3 ? 15.0f * static_cast<float>(widthSize) + 5.0f : 35.0f, 10, 60};
}

// Half a base's width across (the battery lies along x in it), as the base template is built.
inline constexpr float kBaseHalfWidth = 5.2f;

// The box a board of that grid fills in the zone, for the cameras to frame: its bases across,
// from the first row's first base to the last row's last base along z (with a base's depth to
// spare each side), and from the floor up past a lifted battery.
struct Bounds {
    eng::Vec3 min, max;
};
constexpr Bounds BoardBounds(int widthSize, int heightSize, int groupsSize) {
    const eng::Vec3 first = GroupPosition(0, 0, widthSize, heightSize, groupsSize) + BasePosition(0);
    const eng::Vec3 last = GroupPosition(widthSize - 1, heightSize - 1, widthSize, heightSize, groupsSize) +
                           BasePosition(groupsSize - 1);
    return {{first.x - kBaseHalfWidth, -2.1f, first.z - 3}, {last.x + kBaseHalfWidth, 6, last.z + 3}};
}

}  // namespace level_layout
