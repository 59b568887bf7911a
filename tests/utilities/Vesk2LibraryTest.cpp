/*
 * Exercises the static helpers of Vesk2Library: number formatting, chance rolls, enumeration
 * texts, geometry, colliders, random selection, cloning, and colours. Pure helpers are called
 * directly from tables of inputs and expected results, while those that touch objects run in
 * fixtures built on test::EngineTest, which supplies the scene. The random helpers draw from one
 * global generator, so those tests seed it, work out the expected result with the same draws, seed
 * it again and then call the helper; a different number or order of draws breaks them. Small
 * enumerations, value types and a comparer declared here serve as inputs for the templates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "MathSupport.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "utilities/Vesk2Library.h"

// Enumerations that describe themselves the supported ways: free functions next to a
// namespace-scope enumeration, hidden friends for one nested in a class.
namespace shapes {
// CIRCLE and TRIANGLE carry both a name and a description and SQUARE only a name, so one type
// covers the first two stages of the lookup.
enum class Shape { CIRCLE, SQUARE, TRIANGLE };
// The null return after the switch is reached by values that are no enumerator, such as 7. It
// tells the caller that no name exists.
constexpr const char* EnumName(Shape s) {
    switch (s) {
        case Shape::CIRCLE:
            return "CIRCLE";
        case Shape::SQUARE:
            return "SQUARE";
        case Shape::TRIANGLE:
            return "TRIANGLE";
    }
    return nullptr;
}
// Null means "no description" and sends the library on to EnumName. The default branch covers
// SQUARE as well as values outside the enumeration.
constexpr const char* EnumDescription(Shape s) {
    switch (s) {
        case Shape::CIRCLE:
            return "Round Obj";
        case Shape::TRIANGLE:
            return "Three Corner Obj";
        default:
            return nullptr;  // SQUARE has no description
    }
}
// With neither function available for this type, its values can only be shown as numbers and
// cannot be found by name.
enum Plain { PLAIN_A, PLAIN_B };  // declares nothing
}  // namespace shapes

// At global scope, as the game's level kinds are.
enum class Fuel { COAL, WIND };
// There is a description function but no EnumName for this type, so COAL has to skip the name
// stage and end up as its number, 0.
constexpr const char* EnumDescription(Fuel f) {
    return f == Fuel::WIND ? "Wind Obj" : nullptr;
}

// Friends defined inside the class are found only through argument-dependent lookup on a Cell
// value. The library must therefore call them unqualified for this type to work.
struct Grid {
    enum class Cell : unsigned char { EMPTY, WALL };
    friend constexpr const char* EnumName(Cell c) {
        return c == Cell::EMPTY ? "EMPTY" : c == Cell::WALL ? "WALL" : nullptr;
    }
    friend constexpr const char* EnumDescription(Cell c) { return c == Cell::WALL ? "Wall Obj" : nullptr; }
};

namespace {

using eng::GameObject;
using eng::Rgba;
using eng::Vec2;
using eng::Vec3;
using V = Vesk2Library;

using test::ExpectRgbaNear;
using test::ExpectVecNear;

// ---------------------------------------------------------------------------------------------
// Number formatting

TEST(Vesk2LibraryTest, KMBMakerIntegerRoundsToTheShownDigit) {
    struct Case {
        int num;
        bool decimals;
        const char* expected;
    };
    // The suffix is settled by the amount before rounding, so a round-up cannot move it: 999999
    // becomes 999.999, rounds to 1000 and keeps its "K". The scaled value is a float, which is why
    // some rows depend on what survives in about seven digits. Negative amounts lie below the
    // first threshold and get no suffix, however large they are.
    const Case cases[] = {
        {999, false, "999"},
        {1000, false, "1K"},
        {1500, false, "2K"},
        {1500, true, "1.5K"},
        {999999, false, "1000K"},  // no carry into "M"
        {1000000, true, "1.0M"},
        {INT_MAX, true, "2.1B"},
        {-5000, false, "-5000"},  // everything below 1000 is unscaled
        {-5000, true, "-5000.0"},
        {0, false, "0"},
        {0, true, "0.0"},
        {999, true, "999.0"},
        {2500, false, "3K"},  // halves away from zero
        {1250, true, "1.3K"},
        {1249, true, "1.2K"},
        // 1.05f is 1.0499999523...; rounded from its 7-digit form "1.050000" it shows 1.1.
        {1050, true, "1.1K"},
        {999949, true, "999.9K"},
        {999950, true, "1000.0K"},  // the carry runs through every digit
        {999999, true, "1000.0K"},
        {999999999, true, "1000.0M"},  // 999.999999 is 1000 as a float
        {1000000000, false, "1B"},
        // Unscaled amounts are floats too: only 7 significant digits survive.
        {INT_MIN, false, "-2147484000"},
    };
    for (const Case& c : cases) {
        // Several amounts appear both with and without decimals, so the trace has to name the flag
        // as well.
        SCOPED_TRACE(std::to_string(c.num) + (c.decimals ? " with decimals" : " without decimals"));
        EXPECT_EQ(V::KMBMaker(c.num, c.decimals), c.expected);
    }
}

TEST(Vesk2LibraryTest, KMBMakerDoubleCutsToOneDecimalTowardMinusInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double num;
        const char* expected;
    };
    // The value is scaled, cut at one decimal with a floor, and then printed. 1299 becomes 1.299,
    // in tenths 12.99, floored to 12, shown as "1.2K"; -1.25 is -12.5 tenths, floored to -13,
    // shown as "-1.3". There is no unit above "B", so 1e12 shows as "1000.0B". Minus infinity is
    // below 1000 and therefore gets no suffix, unlike plus infinity.
    const Case cases[] = {
        // clang-format off
        {999, "999.0"},
        {1299, "1.2K"},  // cut, not rounded up
        {999999, "999.9K"},
        {1e6, "1.0M"},
        {-1.25, "-1.3"},  // the floor goes down, away from zero, for negatives
        {0, "0.0"},
        {-0.0, "0.0"},
        {0.05, "0.0"},
        {-0.04, "-0.1"},
        {-5000, "-5000.0"},
        {1999.99, "1.9K"},
        {999999999, "999.9M"},
        {1e9, "1.0B"},
        {1e12, "1000.0B"},
        {std::nan(""), "NaNB"},  // fails every "below" test, so it lands under "B"
        {inf, "InfinityB"},
        {-inf, "-Infinity"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        EXPECT_EQ(V::KMBMaker(c.num), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Chance rolls and fractions

TEST(Vesk2LibraryTest, IsWinTheLotteryCertainCases) {
    struct Case {
        int numerator, denominator;
        bool always;
    };
    // A roll wins when the numerator is at least the number drawn from 1 to the denominator. A
    // numerator of 0 or less can thus never win, and one that reaches the denominator always does.
    // The INT_MAX rows matter because the exclusive upper bound, denominator + 1, does not fit in
    // an int there.
    const Case cases[] = {
        // clang-format off
        {0, 5, false},
        {5, 5, true},
        {1, 0, true},  // the draw between bounds 1 and 1 yields 1
        {7, 5, true},
        {-1, 3, false},
        {0, 0, false},
        {1, -3, true},  // a negative denominator draws 1 too
        {INT_MAX, INT_MAX, true},
        {0, INT_MAX, false},
        // clang-format on
    };
    eng::Random::InitState(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        // Repeating the roll turns "always" and "never" into something checkable; a single roll
        // could agree by luck.
        for (int i = 0; i < 200; ++i) ASSERT_EQ(V::IsWinTheLottery(c.numerator, c.denominator), c.always);
    }
}

TEST(Vesk2LibraryTest, IsWinTheLotteryIsOneDrawFromOneToDenominator) {
    // Replaying the generator: each roll is exactly "numerator >= Range(1, denominator + 1)".
    constexpr int kRolls = 300;
    // The first pass records the raw draws. Range excludes its upper bound for ints, so Range(1,
    // 11) yields 1 to 10, the same numbers a roll with denominator 10 uses.
    eng::Random::InitState(2024);
    std::vector<int> draws;
    for (int i = 0; i < kRolls; ++i) draws.push_back(eng::Random::Range(1, 11));

    // Seeding with the same number rewinds the generator. If a roll used more or fewer than one
    // draw, the results would soon drift away from the recorded list.
    eng::Random::InitState(2024);
    int wins = 0;
    for (int i = 0; i < kRolls; ++i) {
        bool won = V::IsWinTheLottery(3, 10);
        ASSERT_EQ(won, 3 >= draws[static_cast<size_t>(i)]) << "roll " << i;
        wins += won;
    }
    // Both outcomes must occur, or the comparison above would have tested only one side of the
    // condition.
    EXPECT_GT(wins, 0);
    EXPECT_LT(wins, kRolls);

    // The decimal form rolls the same fraction the same way.
    eng::Random::InitState(2024);
    // 0.3 reduces to 3/10, so the recorded draws apply to this overload unchanged.
    for (int i = 0; i < kRolls; ++i)
        ASSERT_EQ(V::IsWinTheLottery(0.3), 3 >= draws[static_cast<size_t>(i)]) << "roll " << i;
    // A negative decimal becomes {1, -2}: the draw is always 1, so it always wins.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(V::IsWinTheLottery(-0.5));
}

TEST(Vesk2LibraryTest, DicimalToFraction) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double num;
        int numerator, denominator;
    };
    // The number is scaled by ten until it is whole, then both parts are divided by their FindGCD:
    // 0.15 becomes 15/100, the divisor is 5, and the result is 3/20. For -0.5 the parts are -5 and
    // 10 and the divisor is -5, which moves the minus sign to the denominator: 1/-2. Values too
    // large for an int are clamped to plus or minus INT_MAX over 1, and NaN gives 0/1.
    const Case cases[] = {
        {0.5, 1, 2},
        {0.25, 1, 4},
        {0.15, 3, 20},
        {0.6, 3, 5},
        {0.125, 1, 8},
        {2.0, 2, 1},
        {0, 0, 1},
        {3, 3, 1},
        {0.35, 7, 20},
        {-3, -3, 1},
        {-0.5, 1, -2},  // FindGCD's sign comes through
        {-0.25, 1, -4},
        // Never whole at double precision: stopped at nine decimals and rounded.
        {0.07, 7, 100},
        {1.0 / 3.0, 333333333, 1000000000},
        // Not whole by the float test, but one step of scaling finds the half.
        {123456789.5, 246913579, 2},
        // Stopped after one decimal: the next step would leave the int range.
        {200000000.07, 2000000001, 10},
        {nan, 0, 1},
        {1e10, INT_MAX, 1},
        {-1e10, -INT_MAX, 1},
        {inf, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // The result is read by position: numerator first, denominator second.
        auto f = V::DicimalToFraction(c.num);
        EXPECT_EQ(f[0], c.numerator);
        EXPECT_EQ(f[1], c.denominator);
    }
}

TEST(Vesk2LibraryTest, FindGCD) {
    struct Case {
        int a, b, expected;
    };
    // Repeated remainders explain the signs: 4 and -6 go to -6 and 4, then 4 and -2, then -2 and
    // 0, giving -2. A zero on one side returns the other argument, and two zeros give 0. INT_MIN
    // with -1 is special because the quotient does not fit in an int. DicimalToFraction relies on
    // these signs.
    const Case cases[] = {
        // clang-format off
        {12, 18, 6}, {18, 12, 6}, {17, 5, 1},
        {0, 7, 7}, {7, 0, 7}, {0, 0, 0},
        {-4, 6, 2}, {4, -6, -2},  // the sign follows the last dividend
        {INT_MIN, -1, -1},  // would trap if divided
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(V::FindGCD(c.a, c.b), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Enumerations

TEST(Vesk2LibraryTest, GetEnumDescriptionFallsBackToNameThenNumber) {
    using shapes::Shape;
    // The lookup tries the description, then the name, then the number, and moves on whenever a
    // stage is absent or returns null. SQUARE stops at its name, while the value 7 gets null from
    // both functions and prints as "7".
    EXPECT_EQ(V::GetEnumDescription(Shape::CIRCLE), "Round Obj");
    EXPECT_EQ(V::GetEnumDescription(Shape::TRIANGLE), "Three Corner Obj");
    EXPECT_EQ(V::GetEnumDescription(Shape::SQUARE), "SQUARE");
    EXPECT_EQ(V::GetEnumDescription(static_cast<Shape>(7)), "7");
    EXPECT_EQ(V::GetEnumDescription(shapes::PLAIN_B), "1");
    EXPECT_EQ(V::GetEnumDescription(Grid::Cell::WALL), "Wall Obj");
    EXPECT_EQ(V::GetEnumDescription(Grid::Cell::EMPTY), "EMPTY");
    EXPECT_EQ(V::GetEnumDescription(Fuel::WIND), "Wind Obj");
    EXPECT_EQ(V::GetEnumDescription(Fuel::COAL), "0");  // no names declared: the number
}

TEST(Vesk2LibraryTest, GetEnumValueReadsMemberNames) {
    using shapes::Shape;
    // Text is matched against member names and the answer is an optional, so an unknown text gives
    // nullopt instead of some default member. This is narrower than GetEnumDescription, whose
    // output cannot always be read back.
    EXPECT_EQ(V::GetEnumValue<Shape>("TRIANGLE"), Shape::TRIANGLE);
    EXPECT_EQ(V::GetEnumValue<Shape>("CIRCLE"), Shape::CIRCLE);
    EXPECT_EQ(V::GetEnumValue<Shape>("Round Obj"), std::nullopt);  // descriptions are not names
    EXPECT_EQ(V::GetEnumValue<Grid::Cell>("WALL"), Grid::Cell::WALL);
    EXPECT_EQ(V::GetEnumValue<shapes::Plain>("PLAIN_A"), std::nullopt);  // no names declared
    // The integer overload takes the underlying value; SQUARE is the second enumerator, so it is
    // 1.
    EXPECT_EQ(V::GetEnumValue<Shape>(1), Shape::SQUARE);
}

// ---------------------------------------------------------------------------------------------
// Positions

TEST(Vesk2LibraryTest, LerpByDistanceWalksAFixedDistance) {
    struct Case {
        Vec3 a, b;
        float x;
        Vec3 expected;
    };
    // The last argument is a distance in units, not a fraction. From the origin towards (3, 4, 0),
    // which is 5 away, the direction is (0.6, 0.8, 0), so 10 units end at (6, 8, 0) and 2.5 at
    // (1.5, 2, 0). Negative distances walk backwards. Points that coincide or nearly so have no
    // usable direction, and the start is returned.
    const Case cases[] = {
        // clang-format off
        {{0, 0, 0}, {3, 4, 0}, 10, {6, 8, 0}},  // beyond B
        {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
        {{1, 1, 1}, {1, 1, 4}, -2, {1, 1, -1}},  // behind A
        {{1, 2, 3}, {1, 2, 3}, 5, {1, 2, 3}},  // same point: stays
        {{1, 2, 3}, {1.000005f, 2, 3}, 5, {1, 2, 3}},  // closer than the epsilon: stays
        // clang-format on
    };
    for (const Case& c : cases) ExpectVecNear(V::LerpByDistance(c.a, c.b, c.x), c.expected, 1e-5f);
}

TEST(Vesk2LibraryTest, GetPointByLerpLineExtrapolates) {
    const Vec3 start{1, 2, 3}, end{3, 6, -1};
    struct Case {
        float percent;
        Vec3 expected;
    };
    // Here the parameter is a fraction of the way, with 1 meaning the end point, and it is not
    // clamped. The difference is (2, 4, -4), so 2 gives (1 + 4, 2 + 8, 3 - 8) = (5, 10, -5), and
    // -1 goes the same distance the other way.
    const Case cases[] = {
        {0, {1, 2, 3}}, {1, {3, 6, -1}}, {0.5f, {2, 4, 1}}, {2, {5, 10, -5}}, {-1, {-1, -2, 7}}};
    for (const Case& c : cases)
        ExpectVecNear(V::GetPointByLerpLine(start, end, c.percent), c.expected, 1e-5f);
}

TEST(Vesk2LibraryTest, RemapIsUnclamped) {
    struct Case {
        float from, fromMin, fromMax, toMin, toMax, expected;
    };
    // The position within the source range is carried over to the target range, even outside 0 to
    // 1. For 2 in 1..3 that position is 0.5, and half way from 10 to 0 is 5. Reversed ranges need
    // no special case, since the signs cancel: (0 - 10) / (0 - 10) = 1.
    const Case cases[] = {
        // clang-format off
        {5, 0, 10, 0, 100, 50},
        {15, 0, 10, 0, 100, 150},
        {-5, 0, 10, 0, 100, -50},
        {0, 10, 0, 0, 1, 1},  // reversed source range
        {2, 1, 3, 10, 0, 5},  // reversed target range
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(V::Remap(c.from, c.fromMin, c.fromMax, c.toMin, c.toMax), c.expected);
    // An empty source range divides by zero.
    EXPECT_TRUE(std::isinf(V::Remap(2, 1, 1, 0, 1)));
    // The numerator is zero here too, and 0/0 is NaN, whereas the call above divides a nonzero
    // value by zero and gets infinity.
    EXPECT_TRUE(std::isnan(V::Remap(1, 1, 1, 0, 1)));
}

TEST(Vesk2LibraryTest, GetEulerAnglesComparator) {
    struct Case {
        float angle, expected;
    };
    // Angles are brought into the range from 0 up to but not including 360, so -90 becomes 270,
    // 719 becomes 359 and a whole turn becomes 0. Fractions must survive, as -0.5 giving 359.5
    // shows.
    const Case cases[] = {{-90, 270}, {400, 40}, {270, 270}, {0, 0},           {179, 179},
                          {180, 180}, {-360, 0}, {719, 359}, {359.5f, 359.5f}, {-0.5f, 359.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(V::GetEulerAnglesComparator(c.angle), c.expected) << c.angle;
}

TEST(Vesk2LibraryTest, ToVec2DropsZ) {
    EXPECT_EQ(V::ToVec2({1.5f, -2, 9}), (Vec2{1.5f, -2}));
}

// Separate from the plain tests because these need a running scene, reached through scene(), and
// in one case frames to pass.
class Vesk2LibrarySceneTest : public test::EngineTest {};

TEST_F(Vesk2LibrarySceneTest, MoveObjectWorldAndLocal) {
    // Under a turned and scaled parent, a world move and a local move of the same numbers differ.
    GameObject* parent = scene().CreateObject("parent");
    parent->SetPosition({10, 0, 0});
    // With a quarter turn about z and a scale of 2, the child's local (1, 0, 0) ends up at world
    // (10, 2, 0). A helper that mixed up the two coordinate systems could not pass both halves of
    // the test.
    parent->SetLocalEulerAngles({0, 0, 90});
    parent->SetLocalScale({2, 2, 2});
    GameObject* child = scene().CreateObject("child", parent);
    child->SetLocalPosition({1, 0, 0});

    const Vec3 world = child->position();
    V::MoveObjectCoordinate(child, 1, 2, 3);
    ExpectVecNear(child->position(), world + Vec3{1, 2, 3}, 1e-4f);

    const Vec3 local = child->localPosition();
    V::MoveObjectLocalCoordinate(child, 1, 2, 3);
    ExpectVecNear(child->localPosition(), local + Vec3{1, 2, 3}, 1e-4f);
    // One local unit along x is two world units along y under this parent.
    const Vec3 before = world + Vec3{1, 2, 3};
    // The local step (1, 2, 3) is first scaled to (2, 4, 6) and then turned by 90 degrees about z,
    // which maps x, y to -y, x. The world step is therefore (-4, 2, 6).
    ExpectVecNear(child->position(), before + Vec3{-4, 2, 6}, 1e-4f);
}

TEST_F(Vesk2LibrarySceneTest, GetReflectDirectionMirrorsAboutTheHitNormal) {
    GameObject* wall = scene().CreateObject("wall");
    wall->SetPosition({0, 0, 10});
    wall->SetLayer(7);  // every layer counts
    // The box spans -2 to 2 in x and y and 9 to 11 in z. The slanted ray (0.2, 0, 1) reaches z = 9
    // at x = 1.8, just inside the front face, so only its z component is turned round.
    wall->AddComponent<eng::BoxCollider>()->size = {4, 4, 2};

    ExpectVecNear(V::GetReflectDirection({0, 0, 0}, {0.2f, 0, 1}), {0.2f, 0, -1}, 1e-5f);
    ExpectVecNear(V::GetReflectDirection({0, 0, 0}, {0, 0, 3}), {0, 0, -3}, 1e-5f);   // length is kept
    // This ray starts beside the box at its own depth and meets the face at x = 2 with y = 1.5.
    // That normal points along x, so x is flipped and y is kept.
    ExpectVecNear(V::GetReflectDirection({5, 0, 10}, {-2, 1, 0}), {2, 1, 0}, 1e-5f);  // side face
    // No hit: unchanged.
    ExpectVecNear(V::GetReflectDirection({0, 0, 0}, {0, 0, -1}), {0, 0, -1}, 1e-5f);
    // This direction runs along z = 0 and never comes near the wall.
    ExpectVecNear(V::GetReflectDirection({0, 0, 0}, {1, 0, 0}), {1, 0, 0}, 1e-5f);
}

TEST_F(Vesk2LibrarySceneTest, GetSphereCollidersSeesEveryLayer) {
    GameObject* a = scene().CreateObject("a");
    a->SetLayer(3);
    auto* ca = a->AddComponent<eng::SphereCollider>();
    GameObject* b = scene().CreateObject("b");
    b->SetPosition({5, 0, 0});
    b->AddComponent<eng::SphereCollider>();
    GameObject* c = scene().CreateObject("c");
    c->SetPosition({0, 1, 0});
    c->SetLayer(30);
    auto* cc = c->AddComponent<eng::BoxCollider>();
    // The sphere is the shape of the query, not a filter on the collider type, so the box collider
    // is found too. The object 5 units away is left out. Comparing vectors also fixes the order of
    // the result, which here is the order of creation.
    EXPECT_EQ(V::GetSphereColliders({0, 0, 0}, 1), (std::vector<eng::Collider*>{ca, cc}));
}

// ---------------------------------------------------------------------------------------------
// 2D physics and collider shaping

TEST_F(Vesk2LibrarySceneTest, AddExplosionForce) {
    using eng::ForceMode2D;
    struct Case {
        const char* name;
        Vec2 body;
        float force, radius, upwards;
        ForceMode2D mode;
        Vec2 expectedForce, expectedImpulse;
    };
    // The body column is the offset from the explosion. (3, 4) has length 5 and direction (0.6,
    // 0.8), so force 2 gives (1.2, 1.6). The strength fades over the last unit before the radius:
    // with radius 5.5, half a unit remains and the push is halved. The upwards value is added to y
    // before the direction is taken, so (3, 0) with 4 becomes (3, 4). A zero offset has no
    // direction and yields no push.
    const Case cases[] = {
        {"well inside: full strength", {3, 4}, 2, 10, 0, ForceMode2D::Force, {1.2f, 1.6f}, {}},
        {"within the last unit: partial", {3, 4}, 2, 5.5f, 0, ForceMode2D::Force, {0.6f, 0.8f}, {}},
        {"at the radius: nothing", {3, 4}, 2, 5, 0, ForceMode2D::Force, {}, {}},
        {"beyond the radius: nothing", {3, 4}, 2, 4, 0, ForceMode2D::Force, {}, {}},
        {"upwards modifier bends the push", {3, 0}, 1, 10, 4, ForceMode2D::Force, {0.6f, 0.8f}, {}},
        {"upwards modifier cancelling the offset", {0, 4}, 1, 10, -4, ForceMode2D::Force, {}, {}},
        {"at the very point: nothing", {0, 0}, 5, 10, 0, ForceMode2D::Force, {}, {}},
        {"at the very point with a modifier: straight up", {0, 0}, 5, 10, 1, ForceMode2D::Force, {0, 5}, {}},
        {"impulse", {3, 4}, 2, 10, 0, ForceMode2D::Impulse, {}, {1.2f, 1.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = scene().CreateObject("body");
        // The explosion sits away from the origin, so a helper that used the body's position
        // instead of its offset would fail.
        o->SetPosition({c.body.x + 1, c.body.y - 2, 0});  // explosion at (1, -2)
        auto* body = o->AddComponent<eng::Rigidbody2D>();
        body->mass = 2;
        V::AddExplosionForce(body, c.force, {1, -2}, c.radius, c.upwards, c.mode);
        EXPECT_NEAR(body->force.x, c.expectedForce.x, 1e-5f);
        EXPECT_NEAR(body->force.y, c.expectedForce.y, 1e-5f);
        EXPECT_NEAR(body->impulse.x, c.expectedImpulse.x, 1e-5f);
        EXPECT_NEAR(body->impulse.y, c.expectedImpulse.y, 1e-5f);
        // An impulse changes the velocity at once by impulse divided by mass: 1.2 / 2 = 0.6. In
        // the Force rows the expected impulse is zero, so the velocity must still be zero here.
        EXPECT_NEAR(body->velocity.x, c.expectedImpulse.x / 2, 1e-5f);
        EXPECT_NEAR(body->velocity.y, c.expectedImpulse.y / 2, 1e-5f);
        // Turning a zero-length offset into a direction would divide 0 by 0, which this check
        // rules out for the rows placed at the explosion point.
        EXPECT_FALSE(std::isnan(body->velocity.x) || std::isnan(body->force.x));
        scene().Destroy(o);
    }
}

TEST_F(Vesk2LibrarySceneTest, EC2PCReplacesTheEdgeByAOnePathPolygon) {
    GameObject* o = scene().CreateObject("ground");
    auto* edge = o->AddComponent<eng::EdgeCollider2D>();
    const std::vector<Vec2> strip{{0, 0}, {1, 1}, {2, 0}, {3, 2}};
    edge->points = strip;

    eng::PolygonCollider2D* poly = V::EC2PC(edge);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->gameObject(), o);
    EXPECT_EQ(poly->points(), strip);
    // The strip has to arrive as one path with its points in the same order; split or reordered
    // points would change the outline.
    EXPECT_EQ(poly->pathCount(), 1);
    EXPECT_EQ(poly->GetPath(0), strip);
    // The edge collider is disabled at once but removed only when a frame passes, so both
    // colliders exist on the object for a moment without both being active.
    EXPECT_FALSE(edge->IsActiveAndEnabled());  // on its way out

    // The handle is taken before the frame runs because the raw pointer must not be used once the
    // collider has been destroyed; the handle can still be asked whether its target exists.
    eng::Handle<eng::EdgeCollider2D> edgeHandle = edge;
    Frames(1);
    EXPECT_FALSE(edgeHandle);
    EXPECT_EQ(o->GetComponent<eng::EdgeCollider2D>(), nullptr);
    EXPECT_EQ(o->GetComponent<eng::PolygonCollider2D>(), poly);
    EXPECT_EQ(V::EC2PC(nullptr), nullptr);
}

TEST_F(Vesk2LibrarySceneTest, AddPolyColliderFromMeshUsesTheTriangleList) {
    const eng::Mesh quad{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, {0, 1, 2, 2, 1, 3}, {}};
    // Each entry of the triangle list contributes one point, with z dropped. The list 0, 1, 2, 2,
    // 1, 3 therefore gives six points from four vertices, and the shared vertices 1 and 2 appear
    // twice.
    const std::vector<Vec2> expected{{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};

    // Without a polygon collider: one is added.
    GameObject* a = scene().CreateObject("a");
    a->AddComponent<eng::MeshFilter>()->mesh = quad;
    eng::PolygonCollider2D* pa = V::AddPolyColliderFromMesh(a);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->points(), expected);

    // With one: that one is reshaped, no second is added.
    GameObject* b = scene().CreateObject("b");
    b->AddComponent<eng::MeshFilter>()->mesh = quad;
    auto* existing = b->AddComponent<eng::PolygonCollider2D>();
    // A point that is not in the mesh goes in first, so the comparison further down shows that the
    // old outline is replaced and not extended.
    existing->SetPoints({{9, 9}});
    EXPECT_EQ(V::AddPolyColliderFromMesh(b), existing);
    EXPECT_EQ(b->GetComponents<eng::PolygonCollider2D>().size(), 1u);
    EXPECT_EQ(existing->points(), expected);

    // A triangle list naming a vertex the mesh lacks: logged, points untouched.
    eng::LogRecorder log;
    // The mesh has vertices 0 to 3, so 4 is the first invalid index. Two valid ones stand before
    // it, which means the list must be checked before any points are written for the old outline
    // to survive. The collider is still returned.
    b->GetComponent<eng::MeshFilter>()->mesh.triangles = {0, 1, 4};
    EXPECT_EQ(V::AddPolyColliderFromMesh(b), existing);
    EXPECT_TRUE(log.Contains("vertex 4"));
    EXPECT_EQ(existing->points(), expected);

    // No mesh filter: logged, nothing added.
    GameObject* c = scene().CreateObject("c");
    // Without a mesh filter the helper must give up before adding a polygon collider, or the
    // object would be left with an empty one.
    EXPECT_EQ(V::AddPolyColliderFromMesh(c), nullptr);
    EXPECT_EQ(c->GetComponent<eng::PolygonCollider2D>(), nullptr);
    EXPECT_TRUE(log.Contains("has no MeshFilter"));
}

// ---------------------------------------------------------------------------------------------
// Random selection and collections

TEST(Vesk2LibraryTest, GenerateExcludeRandomIntStaysInRangeAndAvoidsTheList) {
    struct Case {
        int min, max;
        std::vector<int> exclude;
        std::set<int> allowed;
    };
    // Both bounds are inclusive, and excluded values outside the range, like the 40, have no
    // effect. The last two rows sit at the limits of int, where max + 1 or a naive range size
    // would overflow.
    const Case cases[] = {
        {3, 6, {4}, {3, 5, 6}},  // max is reachable
        {0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {9}},
        {-3, -1, {-2, 40}, {-3, -1}},
        {5, 5, {}, {5}},
        {INT_MAX - 1, INT_MAX, {INT_MAX - 1}, {INT_MAX}},  // no overflow at the top
        {INT_MIN, INT_MIN + 1, {INT_MIN + 1}, {INT_MIN}},
    };
    eng::Random::InitState(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        std::set<int> seen;
        // Many draws are needed because the check works both ways: nothing forbidden may appear,
        // and every allowed value must turn up at least once.
        for (int i = 0; i < 300; ++i) {
            int v = V::GenerateExcludeRandomInt(c.min, c.max, c.exclude);
            ASSERT_TRUE(c.allowed.count(v)) << v;
            seen.insert(v);
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST(Vesk2LibraryTest, GenerateExcludeRandomIntRedrawsLikeTheGenerator) {
    const std::vector<int> exclude{2, 5, 7};
    eng::Random::InitState(77);
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i) {
        int v;
        // The model draws from 1 to 8 and simply draws again on an excluded value. Since the whole
        // sequence has to match, the helper must use up the rejected draws too; picking from a
        // filtered list would give different numbers.
        do v = eng::Random::Range(1, 9);
        while (std::find(exclude.begin(), exclude.end(), v) != exclude.end());
        expected.push_back(v);
    }
    eng::Random::InitState(77);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(V::GenerateExcludeRandomInt(1, 8, exclude), expected[static_cast<size_t>(i)]);
}

TEST(Vesk2LibraryTest, GenerateExcludeRandomIntWithNothingLeftReturnsMinInsteadOfHanging) {
    struct Case {
        int min, max;
        std::vector<int> exclude;
    };
    // When nothing remains, min is returned even though it is itself excluded in these rows, so a
    // caller cannot tell from the value alone. The second row has min above max, a range with no
    // values, and is treated the same way.
    const Case cases[] = {{2, 4, {4, 2, 3, 3}}, {5, 1, {5}}, {7, 7, {7}}};
    for (const Case& c : cases) {
        // A new recorder for each row keeps a message from an earlier row from satisfying the
        // check.
        eng::LogRecorder log;
        EXPECT_EQ(V::GenerateExcludeRandomInt(c.min, c.max, c.exclude), c.min);
        EXPECT_TRUE(log.Contains("excluded"));
    }
    // Duplicates in a long list do not fool the check.
    EXPECT_EQ(V::GenerateExcludeRandomInt(1, 3, {1, 1, 1, 2, 2, 2}), 3);
}

TEST(Vesk2LibraryTest, GetRandomRangedPartListOverTwoValuesIsAlwaysOneThenZero) {
    for (int seed = 0; seed < 20; ++seed) {
        eng::Random::InitState(seed);
        // With two values there is one swap, and its partner is drawn from Range(0, 1), which can
        // only be 0. The order is therefore reversed for every seed.
        EXPECT_EQ(V::GetRandomRangedPartList(0, 1, 2), (std::vector<int>{1, 0})) << seed;
        EXPECT_EQ(V::GetRandomRangedPartList(0, 1, 1), (std::vector<int>{1})) << seed;
    }
}

TEST(Vesk2LibraryTest, GetRandomRangedPartListIsACyclicPermutationPrefix) {
    for (int seed = 0; seed < 30; ++seed) {
        eng::Random::InitState(seed);
        std::vector<int> full = V::GetRandomRangedPartList(10, 29, 20);
        ASSERT_EQ(full.size(), 20u);
        std::vector<int> sorted = full;
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < 20; ++k) {
            ASSERT_EQ(sorted[static_cast<size_t>(k)], 10 + k);  // each value once
            // The partner of each swap is always a lower position, so the shuffle forms one single
            // cycle and no value can stay where it started. An ordinary shuffle would fail here
            // for some seeds.
            ASSERT_NE(full[static_cast<size_t>(k)], 10 + k);    // and none in its own place
        }
        // A shorter list is the prefix of the same draw.
        eng::Random::InitState(seed);
        // The whole range is shuffled before the list is cut, so the amount has no influence on
        // the draws, and the same seed gives the same beginning.
        std::vector<int> part = V::GetRandomRangedPartList(10, 29, 7);
        EXPECT_EQ(part, std::vector<int>(full.begin(), full.begin() + 7));
    }
}

TEST(Vesk2LibraryTest, GetRandomRangedPartListReplaysTheSwaps) {
    eng::Random::InitState(42);
    std::vector<int> expected{5, 6, 7, 8, 9, 10, 11, 12};
    // Range leaves out its upper bound, so position i is swapped with one of 0 to i - 1 and never
    // with itself. Walking the other way, or allowing i, would use different draws and break the
    // comparison.
    for (int i = 7; i >= 1; --i)
        std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(eng::Random::Range(0, i))]);
    // Cut only after all swaps are done, as the values near the end take part in them.
    expected.resize(5);
    eng::Random::InitState(42);
    EXPECT_EQ(V::GetRandomRangedPartList(5, 12, 5), expected);
}

TEST(Vesk2LibraryTest, GetRandomRangedPartListAmountsOutsideTheRange) {
    // An amount of zero or less and a reversed range all give an empty list rather than an error.
    EXPECT_TRUE(V::GetRandomRangedPartList(0, 9, 0).empty());
    EXPECT_TRUE(V::GetRandomRangedPartList(0, 9, -3).empty());
    EXPECT_TRUE(V::GetRandomRangedPartList(9, 0, 2).empty());
    std::vector<int> all = V::GetRandomRangedPartList(0, 4, 50);  // clipped to the five there are
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Vesk2LibraryTest, ShufflePermutesInPlaceWithForwardDraws) {
    std::vector<std::string> original;
    for (int i = 0; i < 12; ++i) original.push_back("item" + std::to_string(i));

    eng::Random::InitState(9);
    std::vector<std::string> expected = original;
    // Unlike the part list above, this one walks forward and may draw i itself, so an item can
    // keep its place. The last call, Range(11, 12), can only return 11, but it stays in the model
    // to follow the same loop.
    for (int i = 0; i < 12; ++i)
        std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(eng::Random::Range(i, 12))]);

    eng::Random::InitState(9);
    std::vector<std::string> list = original;
    V::Shuffle(list);
    EXPECT_EQ(list, expected);
    EXPECT_NE(list, original);
    // Sorting both lists and comparing them shows that no item was lost or doubled; this also
    // changes `original`, so it comes last.
    std::sort(list.begin(), list.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(list, original);

    // An empty list draws nothing.
    eng::Random::InitState(3);
    std::vector<int> empty;
    V::Shuffle(empty);
    // The next raw value equals the first value after a fresh seed only if the shuffle left the
    // generator alone.
    uint32_t next = eng::Random::NextU32();
    eng::Random::InitState(3);
    EXPECT_EQ(next, eng::Random::NextU32());
}

// The counter tells a clone from a copy: copying keeps the count at 0, while Clone returns it
// raised by one. A count of 2 would mean that a value was cloned twice.
struct Counted {
    int value = 0;
    int clones = 0;
    Counted Clone() const { return {value, clones + 1}; }
};
// Clone returns a new shared pointer, so a map of pointers ends up with objects of its own instead
// of sharing the old ones.
struct Node {
    int value = 0;
    std::shared_ptr<Node> Clone() const { return std::make_shared<Node>(*this); }
};
// A comparer with state, so a copy that fell back to a default-made comparer would be caught.
struct NameLess {
    bool ignoreCase = false;
    bool operator()(const std::string& a, const std::string& b) const {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        auto fold = [this](char c) { return ignoreCase ? std::tolower(static_cast<unsigned char>(c)) : c; };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return fold(x) < fold(y); });
    }
};

TEST(Vesk2LibraryTest, CloneDictionaryKeepsOrderAndClonesValues) {
    // The insertion-ordered form: a sequence of pairs, order kept exactly.
    std::vector<std::pair<std::string, Counted>> ordered{{"zeta", {1}}, {"alpha", {2}}, {"mid", {3}}};
    // This input is a vector of pairs, not a map, so the helper has to accept any container of
    // pairs and hand back the same kind. The keys are deliberately unsorted, which would expose a
    // detour through a sorted map.
    auto copy = V::CloneDictionaryCloningValues(ordered);
    ASSERT_EQ(copy.size(), 3u);
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_EQ(copy[i].first, ordered[i].first);
        EXPECT_EQ(copy[i].second.value, ordered[i].second.value);
        EXPECT_EQ(copy[i].second.clones, 1);  // cloned, not copied
    }

    // Pointer-like values: the pointee is cloned; the comparer comes along.
    std::map<std::string, std::shared_ptr<Node>, NameLess> byName(NameLess{true});
    byName["Red"] = std::make_shared<Node>(Node{1});
    byName["blue"] = std::make_shared<Node>(Node{2});
    // A null value has to come through as null; calling Clone on it would crash.
    byName["none"] = nullptr;
    auto cloned = V::CloneDictionaryCloningValues(byName);
    ASSERT_EQ(cloned.size(), 3u);
    // An ASSERT, because operator[] in the lines below would quietly insert a null entry for a
    // missing key, and reading through it would crash.
    ASSERT_TRUE(cloned.count("RED"));  // found through the copied comparer
    EXPECT_NE(cloned["RED"], byName["Red"]);
    EXPECT_EQ(cloned["RED"]->value, 1);
    EXPECT_EQ(cloned["BLUE"]->value, 2);
    EXPECT_EQ(cloned["none"], nullptr);
    // Changing the clone and finding the source untouched proves that the two maps do not share
    // the object.
    cloned["RED"]->value = 99;
    EXPECT_EQ(byName["Red"]->value, 1);

    std::unordered_map<int, std::shared_ptr<Node>> byId{{7, std::make_shared<Node>(Node{70})}};
    auto clonedIds = V::CloneDictionaryCloningValues(byId);
    ASSERT_EQ(clonedIds.size(), 1u);
    EXPECT_NE(clonedIds.at(7), byId.at(7));
    EXPECT_EQ(clonedIds.at(7)->value, 70);

    // Plain values are their own clones.
    std::vector<std::pair<int, int>> plain{{3, 30}, {1, 10}};
    EXPECT_EQ(V::CloneDictionaryCloningValues(plain), plain);
}

// ---------------------------------------------------------------------------------------------
// Materials

TEST(Vesk2LibraryTest, GetFixedGradualMaterialsListStopsShortOfTheTarget) {
    eng::Material from;
    from.name = "from";
    from.color = {0, 0, 0, 0.5f};
    from.texture = "stripes";
    // A name, a texture and an extra property are set so that a helper building blank materials
    // and filling in only the colour would be noticed.
    from.SetFloat("_Glossiness", 0.3f);
    eng::Material to;
    to.color = {1, 1, 1, 1};

    // The way from one colour to the other is divided into count + 2 parts, and step i lies (i +
    // 1) / (count + 2) along it. Two steps therefore sit at 1/4 and 2/4, and the target is never
    // reached. Alpha is not blended: it stays at the source's 0.5 although the target has 1.
    auto greys = V::GetFixedGradualMaterialsList(from, to, 2);
    ASSERT_EQ(greys.size(), 2u);
    ExpectRgbaNear(greys[0]->color, {0.25f, 0.25f, 0.25f, 0.5f});
    ExpectRgbaNear(greys[1]->color, {0.5f, 0.5f, 0.5f, 0.5f});
    // Each step must be an object of its own, or recolouring one would change the other.
    EXPECT_NE(greys[0], greys[1]);
    for (auto& m : greys) {  // every other setting comes from `from`
        EXPECT_EQ(m->name, "from");
        EXPECT_EQ(m->texture, "stripes");
        EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.3f);
    }
    EXPECT_EQ(from.color, (Rgba{0, 0, 0, 0.5f}));

    from.color = {0.2f, 1, 0, 1};
    to.color = {0.7f, 0, 0, 0};
    auto steps = V::GetFixedGradualMaterialsList(from, to, 3);  // fifths: 1/5, 2/5, 3/5 of the way
    ASSERT_EQ(steps.size(), 3u);
    // Each channel moves on its own: red 0.2 + 0.5 / 5 = 0.3, green 1 - 1 / 5 = 0.8. Alpha stays
    // at 1 even though the target's is 0.
    ExpectRgbaNear(steps[0]->color, {0.3f, 0.8f, 0, 1});
    ExpectRgbaNear(steps[1]->color, {0.4f, 0.6f, 0, 1});
    ExpectRgbaNear(steps[2]->color, {0.5f, 0.4f, 0, 1});

    EXPECT_TRUE(V::GetFixedGradualMaterialsList(from, to, 0).empty());
    EXPECT_TRUE(V::GetFixedGradualMaterialsList(from, to, -1).empty());
}

// ---------------------------------------------------------------------------------------------
// Colours of display components

class Vesk2LibraryColourTest : public test::EngineTest {
  protected:
    // Four different channel values, none of them used by the opaque test colours, so swapped
    // channels or an unwritten one show up in the comparison.
    static constexpr Rgba kStart{0.2f, 0.4f, 0.6f, 0.8f};
    // Two of every kind, so the scene-object forms can be seen to pick the first.
    GameObject* Target() {
        GameObject* o = scene().CreateObject("target");
        for (int i = 0; i < 2; ++i) {
            o->AddComponent<eng::Image>()->color = kStart;
            o->AddComponent<eng::SpriteRenderer>()->color = kStart;
            o->AddComponent<eng::TextMesh>()->color = kStart;
            o->AddComponent<eng::Text>()->color = kStart;
        }
        return o;
    }
    // Collects the colours in the order GetComponents returns them; the tests rely on index 0
    // being the component that GetComponent finds.
    template <class C>
    static std::vector<Rgba> Colours(GameObject* o) {
        std::vector<Rgba> out;
        for (C* c : o->GetComponents<C>()) out.push_back(c->color);
        return out;
    }
};

TEST_F(Vesk2LibraryColourTest, EveryOverloadWritesTheFirstComponent) {
    using eng::Image;
    using eng::SpriteRenderer;
    using eng::Text;
    using eng::TextMesh;
    // Each row pairs a call with a reader for the kind of component it should change, so overloads
    // with quite different signatures can share one loop.
    struct Case {
        const char* name;
        std::function<void(GameObject*)> call;
        std::function<std::vector<Rgba>(GameObject*)> read;
        Rgba expected;
    };
    // The three expected outcomes: four numbers replace everything, three numbers set alpha to 1
    // and do not keep the old 0.8, and a single number changes alpha only and leaves the starting
    // red, green and blue.
    const Rgba rgba{0.1f, 0.3f, 0.5f, 0.7f}, rgb{0.1f, 0.3f, 0.5f, 1}, alpha{0.2f, 0.4f, 0.6f, 0.25f};
    // The table's lambdas capture these lookups by reference, so they have to stay in scope for as
    // long as the table is used.
    auto img = [](GameObject* o) { return o->GetComponent<Image>(); };
    auto spr = [](GameObject* o) { return o->GetComponent<SpriteRenderer>(); };
    auto tm = [](GameObject* o) { return o->GetComponent<TextMesh>(); };
    auto txt = [](GameObject* o) { return o->GetComponent<Text>(); };
    const std::vector<Case> cases = {
        {"image (r,g,b,a)", [&](GameObject* o) { V::ChangeImageColor(img(o), 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<Image>, rgba},
        {"image (r,g,b)", [&](GameObject* o) { V::ChangeImageColor(img(o), 0.1f, 0.3f, 0.5f); },
         Colours<Image>, rgb},
        {"image (a)", [&](GameObject* o) { V::ChangeImageColor(img(o), 0.25f); }, Colours<Image>, alpha},
        {"image object (r,g,b,a)", [](GameObject* o) { V::ChangeImageColor(o, 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<Image>, rgba},
        {"image object (r,g,b)", [](GameObject* o) { V::ChangeImageColor(o, 0.1f, 0.3f, 0.5f); },
         Colours<Image>, rgb},
        {"image object (a)", [](GameObject* o) { V::ChangeImageColor(o, 0.25f); }, Colours<Image>, alpha},
        {"image object (Rgba)", [&](GameObject* o) { V::ChangeImageColor(o, rgba); }, Colours<Image>, rgba},

        {"sprite (r,g,b,a)",
         [&](GameObject* o) { V::ChangeSpriteRendererColor(spr(o), 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<SpriteRenderer>, rgba},
        {"sprite (r,g,b)", [&](GameObject* o) { V::ChangeSpriteRendererColor(spr(o), 0.1f, 0.3f, 0.5f); },
         Colours<SpriteRenderer>, rgb},
        {"sprite (a)", [&](GameObject* o) { V::ChangeSpriteRendererColor(spr(o), 0.25f); },
         Colours<SpriteRenderer>, alpha},
        {"sprite object (r,g,b,a)",
         [](GameObject* o) { V::ChangeSpriteRendererColor(o, 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<SpriteRenderer>, rgba},
        {"sprite object (r,g,b)", [](GameObject* o) { V::ChangeSpriteRendererColor(o, 0.1f, 0.3f, 0.5f); },
         Colours<SpriteRenderer>, rgb},
        {"sprite object (a)", [](GameObject* o) { V::ChangeSpriteRendererColor(o, 0.25f); },
         Colours<SpriteRenderer>, alpha},
        {"sprite object (Rgba)", [&](GameObject* o) { V::ChangeSpriteRendererColor(o, rgba); },
         Colours<SpriteRenderer>, rgba},

        {"text mesh (r,g,b,a)", [&](GameObject* o) { V::ChangeTextMeshColor(tm(o), 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<TextMesh>, rgba},
        {"text mesh (r,g,b)", [&](GameObject* o) { V::ChangeTextMeshColor(tm(o), 0.1f, 0.3f, 0.5f); },
         Colours<TextMesh>, rgb},
        {"text mesh (a)", [&](GameObject* o) { V::ChangeTextMeshColor(tm(o), 0.25f); }, Colours<TextMesh>,
         alpha},
        {"text mesh (Rgba)", [&](GameObject* o) { V::ChangeTextMeshColor(tm(o), rgba); }, Colours<TextMesh>,
         rgba},
        {"text mesh object (r,g,b,a)",
         [](GameObject* o) { V::ChangeTextMeshColor(o, 0.1f, 0.3f, 0.5f, 0.7f); }, Colours<TextMesh>, rgba},
        {"text mesh object (r,g,b)", [](GameObject* o) { V::ChangeTextMeshColor(o, 0.1f, 0.3f, 0.5f); },
         Colours<TextMesh>, rgb},
        {"text mesh object (a)", [](GameObject* o) { V::ChangeTextMeshColor(o, 0.25f); }, Colours<TextMesh>,
         alpha},
        {"text mesh object (Rgba)", [&](GameObject* o) { V::ChangeTextMeshColor(o, rgba); },
         Colours<TextMesh>, rgba},

        {"text (r,g,b,a)", [&](GameObject* o) { V::ChangeTextColor(txt(o), 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<Text>, rgba},
        {"text (r,g,b)", [&](GameObject* o) { V::ChangeTextColor(txt(o), 0.1f, 0.3f, 0.5f); }, Colours<Text>,
         rgb},
        {"text (a)", [&](GameObject* o) { V::ChangeTextColor(txt(o), 0.25f); }, Colours<Text>, alpha},
        {"text (Rgba)", [&](GameObject* o) { V::ChangeTextColor(txt(o), rgba); }, Colours<Text>, rgba},
        {"text object (r,g,b,a)", [](GameObject* o) { V::ChangeTextColor(o, 0.1f, 0.3f, 0.5f, 0.7f); },
         Colours<Text>, rgba},
        {"text object (r,g,b)", [](GameObject* o) { V::ChangeTextColor(o, 0.1f, 0.3f, 0.5f); }, Colours<Text>,
         rgb},
        {"text object (a)", [](GameObject* o) { V::ChangeTextColor(o, 0.25f); }, Colours<Text>, alpha},
        {"text object (Rgba)", [&](GameObject* o) { V::ChangeTextColor(o, rgba); }, Colours<Text>, rgba},
        // Channels are not clamped.
        {"unclamped",
         [](GameObject* o) { V::ChangeTextColor(o, 2, -1, 0.5f, 3); },
         Colours<Text>,
         {2, -1, 0.5f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets an untouched object, otherwise colours written by an earlier call would
        // be counted as changes.
        GameObject* o = Target();
        c.call(o);
        std::vector<Rgba> colours = c.read(o);
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_EQ(colours[0], c.expected);
        EXPECT_EQ(colours[1], kStart);  // the second of the kind is left alone
        // And so is every other kind: exactly one of the eight colours changed.
        int changed = 0;
        // Counting against kStart works because every expected colour differs from it. An overload
        // that wrote to the wrong kind of component as well would raise the count above 1.
        for (const auto& list :
             {Colours<Image>(o), Colours<SpriteRenderer>(o), Colours<TextMesh>(o), Colours<Text>(o)})
            changed +=
                static_cast<int>(std::count_if(list.begin(), list.end(), [](Rgba x) { return x != kStart; }));
        EXPECT_EQ(changed, 1);
        scene().Destroy(o);
    }
}

TEST_F(Vesk2LibraryColourTest, MaterialColour) {
    struct Case {
        const char* name;
        std::function<void(eng::Material*)> call;
        Rgba expected;
    };
    const std::vector<Case> cases = {
        {"Rgba",
         [](eng::Material* m) {
             V::ChangeMaterialColor(m, Rgba{0.1f, 0.3f, 0.5f, 0.7f});
         },
         {0.1f, 0.3f, 0.5f, 0.7f}},
        {"(r,g,b,a)",
         [](eng::Material* m) { V::ChangeMaterialColor(m, 0.1f, 0.3f, 0.5f, 0.7f); },
         {0.1f, 0.3f, 0.5f, 0.7f}},
        {"(r,g,b)",
         [](eng::Material* m) { V::ChangeMaterialColor(m, 0.1f, 0.3f, 0.5f); },
         {0.1f, 0.3f, 0.5f, 1}},
        {"(a)", [](eng::Material* m) { V::ChangeMaterialColor(m, 0.25f); }, {0.2f, 0.4f, 0.6f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Material m;
        m.color = kStart;
        // A second, named colour is set beforehand so that a helper overwriting more than the main
        // colour is caught.
        m.SetColor("_EmissionColor", {1, 1, 0, 1});
        c.call(&m);
        EXPECT_EQ(m.color, c.expected);
        EXPECT_EQ(m.GetColor("_EmissionColor"), (Rgba{1, 1, 0, 1}));  // only the main colour
    }
}

TEST_F(Vesk2LibraryColourTest, MissingTargetsAreLoggedNotFollowed) {
    GameObject* bare = scene().CreateObject("bare");
    // Each row holds the text the log must contain and the call that causes it. The casts on
    // nullptr choose between the overloads for objects and those for components, which report
    // different messages.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"has no Image", [&] { V::ChangeImageColor(bare, 0.5f); }},
        {"has no SpriteRenderer", [&] { V::ChangeSpriteRendererColor(bare, 1, 0, 0); }},
        {"has no TextMesh",
         [&] {
             V::ChangeTextMeshColor(bare, Rgba{1, 0, 0, 1});
         }},
        {"has no Text", [&] { V::ChangeTextColor(bare, 1, 0, 0, 1); }},
        {"no object given", [] { V::ChangeTextColor(static_cast<GameObject*>(nullptr), 0.5f); }},
        {"no component given", [] { V::ChangeImageColor(static_cast<eng::Image*>(nullptr), 1, 1, 1); }},
        {"no component given", [] { V::ChangeMaterialColor(nullptr, 0.5f); }},
    };
    for (const auto& [message, call] : calls) {
        SCOPED_TRACE(message);
        eng::LogRecorder log;
        call();
        // Exactly one entry is demanded: a silent failure and a message logged twice by nested
        // overloads would both fail. It is an ASSERT because the next line reads entry 0.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
        EXPECT_TRUE(log.Contains(message));
    }
}

// ---------------------------------------------------------------------------------------------
// Colour scale

TEST(Vesk2LibraryTest, GetRedToGreenHSVColorGoesByWayOfBlue) {
    struct Case {
        float percent;
        Rgba expected;
    };
    // The hue runs from 120 to 360 degrees as 120 + 240 * percent, at full saturation and value.
    // 0.125 gives 150 degrees, which is green with half blue. The input is not clamped: 1.25 gives
    // 420 degrees, which wraps to 60.
    const Case cases[] = {
        {0, {0, 1, 0, 1}},          // green, 120 degrees
        {0.125f, {0, 1, 0.5f, 1}},  // 150
        {0.25f, {0, 1, 1, 1}},      // cyan, 180
        {0.375f, {0, 0.5f, 1, 1}},  // 210
        {0.5f, {0, 0, 1, 1}},       // blue, 240
        {0.75f, {1, 0, 1, 1}},      // magenta, 300
        {1, {1, 0, 0, 1}},          // red, 360
        {1.25f, {1, 1, 0, 1}},      // past a full turn: wraps to yellow, 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ExpectRgbaNear(V::GetRedToGreenHSVColor(c.percent), c.expected, 1e-5f);
    }
}

TEST(Vesk2LibraryTest, HSVToRGBSaturationAndUnclampedValue) {
    // Hue is given in turns, so 1/3 is 120 degrees, pure green. Saturation 0.5 lifts the other two
    // channels to 1 * (1 - 0.5) = 0.5.
    ExpectRgbaNear(V::HSVToRGB(1.0f / 3.0f, 0.5f, 1), {0.5f, 1, 0.5f, 1}, 1e-5f);
    // The value is not limited to 1, so colours brighter than full intensity pass through.
    ExpectRgbaNear(V::HSVToRGB(0, 1, 2), {2, 0, 0, 1}, 1e-5f);
    // With zero saturation the hue no longer matters, and all three channels equal the value.
    ExpectRgbaNear(V::HSVToRGB(0.7f, 0, 0.4f), {0.4f, 0.4f, 0.4f, 1}, 1e-5f);
    // Minus a sixth of a turn is -60 degrees, which wraps to 300, magenta.
    ExpectRgbaNear(V::HSVToRGB(-1.0f / 6.0f, 1, 1), {1, 0, 1, 1}, 1e-5f);  // negative hues wrap too
}

}  // namespace
