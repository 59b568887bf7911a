#pragma once
// What the puzzle's rules count with: the goal kinds, the colour indices of batteries and the goal
// each colour counts down, and a level's goals in display order. Plain values: the rules, the
// game and the tools share them.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// What a level's goal counts down. Stored as a 32-bit integer. Note the order: green comes before
// blue here, while the colour index puts blue before green.
enum class LevelGoalType : int32_t {
    BATTERY_BASE = 0,         // 1 for every ordinary group that becomes fitted
    BATTERY_RED = 1,          // the bases of a group fitted with red batteries
    BATTERY_GREEN = 2,        // the same, green
    BATTERY_BLUE = 3,         // the same, blue
    WOODEN_BOX = 4,           // 1 for every wooden box that breaks open
    BATTERY_GOLDEN_BASE = 5,  // 1 for every golden group that becomes fitted
    NONE = 6,                 // never a goal: the kind of a colour index outside 0..2
};

// Member names, found by argument-dependent lookup (GetEnumDescription, logs, the state dump).
constexpr const char* EnumName(LevelGoalType type) {
    switch (type) {
        case LevelGoalType::BATTERY_BASE:
            return "BATTERY_BASE";
        case LevelGoalType::BATTERY_RED:
            return "BATTERY_RED";
        case LevelGoalType::BATTERY_GREEN:
            return "BATTERY_GREEN";
        case LevelGoalType::BATTERY_BLUE:
            return "BATTERY_BLUE";
        case LevelGoalType::WOODEN_BOX:
            return "WOODEN_BOX";
        case LevelGoalType::BATTERY_GOLDEN_BASE:
            return "BATTERY_GOLDEN_BASE";
        case LevelGoalType::NONE:
            return "NONE";
    }
    return nullptr;
}

// Goal kinds have no display text of their own: the member name is their description.
constexpr const char* EnumDescription(LevelGoalType type) {
    return EnumName(type);
}

// A battery's colour index. It also picks the body and cap materials from the theme's lists, so
// those lists are ordered red, blue, green too.
inline constexpr int kColorIndexRed = 0;
inline constexpr int kColorIndexBlue = 1;
inline constexpr int kColorIndexGreen = 2;

// Colour index -> the goal its fitted groups count down.
inline constexpr std::array<LevelGoalType, 3> kColorIndexGoalTypes = {
    LevelGoalType::BATTERY_RED, LevelGoalType::BATTERY_BLUE, LevelGoalType::BATTERY_GREEN};

constexpr LevelGoalType GoalTypeForColorIndex(int colorIndex) {
    if (colorIndex < 0 || colorIndex >= static_cast<int>(kColorIndexGoalTypes.size()))
        return LevelGoalType::NONE;
    return kColorIndexGoalTypes[static_cast<size_t>(colorIndex)];
}

// A level's goals: goal kind -> remaining amount, in the order the goals were added. That order is
// the order the goal cards show them in, so this is a small vector rather than a sorted map; a
// level has at most a handful of goals, and a linear search beats any tree at that size.
class GoalMap {
  public:
    using Entry = std::pair<LevelGoalType, int>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    GoalMap() = default;
    // A kind listed twice keeps its first amount, as Add does.
    GoalMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) Add(e.first, e.second);
    }

    // Appends the goal; false, and nothing changed, when the kind is already there.
    bool Add(LevelGoalType type, int amount) {
        if (Contains(type)) return false;
        entries_.emplace_back(type, amount);
        return true;
    }
    // Changes the amount in place, keeping the goal's position; appends an unknown kind.
    void Set(LevelGoalType type, int amount) {
        if (int* a = Find(type))
            *a = amount;
        else
            entries_.emplace_back(type, amount);
    }
    bool Remove(LevelGoalType type) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == type) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }

    // The amount of a kind, or nullptr when the level has no such goal.
    int* Find(LevelGoalType type) {
        for (Entry& e : entries_)
            if (e.first == type) return &e.second;
        return nullptr;
    }
    const int* Find(LevelGoalType type) const { return const_cast<GoalMap*>(this)->Find(type); }
    bool Contains(LevelGoalType type) const { return Find(type) != nullptr; }
    // The amount of a kind, or `otherwise` when the level has no such goal.
    int AmountOf(LevelGoalType type, int otherwise = 0) const {
        const int* a = Find(type);
        return a ? *a : otherwise;
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](size_t i) const { return entries_[i]; }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool operator==(const GoalMap&) const = default;

  private:
    std::vector<Entry> entries_;
};
