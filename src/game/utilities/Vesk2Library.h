#pragma once
// The game's utility library: money texts, chance rolls and fractions, enumeration descriptions,
// small geometry, 2D forces and collider shaping, random selection, material steps and the colour
// setters of display components. No state: every function works on its arguments and the engine
// objects it is handed. Random draws use the engine's global stream (eng::Random) unless a function
// is handed a stream of its own, so a seeded run repeats exactly.
//
// Enumeration descriptions
// ------------------------
// GetEnumDescription(value) gives the display text of an enumeration value, the name of an object
// template for the level, player and target types. An enumeration opts in by declaring, next to
// itself, one or both of these functions; they are found by argument-dependent lookup, so they
// live in the enumeration's namespace, or, for an enumeration nested in a class, as hidden
// friends in that class:
//
//     constexpr const char* EnumName(E value);         // the member's name; nullptr: no member
//     constexpr const char* EnumDescription(E value);  // its description; nullptr: none
//
// The answer is the description when there is one, else the member name, else the value's number
// in decimal. For example:
//
//     struct LevelSaver {
//         enum class LevelType { BATTERY, BATTERY_BASE, BATTERY_GROUP, NORMAL, NONE };
//         friend constexpr const char* EnumName(LevelType t) {
//             switch (t) {
//                 case LevelType::BATTERY: return "BATTERY";
//                 ...
//             }
//             return nullptr;
//         }
//         friend constexpr const char* EnumDescription(LevelType t) {
//             switch (t) {
//                 case LevelType::BATTERY: return "Battery Obj";
//                 ...
//             }
//             return nullptr;
//         }
//     };
//
// GetEnumValue<E>(text) reads a member name back (through EnumName, over the values 0, 1, 2, ...
// until EnumName answers nullptr, which suits the usual dense enumerations starting at 0).

#include <algorithm>
#include <array>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Ui.h"

namespace vesk2_detail {
// Blocks ordinary lookup from finding unrelated functions of these names, so only the ones that
// argument-dependent lookup finds next to the enumeration take part.
void EnumName() = delete;
void EnumDescription() = delete;

template <class E>
concept HasEnumName = requires(E e) {
    { EnumName(e) } -> std::convertible_to<const char*>;
};
template <class E>
concept HasEnumDescription = requires(E e) {
    { EnumDescription(e) } -> std::convertible_to<const char*>;
};

template <class E>
const char* NameOf(E value) {
    if constexpr (HasEnumName<E>)
        return EnumName(value);
    else
        return nullptr;
}
template <class E>
const char* DescriptionOf(E value) {
    if constexpr (HasEnumDescription<E>)
        return EnumDescription(value);
    else
        return nullptr;
}

// The clone of a dictionary value: the value's own Clone() when it has one, for a pointer-like
// value its pointee's (an empty pointer stays empty), and for a plain value a copy. A pointer-like
// value without a Clone() is refused at compile time: copying it would share, not clone.
template <class V>
V CloneValue(const V& v) {
    if constexpr (requires {
                      { v.Clone() } -> std::convertible_to<V>;
                  }) {
        return v.Clone();
    } else if constexpr (requires {
                             { v->Clone() } -> std::convertible_to<V>;
                         }) {
        return v ? V(v->Clone()) : V();
    } else {
        static_assert(
            !std::is_pointer_v<V> && !requires { v.operator->(); },
            "dictionary values held by pointer need a Clone() that returns the value type");
        return v;
    }
}

// A dictionary kept as a sequence of (key, value) pairs, in insertion order.
template <class Map>
concept PairSequence = requires(Map& m, const typename Map::value_type& p) {
    m.push_back(p);
};
}  // namespace vesk2_detail

struct Vesk2Library {
    // ---- Number formatting ------------------------------------------------------------------

    // Money text: up to 999 as it is, then thousands "K", millions "M" and billions "B", the
    // scaled value rounded to one decimal (isShowDecimal) or none, halves away from zero.
    // Rounding never carries into the next suffix: 999,999 shows as "1000K". Negative amounts are
    // all "up to 999" and shown unscaled. Numbers are formatted the way the .NET custom patterns
    // "0.0" and "0" format a single-precision value: first to 7 significant digits, then to the
    // shown decimals; so 1050 gives "1.1K" although 1.05f lies just below 1.05. The minus sign is
    // the ASCII hyphen-minus.
    static std::string KMBMaker(int num, bool isShowDecimal);
    // The same steps for a double, with one decimal that is cut toward minus infinity, never
    // rounded up: 1299 gives "1.2K", -1.25 gives "-1.3". Not-a-number and infinity fail every
    // "below" test and show as "NaNB" and "InfinityB"; minus infinity shows as "-Infinity".
    static std::string KMBMaker(double num);

    // ---- Chance rolls and fractions ---------------------------------------------------------

    // True with chance numerator / denominator, clipped to 0..1: one integer draw from
    // 1 .. denominator, true when numerator is at least the draw. A denominator below 1 always
    // draws 1, so then any numerator of 1 or more wins.
    static bool IsWinTheLottery(int numerator, int denominator);
    // The same roll with the decimal as a fraction (DicimalToFraction). A negative decimal gives
    // a negative denominator there, and so always wins.
    static bool IsWinTheLottery(double dicimal);
    // {numerator, denominator} in lowest terms: the decimal is multiplied by ten until it is whole
    // (compared with the floor of its single-precision value), then reduced by FindGCD. 0.5 gives
    // {1, 2}, 0.15 {3, 20}, 0 {0, 1}, 3 {3, 1}. A negative decimal keeps FindGCD's sign: -0.5
    // gives {1, -2}.
    // Decimals that never become whole at double precision (0.07, 1/3) stop scaling at the ninth
    // decimal, or earlier when the next step would leave the int range; the scaled value is then
    // rounded to the nearest integer: 0.07 gives {7, 100}, 1/3 gives {333333333, 1000000000}.
    // Magnitudes beyond the int range saturate to +-2147483647; not-a-number gives {0, 1}.
    static std::array<int, 2> DicimalToFraction(double num);
    // Euclid: while a != 0, (a, b) = (b % a, a); then b. The remainder keeps the dividend's sign,
    // so negative inputs may give a negative divisor. FindGCD(0, b) is b, FindGCD(a, 0) is a.
    static int FindGCD(int a, int b);

    // ---- Enumerations (see the header comment) ----------------------------------------------

    template <class E>
    requires std::is_enum_v<E>
    static std::string GetEnumDescription(E value) {
        if (const char* d = vesk2_detail::DescriptionOf(value)) return d;
        if (const char* n = vesk2_detail::NameOf(value)) return n;
        return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
    }
    // The value whose member name is `text`; nothing when no such member is found.
    template <class E>
    requires std::is_enum_v<E>
    static std::optional<E> GetEnumValue(std::string_view text) {
        using U = std::underlying_type_t<E>;
        for (long long i = 0; i <= static_cast<long long>(std::numeric_limits<U>::max()); ++i) {
            const char* n = vesk2_detail::NameOf(static_cast<E>(i));
            if (!n) break;
            if (text == n) return static_cast<E>(i);
        }
        return std::nullopt;
    }
    // The value with this number, whether or not it names a member.
    template <class E>
    requires std::is_enum_v<E>
    static E GetEnumValue(int value) { return static_cast<E>(value); }

    // ---- Positions --------------------------------------------------------------------------

    static eng::Vec2 ToVec2(eng::Vec3 v) { return {v.x, v.y}; }
    // Adds (x, y, z) to the object's world position / to its position in its parent.
    static void MoveObjectCoordinate(eng::GameObject* obj, float x, float y, float z);
    static void MoveObjectLocalCoordinate(eng::GameObject* obj, float x, float y, float z);
    // The point `x` along the way from A toward B (beyond B when x is larger than the distance,
    // behind A when negative); A itself when A and B are (almost) the same point.
    static eng::Vec3 LerpByDistance(eng::Vec3 A, eng::Vec3 B, float x);
    // start + (end - start) * percent, not clamped: outside 0..1 it extrapolates.
    static eng::Vec3 GetPointByLerpLine(eng::Vec3 start, eng::Vec3 end, float percent);
    // Linear map of `from` from one range to another, not clamped. An empty source range
    // (fromMax == fromMin) divides by zero: an infinite or not-a-number result.
    static float Remap(float from, float fromMin, float fromMax, float toMin, float toMax);
    // An angle brought into 0 <= angle < 360 (for angles from -360 up to 720; -90 gives 270).
    static float GetEulerAnglesComparator(float angle);
    // `forward` mirrored about the normal of the first surface a ray from startPosition along it
    // hits (no distance limit, every layer); `forward` itself when nothing is hit.
    static eng::Vec3 GetReflectDirection(eng::Vec3 startPosition, eng::Vec3 forward);
    // Every 3D collider that overlaps the sphere, every layer, in scene order.
    static std::vector<eng::Collider*> GetSphereColliders(eng::Vec3 centerPosition, float radius);

    // ---- 2D physics and collider shaping ----------------------------------------------------

    // Pushes the body away from the explosion point with strength
    // clamp(explosionRadius - distance, 0, 1) * explosionForce: nothing at or beyond the radius,
    // full strength within radius - 1. A non-zero upwardsModifier bends the push upward. A body
    // exactly at the point, with no upwards modifier, has no direction to go and gets nothing.
    static void AddExplosionForce(eng::Rigidbody2D* body, float explosionForce, eng::Vec2 explosionPosition,
                                  float explosionRadius, float upwardsModifier = 0,
                                  eng::ForceMode2D mode = eng::ForceMode2D::Force);
    // Replaces an edge collider by a polygon collider on the same object with the edge's points as
    // its one path. The edge collider is destroyed (gone at the end of the frame). Returns the new
    // polygon collider; nullptr for a null edge.
    static eng::PolygonCollider2D* EC2PC(eng::EdgeCollider2D* edgeCollider);
    // Shapes the object's polygon collider (added when it has none) from its mesh: point k is the
    // (x, y) of the vertex that triangle index k names. Returns the collider. An object without a
    // mesh filter (or a null one) is logged as an error and gets no collider (nullptr); a mesh
    // whose triangle list names a vertex it does not have is logged and leaves the collider's
    // points as they were.
    static eng::PolygonCollider2D* AddPolyColliderFromMesh(eng::GameObject* obj);

    // ---- Random selection and collections ---------------------------------------------------

    // A random integer from min to max inclusive that is not in excludeList (draws repeat until
    // one is not). When every value the draw can give is excluded, the error is logged and min is
    // returned instead of drawing forever. A max below min draws min. Draws from `stream`.
    static int GenerateExcludeRandomInt(int min, int max, const std::vector<int>& excludeList,
                                        eng::RandomStream& stream = eng::Random::Global());
    // `amount` distinct integers from min..max inclusive, in the order of a random cyclic
    // permutation of min..max (every element leaves its place: over 0..1 the answer is always
    // [1, 0]). An amount of 0 or less gives nothing; one beyond the range's size gives them all.
    static std::vector<int> GetRandomRangedPartList(int min, int max, int amount);
    // Shuffles in place: each position in turn swaps with itself or a later one.
    template <class List>
    static void Shuffle(List& list) {
        using std::swap;
        const int count = static_cast<int>(list.size());
        for (int index = 0; index < count; ++index) {
            int other = eng::Random::Range(index, count);
            swap(list[static_cast<size_t>(index)], list[static_cast<size_t>(other)]);
        }
    }
    // A new dictionary with the source's keys in the source's order, each mapped to a clone of its
    // value (the value's Clone(), or its pointee's for a shared_ptr-like value, else a copy).
    // Works for any map of pairs: std::map and std::unordered_map keep the source's comparator or
    // hash (and a reserved size where the type has one); a std::vector<std::pair<K, V>> serves as
    // the insertion-ordered dictionary, keeping the source's order exactly.
    template <class Map>
    static Map CloneDictionaryCloningValues(const Map& source) {
        Map out = EmptyLike(source);
        for (const auto& [key, value] : source) {
            if constexpr (vesk2_detail::PairSequence<Map>)
                out.emplace_back(key, vesk2_detail::CloneValue(value));
            else
                out.emplace(key, vesk2_detail::CloneValue(value));
        }
        return out;
    }

    // ---- Materials --------------------------------------------------------------------------

    // `gradualIntervalAmount` copies of `from` (all of its settings) whose main colour steps from
    // `from` toward `to`: step i of n has red, green and blue from + (to - from) / (n + 2) * i and
    // the alpha of `from`. The divisor n + 2 keeps the last step at n/(n + 2) of the way, short of
    // `to`. The copies are new and the caller's.
    static std::vector<std::shared_ptr<eng::Material>> GetFixedGradualMaterialsList(
        const eng::Material& from, const eng::Material& to, int gradualIntervalAmount);

    // ---- Colours of display components ------------------------------------------------------
    // Each call writes the colour once. (r, g, b) sets alpha to 1; (a) keeps the present red,
    // green and blue. The scene-object forms act on the first component of the kind on that
    // object; a missing component (or a null pointer) is logged as an error and nothing changes.
    // Channels are not clamped.

    static void ChangeImageColor(eng::Image* image, float r, float g, float b, float a);
    static void ChangeImageColor(eng::Image* image, float r, float g, float b);
    static void ChangeImageColor(eng::Image* image, float a);
    static void ChangeImageColor(eng::GameObject* obj, float r, float g, float b, float a);
    static void ChangeImageColor(eng::GameObject* obj, float r, float g, float b);
    static void ChangeImageColor(eng::GameObject* obj, float a);
    static void ChangeImageColor(eng::GameObject* obj, eng::Rgba color);

    static void ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float r, float g, float b, float a);
    static void ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float r, float g, float b);
    static void ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float a);
    static void ChangeSpriteRendererColor(eng::GameObject* obj, float r, float g, float b, float a);
    static void ChangeSpriteRendererColor(eng::GameObject* obj, float r, float g, float b);
    static void ChangeSpriteRendererColor(eng::GameObject* obj, float a);
    static void ChangeSpriteRendererColor(eng::GameObject* obj, eng::Rgba color);

    static void ChangeTextMeshColor(eng::TextMesh* textMesh, float r, float g, float b, float a);
    static void ChangeTextMeshColor(eng::TextMesh* textMesh, float r, float g, float b);
    static void ChangeTextMeshColor(eng::TextMesh* textMesh, float a);
    static void ChangeTextMeshColor(eng::TextMesh* textMesh, eng::Rgba color);
    static void ChangeTextMeshColor(eng::GameObject* obj, float r, float g, float b, float a);
    static void ChangeTextMeshColor(eng::GameObject* obj, float r, float g, float b);
    static void ChangeTextMeshColor(eng::GameObject* obj, float a);
    static void ChangeTextMeshColor(eng::GameObject* obj, eng::Rgba color);

    static void ChangeTextColor(eng::Text* text, float r, float g, float b, float a);
    static void ChangeTextColor(eng::Text* text, float r, float g, float b);
    static void ChangeTextColor(eng::Text* text, float a);
    static void ChangeTextColor(eng::Text* text, eng::Rgba color);
    static void ChangeTextColor(eng::GameObject* obj, float r, float g, float b, float a);
    static void ChangeTextColor(eng::GameObject* obj, float r, float g, float b);
    static void ChangeTextColor(eng::GameObject* obj, float a);
    static void ChangeTextColor(eng::GameObject* obj, eng::Rgba color);

    static void ChangeMaterialColor(eng::Material* material, eng::Rgba color);
    static void ChangeMaterialColor(eng::Material* material, float r, float g, float b, float a);
    static void ChangeMaterialColor(eng::Material* material, float r, float g, float b);
    static void ChangeMaterialColor(eng::Material* material, float a);

    // ---- Colour scale -----------------------------------------------------------------------

    // Opaque, fully saturated and bright colour with hue (percent * 240 + 120) degrees: 0 is green,
    // 0.5 blue, 1 red, by way of cyan and magenta. Hues past a full turn wrap around.
    static eng::Rgba GetRedToGreenHSVColor(float percent);
    // The usual six-sector conversion; hue is a fraction of the full turn (wrapped into 0..1),
    // value is not clamped.
    static eng::Rgba HSVToRGB(float hue, float saturation, float value);

  private:
    template <class Map>
    static Map EmptyLike(const Map& source) {
        if constexpr (requires { Map(source.bucket_count(), source.hash_function(), source.key_eq()); }) {
            return Map(source.size(), source.hash_function(), source.key_eq());
        } else if constexpr (requires { Map(source.key_comp()); }) {
            return Map(source.key_comp());
        } else {
            Map out;
            if constexpr (requires { out.reserve(source.size()); }) out.reserve(source.size());
            return out;
        }
    }
};
