/*
 * Puts plain arguments and engine objects through short calculations: amounts to text, chances to
 * draws, offsets to positions and forces, colours to components. Both KMBMaker overloads pick a
 * unit and leave the digits to FormatPattern; the chance roll and the excluding draw share
 * DrawInclusive, and the decimal roll first turns its chance into a fraction. The colour setters
 * that take an object find the component through Require, then write through SetColor or SetAlpha.
 * Nothing is remembered between calls, but draws advance a random stream, so adding or reordering
 * them changes what a seeded run produces. Bad objects end a call early: logged by the colour
 * setters and the mesh function, silent in the move, force and edge functions.
 */
#include "utilities/Vesk2Library.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Log.h"

using eng::GameObject;
using eng::Rgba;
using eng::Vec2;
using eng::Vec3;

namespace {

// ---------------------------------------------------------------------------------------------
// Number text

// Significant digits the .NET custom numeric patterns work from: a float is first written to 7,
// a double to 15, and only that digit string is rounded to the pattern's decimals.
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;

// `value` written like the .NET custom pattern "0" (decimals 0) or "0.0" (decimals 1): the value is
// reduced to `significant` digits (correctly rounded, as the .NET runtime does), then that digit
// string is rounded to `decimals` places with halves going away from zero. Rounding the digit
// string, not the binary value, is what makes 1.05f (1.0499999523...) show as "1.1".
std::string FormatPattern(double value, int significant, int decimals) {
    // Non-finite values must leave here: printf writes them without an exponent, so the search for
    // 'e' below would find nothing to stop at.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    // value = 0.d1 d2 d3 ... x 10^scale
    std::string digits;
    // The number of digits in front of the decimal point, zero or negative for small values: 1.05
    // gives digits "1050000" and scale 1, 0.05 gives "5000000" and scale -1. Zero keeps an empty
    // digit string and scale 0.
    int scale = 0;
    if (value != 0) {
        char buf[64];
        // The e format puts one digit before the point, so a precision of significant - 1 yields
        // exactly `significant` digits. The sign is left out here and added back at the end.
        std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
        const char* exponent = std::strchr(buf, 'e');
        for (const char* p = buf; p < exponent; ++p)
            if (*p != '.') digits += *p;
        // The printed exponent belongs to the form d.ddd, while scale belongs to 0.ddd, hence the
        // extra one: 1.2e+03 has scale 4.
        scale = std::atoi(exponent + 1) + 1;
    }

    // For 1.05 with one decimal keep is 2: "10" stays, the '5' behind it rounds up, and "11" is
    // written as "1.1".
    const int keep = scale + decimals;  // digits that stay in front of the cut
    // Below zero, even the first digit lies past the rounding place, so the result is zero: 0.004
    // with one decimal has scale -2 and keep -1. A keep of exactly 0 must still go through
    // rounding, since 0.05 becomes "0.1".
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            // The carry runs leftwards, turning nines into zeros until a smaller digit can take
            // it.
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                // All kept digits were nines, or none were kept, so the number gains a leading
                // digit and the point moves with it: 999.999 without decimals goes from "999" to
                // "1000" with scale 4.
                digits.insert(digits.begin(), '1');
                ++scale;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();

    // Positions outside the string read as '0', which supplies the trailing zeros trimmed above
    // and the zeros of an empty string.
    auto digitAt = [&](int k) {
        return k >= 0 && k < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(k)] : '0';
    };
    // The trimming above leaves the string empty when the rounded value is zero, and the sign test
    // relies on that: -0.04 with one decimal comes out as "0.0".
    std::string out;
    // Zero never shows a sign, however it came about.
    if (std::signbit(value) && !digits.empty()) out += '-';
    // With no digits in front of the point, a single 0 stands there.
    if (scale <= 0) out += '0';
    for (int k = 0; k < scale; ++k) out += digitAt(k);
    if (decimals > 0) {
        out += '.';
        for (int k = scale; k < scale + decimals; ++k) out += digitAt(k);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Random

// min .. max inclusive. The integer draw excludes its upper bound, so this asks for max + 1, which
// would overflow at the top of the int range; there the draw is shifted down by one instead.
int DrawInclusive(int min, int max, eng::RandomStream& stream = eng::Random::Global()) {
    if (max < INT_MAX) return stream.Range(min, max + 1);
    // Drawing min - 1 .. max - 1 and adding one afterwards covers the same values without ever
    // forming max + 1.
    if (min > INT_MIN) return stream.Range(min - 1, max) + 1;
    // The 2^32 bit patterns correspond one to one to the int values, so no range arithmetic is
    // needed.
    return static_cast<int>(stream.NextU32());  // the whole int range
}

// Whether every value a draw of DrawInclusive(min, max) can give is in the list.
bool AllExcluded(int min, int max, const std::vector<int>& excludeList) {
    // A max below min counts as the single value min, to agree with what the draw then returns.
    const int hi = max < min ? min : max;
    // Computed in 64 bits because the full int range holds 2^32 values, more than an int can
    // count.
    const long long span = static_cast<long long>(hi) - min + 1;
    // A list shorter than the range cannot cover it, so the usual case ends here without copying
    // or sorting.
    if (static_cast<long long>(excludeList.size()) < span) return false;
    std::vector<int> inRange;
    for (int v : excludeList)
        if (v >= min && v <= hi) inRange.push_back(v);
    // Duplicates must count once: {1, 1, 2} over 1..3 has three entries but just two distinct
    // values, so a free value remains.
    std::sort(inRange.begin(), inRange.end());
    inRange.erase(std::unique(inRange.begin(), inRange.end()), inRange.end());
    return static_cast<long long>(inRange.size()) == span;
}

// ---------------------------------------------------------------------------------------------
// Colour setters

template <class C>
C* Require(GameObject* obj, const char* function, const char* kind) {
    // A null result means the error has already been logged, so callers simply skip their work.
    // `function` and `kind` serve the message text alone.
    if (!obj) {
        eng::Log::Error(std::string("Vesk2Library.") + function + ": no object given");
        return nullptr;
    }
    C* c = obj->GetComponent<C>();
    if (!c) eng::Log::Error(std::string("Vesk2Library.") + function + ": " + obj->name() + " has no " + kind);
    return c;
}

// Works for any type with an Rgba `color` member. The null check serves callers that pass a
// component pointer directly; the object forms have already been through Require.
template <class C>
void SetColor(C* target, Rgba color, const char* function) {
    if (!target) {
        eng::Log::Error(std::string("Vesk2Library.") + function + ": no component given");
        return;
    }
    target->color = color;
}

// Changes alpha on a copy of the present colour and stores the whole colour back, leaving red,
// green and blue as they are.
template <class C>
void SetAlpha(C* target, float a, const char* function) {
    if (!target) {
        eng::Log::Error(std::string("Vesk2Library.") + function + ": no component given");
        return;
    }
    Rgba c = target->color;
    c.a = a;
    target->color = c;
}

}  // namespace

// -------------------------------------------------------------------------------------------------
// Number formatting

std::string Vesk2Library::KMBMaker(int num, bool isShowDecimal) {
    float value;
    const char* suffix;
    // The unit is chosen from the unrounded integer, before any scaling, so later rounding cannot
    // change the suffix.
    if (num <= 999) {
        value = static_cast<float>(num);
        suffix = "";
    } else if (num <= 999999) {
        // Divides in double and narrows once to float, the precision that FormatPattern's seven
        // digits are meant for.
        value = static_cast<float>(num / 1000.0);
        suffix = "K";
    } else if (num <= 999999999) {
        value = static_cast<float>(num / 1000000.0);
        suffix = "M";
    } else {
        value = static_cast<float>(num / 1000000000.0);
        suffix = "B";
    }
    return FormatPattern(value, kSingleDigits, isShowDecimal ? 1 : 0) + suffix;
}

std::string Vesk2Library::KMBMaker(double num) {
    double value = num;
    const char* suffix = "";
    // The empty branch leaves amounts below a thousand, negative ones included, unscaled and
    // without a suffix.
    if (num < 1e3) {
    } else if (num < 1e6) {
        value = num / 1e3;
        suffix = "K";
    } else if (num < 1e9) {
        value = num / 1e6;
        suffix = "M";
    } else {
        value = num / 1e9;
        suffix = "B";
    }
    // Cutting to tenths before formatting means 999999 gives "999.9K", where the int overload
    // rounds up to "1000.0K". The quotient, such as 12 / 10, may not be exact in binary; the
    // fifteen-digit step restores 1.2 before the pattern is applied.
    value = std::floor(value * 10) / 10;
    return FormatPattern(value, kDoubleDigits, 1) + suffix;
}

// -------------------------------------------------------------------------------------------------
// Chance rolls and fractions

bool Vesk2Library::IsWinTheLottery(int numerator, int denominator) {
    // With 3 and 10 the draws 1, 2 and 3 win, three chances in ten. A numerator of 0 cannot win
    // because the draw starts at 1.
    return numerator >= DrawInclusive(1, denominator);
}

// 0.15 becomes {3, 20}, so draws 1 to 3 out of 20 win; 1.5 becomes {3, 2} and wins on every draw.
bool Vesk2Library::IsWinTheLottery(double dicimal) {
    auto fraction = DicimalToFraction(dicimal);
    return IsWinTheLottery(fraction[0], fraction[1]);
}

std::array<int, 2> Vesk2Library::DicimalToFraction(double num) {
    if (std::isnan(num)) return {0, 1};
    // Infinities fail this comparison too and take the saturated result.
    if (!(std::fabs(num) <= INT_MAX)) return {num > 0 ? INT_MAX : -INT_MAX, 1};

    // Whole means equal to the floor of the single-precision value; a value that passes is an
    // integer exactly representable as a float.
    auto isWhole = [](double v) { return static_cast<double>(std::floor(static_cast<float>(v))) == v; };
    // Decimals like 0.07 never pass at double precision: scaling stops at nine decimals (10^9 is
    // the last power of ten in the int range) or when the numerator would leave the int range.
    constexpr int kMaxDecimals = 9;
    // Scaled and denominator grow together, so their quotient stays the input: 0.15 goes through
    // 1.5 to 15 over 100, and the gcd of 5 makes it {3, 20}.
    double scaled = num;
    int count = 0;
    long long denominator = 1;
    // The size test looks at the next step before it is taken. A large whole number that a float
    // cannot hold is scaled as well, and the reduction undoes it: 123456789 becomes 1234567890
    // over 10, then {123456789, 1}.
    while (!isWhole(scaled) && count < kMaxDecimals && std::fabs(scaled * 10) <= INT_MAX) {
        scaled *= 10;
        denominator *= 10;
        ++count;
    }
    // A whole value converts exactly; one that stopped early is rounded to the nearest.
    long long numerator = std::llround(scaled);
    // Keeping INT_MIN out matters for the division below: the gcd can be -1, and INT_MIN / -1 does
    // not fit an int.
    numerator = std::clamp<long long>(numerator, -INT_MAX, INT_MAX);

    int n = static_cast<int>(numerator), d = static_cast<int>(denominator);
    int gcd = FindGCD(n, d);  // never 0: d is at least 1
    return {n / gcd, d / gcd};
}

// For (15, 100) the pairs run (10, 15), (5, 10), (0, 5), and the answer is 5.
int Vesk2Library::FindGCD(int a, int b) {
    while (a != 0) {
        // x % -1 is 0, but INT_MIN % -1 traps on common hardware; answer it without dividing.
        int r = a == -1 ? 0 : b % a;
        b = a;
        a = r;
    }
    return b;
}

// -------------------------------------------------------------------------------------------------
// Positions

void Vesk2Library::MoveObjectCoordinate(GameObject* obj, float x, float y, float z) {
    // A null object is ignored without a log line, unlike in the colour setters.
    if (!obj) return;
    obj->SetPosition(obj->position() + Vec3{x, y, z});
}

void Vesk2Library::MoveObjectLocalCoordinate(GameObject* obj, float x, float y, float z) {
    if (!obj) return;
    obj->SetLocalPosition(obj->localPosition() + Vec3{x, y, z});
}

// Here x is a length in world units, not a fraction: from (0, 0, 0) toward (10, 0, 0), an x of 3
// gives (3, 0, 0). GetPointByLerpLine is the version that takes a fraction.
Vec3 Vesk2Library::LerpByDistance(Vec3 A, Vec3 B, float x) {
    Vec3 d = B - A;
    float len = eng::Length(d);
    // Normalising by hand with a lower limit avoids dividing by a length near zero; the direction
    // is then empty and A comes back.
    Vec3 direction = len > 0.00001f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{};
    return A + direction * x;
}

Vec3 Vesk2Library::GetPointByLerpLine(Vec3 start, Vec3 end, float percent) {
    return {start.x + (end.x - start.x) * percent, start.y + (end.y - start.y) * percent,
            start.z + (end.z - start.z) * percent};
}

float Vesk2Library::Remap(float from, float fromMin, float fromMax, float toMin, float toMax) {
    return (from - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
}

// Each correction is applied at most once, which is what limits the accepted input. 450 drops to
// 90 and stays; 270 drops to -90 and is lifted back to 270.
float Vesk2Library::GetEulerAnglesComparator(float angle) {
    if (angle >= 180) angle -= 360;
    if (angle < 0) angle += 360;
    return angle;
}

Vec3 Vesk2Library::GetReflectDirection(Vec3 startPosition, Vec3 forward) {
    auto hit = eng::Physics::Raycast(startPosition, forward);
    if (!hit) return forward;
    Vec3 n = hit->normal;
    // The usual reflection d - 2(d·n)n, which relies on a normal of length 1. A forward of (1, -1,
    // 0) on a floor with normal (0, 1, 0) has dot -1 and leaves as (1, 1, 0); forward itself need
    // not be normalised.
    float dot = forward.x * n.x + forward.y * n.y + forward.z * n.z;
    return forward - n * (2 * dot);
}

std::vector<eng::Collider*> Vesk2Library::GetSphereColliders(Vec3 centerPosition, float radius) {
    return eng::Physics::OverlapSphere(centerPosition, radius);
}

// -------------------------------------------------------------------------------------------------
// 2D physics and collider shaping

void Vesk2Library::AddExplosionForce(eng::Rigidbody2D* body, float explosionForce, Vec2 explosionPosition,
                                     float explosionRadius, float upwardsModifier, eng::ForceMode2D mode) {
    if (!body) return;
    Vec2 offset = body->position() - explosionPosition;
    float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    Vec2 direction;
    if (upwardsModifier == 0) {
        // At the very point there is no way out; dividing by zero would hand the body a
        // not-a-number force that poisons its velocity for good.
        if (!(distance > 0)) return;
        direction = {offset.x / distance, offset.y / distance};
    } else {
        // The modifier lifts the offset before normalising, so it alters direction alone: offset
        // (3, 0) with modifier 4 gives (0.6, 0.8). The strength below still uses the true
        // distance.
        Vec2 v{offset.x, offset.y + upwardsModifier};
        float len = std::sqrt(v.x * v.x + v.y * v.y);
        if (len > 0.00001f) direction = {v.x / len, v.y / len};
    }
    // The push fades over the outermost unit of the radius: with radius 5 and force 10, distance
    // 4.5 gives 5, distance 2 gives the full 10, and distance 6 is clamped to 0.
    float strength = std::clamp(explosionRadius - distance, 0.0f, 1.0f) * explosionForce;
    body->AddForce(direction * strength, mode);
}

eng::PolygonCollider2D* Vesk2Library::EC2PC(eng::EdgeCollider2D* edgeCollider) {
    // An edge collider that belongs to no object also yields nullptr, as there is nothing to
    // attach the polygon to.
    if (!edgeCollider || !edgeCollider->gameObject()) return nullptr;
    GameObject* obj = edgeCollider->gameObject();
    // A copy of its own, so the new collider's shape does not depend on the edge collider that is
    // about to go.
    std::vector<Vec2> points = edgeCollider->points;
    auto* polygon = obj->AddComponent<eng::PolygonCollider2D>();
    polygon->SetPoints(points);
    polygon->SetPathCount(1);
    polygon->SetPath(0, points);
    // Comes last, once the points and the owning object have been read from it. Callers should
    // drop their pointer to the edge collider after this call.
    obj->scene().Destroy(edgeCollider);
    return polygon;
}

eng::PolygonCollider2D* Vesk2Library::AddPolyColliderFromMesh(GameObject* obj) {
    auto* filter = Require<eng::MeshFilter>(obj, "AddPolyColliderFromMesh", "MeshFilter");
    if (!filter) return nullptr;
    auto* polygon = obj->GetComponent<eng::PolygonCollider2D>();
    // Added before the triangle list is checked, so an object whose mesh turns out to be bad still
    // ends up with a polygon collider.
    if (!polygon) polygon = obj->AddComponent<eng::PolygonCollider2D>();

    const eng::Mesh& mesh = filter->mesh;
    std::vector<Vec2> points;
    points.reserve(mesh.triangles.size());
    // One point per triangle index, so shared vertices repeat: a quad listed as 0, 1, 2, 0, 2, 3
    // yields six points.
    for (int index : mesh.triangles) {
        if (index < 0 || index >= static_cast<int>(mesh.vertices.size())) {
            eng::Log::Error("Vesk2Library.AddPolyColliderFromMesh: " + obj->name() + "'s mesh names vertex " +
                            std::to_string(index) + " of " + std::to_string(mesh.vertices.size()));
            // Leaving before SetPoints discards the partly built list, so the collider never
            // receives half a shape.
            return polygon;
        }
        points.push_back(ToVec2(mesh.vertices[static_cast<size_t>(index)]));
    }
    polygon->SetPoints(std::move(points));
    return polygon;
}

// -------------------------------------------------------------------------------------------------
// Random selection

int Vesk2Library::GenerateExcludeRandomInt(int min, int max, const std::vector<int>& excludeList,
                                           eng::RandomStream& stream) {
    // This test must come before the loop, which ends only when it draws a value outside the list.
    if (AllExcluded(min, max, excludeList)) {
        eng::Log::Error("Vesk2Library.GenerateExcludeRandomInt: every value from " + std::to_string(min) +
                        " to " + std::to_string(max) + " is excluded");
        // This min is itself an excluded value, so the log entry is the sole sign of failure.
        return min;
    }
    // The number of draws varies with luck and with how full the list is: 1..3 with 1 and 2
    // excluded takes three draws on average. Later values of a seeded stream shift accordingly.
    for (;;) {
        int v = DrawInclusive(min, max, stream);
        if (std::find(excludeList.begin(), excludeList.end(), v) == excludeList.end()) return v;
    }
}

std::vector<int> Vesk2Library::GetRandomRangedPartList(int min, int max, int amount) {
    std::vector<int> list;
    if (amount <= 0 || max < min) return list;
    const long long span = static_cast<long long>(max) - min + 1;
    // The shuffle indexes with int, so a longer range is refused with an empty list.
    if (span > INT_MAX) {
        eng::Log::Error("Vesk2Library.GetRandomRangedPartList: the range is too large to list");
        return list;
    }
    // The whole range is built whatever the amount, so memory and time follow the size of the
    // range, not the number of values asked for.
    list.resize(static_cast<size_t>(span));
    for (long long k = 0; k < span; ++k) list[static_cast<size_t>(k)] = static_cast<int>(min + k);
    // The partner is drawn below i, never i itself: each element moves (a cyclic permutation).
    for (int i = static_cast<int>(span - 1); i >= 1; --i) {
        // Range excludes its upper bound, so j is at most i - 1. For 1..3, drawing 0 twice takes
        // [1, 2, 3] to [3, 2, 1] and then to [2, 3, 1].
        int j = eng::Random::Range(0, i);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
    // Cut after shuffling, so the kept values come from the whole range and not just its low end.
    if (amount < span) list.resize(static_cast<size_t>(amount));
    return list;
}

// -------------------------------------------------------------------------------------------------
// Materials

std::vector<std::shared_ptr<eng::Material>> Vesk2Library::GetFixedGradualMaterialsList(
    const eng::Material& from, const eng::Material& to, int gradualIntervalAmount) {
    std::vector<std::shared_ptr<eng::Material>> out;
    if (gradualIntervalAmount <= 0) return out;
    out.reserve(static_cast<size_t>(gradualIntervalAmount));
    // Widened before adding 2 so that the largest int amount does not overflow.
    const float divisor = static_cast<float>(static_cast<long long>(gradualIntervalAmount) + 2);
    const Rgba a = from.color, b = to.color;
    // Starting at 1 leaves out the colour of `from` itself: red going from 0 to 1 in three steps
    // has divisor 5 and gives 0.2, 0.4 and 0.6.
    for (int i = 1; i <= gradualIntervalAmount; ++i) {
        auto m = std::make_shared<eng::Material>(from);
        const float step = static_cast<float>(i);
        m->color = Rgba{a.r + (b.r - a.r) / divisor * step, a.g + (b.g - a.g) / divisor * step,
                        a.b + (b.b - a.b) / divisor * step, a.a};
        out.push_back(std::move(m));
    }
    return out;
}

// -------------------------------------------------------------------------------------------------
// Colours of display components

void Vesk2Library::ChangeImageColor(eng::Image* image, float r, float g, float b, float a) {
    SetColor(image, {r, g, b, a}, "ChangeImageColor");
}
void Vesk2Library::ChangeImageColor(eng::Image* image, float r, float g, float b) {
    SetColor(image, {r, g, b, 1}, "ChangeImageColor");
}
void Vesk2Library::ChangeImageColor(eng::Image* image, float a) {
    SetAlpha(image, a, "ChangeImageColor");
}
void Vesk2Library::ChangeImageColor(GameObject* obj, float r, float g, float b, float a) {
    // Require has already logged a failed lookup, so skipping the call keeps it to one error line.
    if (auto* c = Require<eng::Image>(obj, "ChangeImageColor", "Image")) ChangeImageColor(c, r, g, b, a);
}
void Vesk2Library::ChangeImageColor(GameObject* obj, float r, float g, float b) {
    if (auto* c = Require<eng::Image>(obj, "ChangeImageColor", "Image")) ChangeImageColor(c, r, g, b);
}
void Vesk2Library::ChangeImageColor(GameObject* obj, float a) {
    if (auto* c = Require<eng::Image>(obj, "ChangeImageColor", "Image")) ChangeImageColor(c, a);
}
void Vesk2Library::ChangeImageColor(GameObject* obj, Rgba color) {
    // Calls SetColor directly because Image has no component overload that takes an Rgba; the
    // TextMesh and Text versions forward to theirs.
    if (auto* c = Require<eng::Image>(obj, "ChangeImageColor", "Image"))
        SetColor(c, color, "ChangeImageColor");
}

void Vesk2Library::ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float r, float g, float b,
                                             float a) {
    SetColor(sprite, {r, g, b, a}, "ChangeSpriteRendererColor");
}
void Vesk2Library::ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float r, float g, float b) {
    // The fixed alpha of 1 undoes an earlier fade; use the four-channel form to keep a sprite
    // transparent.
    SetColor(sprite, {r, g, b, 1}, "ChangeSpriteRendererColor");
}
void Vesk2Library::ChangeSpriteRendererColor(eng::SpriteRenderer* sprite, float a) {
    SetAlpha(sprite, a, "ChangeSpriteRendererColor");
}
void Vesk2Library::ChangeSpriteRendererColor(GameObject* obj, float r, float g, float b, float a) {
    if (auto* c = Require<eng::SpriteRenderer>(obj, "ChangeSpriteRendererColor", "SpriteRenderer"))
        ChangeSpriteRendererColor(c, r, g, b, a);
}
void Vesk2Library::ChangeSpriteRendererColor(GameObject* obj, float r, float g, float b) {
    if (auto* c = Require<eng::SpriteRenderer>(obj, "ChangeSpriteRendererColor", "SpriteRenderer"))
        ChangeSpriteRendererColor(c, r, g, b);
}
void Vesk2Library::ChangeSpriteRendererColor(GameObject* obj, float a) {
    if (auto* c = Require<eng::SpriteRenderer>(obj, "ChangeSpriteRendererColor", "SpriteRenderer"))
        ChangeSpriteRendererColor(c, a);
}
void Vesk2Library::ChangeSpriteRendererColor(GameObject* obj, Rgba color) {
    if (auto* c = Require<eng::SpriteRenderer>(obj, "ChangeSpriteRendererColor", "SpriteRenderer"))
        SetColor(c, color, "ChangeSpriteRendererColor");
}

void Vesk2Library::ChangeTextMeshColor(eng::TextMesh* textMesh, float r, float g, float b, float a) {
    SetColor(textMesh, {r, g, b, a}, "ChangeTextMeshColor");
}
void Vesk2Library::ChangeTextMeshColor(eng::TextMesh* textMesh, float r, float g, float b) {
    SetColor(textMesh, {r, g, b, 1}, "ChangeTextMeshColor");
}
void Vesk2Library::ChangeTextMeshColor(eng::TextMesh* textMesh, float a) {
    SetAlpha(textMesh, a, "ChangeTextMeshColor");
}
void Vesk2Library::ChangeTextMeshColor(eng::TextMesh* textMesh, Rgba color) {
    SetColor(textMesh, color, "ChangeTextMeshColor");
}
void Vesk2Library::ChangeTextMeshColor(GameObject* obj, float r, float g, float b, float a) {
    if (auto* c = Require<eng::TextMesh>(obj, "ChangeTextMeshColor", "TextMesh"))
        ChangeTextMeshColor(c, r, g, b, a);
}
void Vesk2Library::ChangeTextMeshColor(GameObject* obj, float r, float g, float b) {
    if (auto* c = Require<eng::TextMesh>(obj, "ChangeTextMeshColor", "TextMesh"))
        ChangeTextMeshColor(c, r, g, b);
}
void Vesk2Library::ChangeTextMeshColor(GameObject* obj, float a) {
    if (auto* c = Require<eng::TextMesh>(obj, "ChangeTextMeshColor", "TextMesh")) ChangeTextMeshColor(c, a);
}
void Vesk2Library::ChangeTextMeshColor(GameObject* obj, Rgba color) {
    if (auto* c = Require<eng::TextMesh>(obj, "ChangeTextMeshColor", "TextMesh"))
        ChangeTextMeshColor(c, color);
}

void Vesk2Library::ChangeTextColor(eng::Text* text, float r, float g, float b, float a) {
    SetColor(text, {r, g, b, a}, "ChangeTextColor");
}
void Vesk2Library::ChangeTextColor(eng::Text* text, float r, float g, float b) {
    SetColor(text, {r, g, b, 1}, "ChangeTextColor");
}
void Vesk2Library::ChangeTextColor(eng::Text* text, float a) {
    SetAlpha(text, a, "ChangeTextColor");
}
void Vesk2Library::ChangeTextColor(eng::Text* text, Rgba color) {
    SetColor(text, color, "ChangeTextColor");
}
void Vesk2Library::ChangeTextColor(GameObject* obj, float r, float g, float b, float a) {
    if (auto* c = Require<eng::Text>(obj, "ChangeTextColor", "Text")) ChangeTextColor(c, r, g, b, a);
}
void Vesk2Library::ChangeTextColor(GameObject* obj, float r, float g, float b) {
    if (auto* c = Require<eng::Text>(obj, "ChangeTextColor", "Text")) ChangeTextColor(c, r, g, b);
}
void Vesk2Library::ChangeTextColor(GameObject* obj, float a) {
    if (auto* c = Require<eng::Text>(obj, "ChangeTextColor", "Text")) ChangeTextColor(c, a);
}
void Vesk2Library::ChangeTextColor(GameObject* obj, Rgba color) {
    if (auto* c = Require<eng::Text>(obj, "ChangeTextColor", "Text")) ChangeTextColor(c, color);
}

// Materials are passed directly, with no form that looks one up on an object. Everything holding
// the same Material pointer sees the new colour.
void Vesk2Library::ChangeMaterialColor(eng::Material* material, Rgba color) {
    SetColor(material, color, "ChangeMaterialColor");
}
void Vesk2Library::ChangeMaterialColor(eng::Material* material, float r, float g, float b, float a) {
    SetColor(material, {r, g, b, a}, "ChangeMaterialColor");
}
void Vesk2Library::ChangeMaterialColor(eng::Material* material, float r, float g, float b) {
    SetColor(material, {r, g, b, 1}, "ChangeMaterialColor");
}
void Vesk2Library::ChangeMaterialColor(eng::Material* material, float a) {
    SetAlpha(material, a, "ChangeMaterialColor");
}

// -------------------------------------------------------------------------------------------------
// Colour scale

Rgba Vesk2Library::GetRedToGreenHSVColor(float percent) {
    // Hue runs upward from 120 to 360 degrees, which is why the middle is blue and not yellow. At
    // percent 1 the hue is a full turn, which HSVToRGB wraps to sector 0, red.
    return HSVToRGB((percent * 240 + 120) / 360, 1, 1);
}

Rgba Vesk2Library::HSVToRGB(float hue, float saturation, float value) {
    float h = hue * 6;
    if (!std::isfinite(h)) h = 0;  // no hue to speak of: take the first sector
    // Floor, not truncation, keeps f in 0..1 for negative hues: -0.25 gives h -1.5, base -2 and f
    // 0.5, and sector -2 becomes 4, the same as hue 0.75.
    const float base = std::floor(h);
    const float f = h - base;
    // The remainder is taken in float before the cast, so a very large hue cannot overflow the
    // int.
    int sector = static_cast<int>(std::fmod(base, 6.0f));
    if (sector < 0) sector += 6;
    const float v = value, s = saturation;
    // Within a sector p is the lowest channel, q falls from v towards p as f grows, and t rises
    // from p towards v. Each case below places v, p and one of q or t so that neighbouring sectors
    // meet without a jump.
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        // Covers sector 5, the only value left after the wrap, and gives each path a return.
        default:
            return {v, p, q, 1};
    }
}
