#pragma once
// A range for a numeric field, for editing tools: the field's value is meant to lie within
// minLimit..maxLimit. The game itself never reads it.

namespace Korvane::Meta::Utils {

struct MinMaxAttribute {
    float maxLimit = 1;
    float minLimit = 0;
    bool showDebugValues = false;
    bool showEditRange = false;

    constexpr MinMaxAttribute(int min, int max)
        : maxLimit(static_cast<float>(max)), minLimit(static_cast<float>(min)) {}
};

}  // namespace Korvane::Meta::Utils
