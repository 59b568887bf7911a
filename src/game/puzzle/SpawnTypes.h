#pragma once
// The kinds of target and player object a level row asks for. They live here, outside the target
// and player spawners, because the level table names them long before those spawners are built
// and because the rows should not drag the spawner components into every reader of the table.
// The spawners adopt them as their own nested names (`using TargetType = ::TargetType;`).
//
// NONE stands for "no template": spawning it makes an empty scene object. Every row of the level
// table asks for NONE of both kinds.

#include <cstdint>

enum class TargetType : int32_t {
    ENEMY_HUMAN = 0,
    NORMAL = 1,
    NONE = 2,
};

enum class PlayerType : int32_t {
    TRAIL_DECAL = 0,
    NORMAL = 1,
    NONE = 2,
};

// Member names, found by GetEnumDescription through argument-dependent lookup. These kinds have no
// display text of their own, so their templates are named after the members themselves.
constexpr const char* EnumName(TargetType type) {
    switch (type) {
        case TargetType::ENEMY_HUMAN:
            return "ENEMY_HUMAN";
        case TargetType::NORMAL:
            return "NORMAL";
        case TargetType::NONE:
            return "NONE";
    }
    return nullptr;
}

constexpr const char* EnumName(PlayerType type) {
    switch (type) {
        case PlayerType::TRAIL_DECAL:
            return "TRAIL_DECAL";
        case PlayerType::NORMAL:
            return "NORMAL";
        case PlayerType::NONE:
            return "NONE";
    }
    return nullptr;
}
