/*
 * Turns record values into JSON and XML text and back, and checks text before it is parsed. Stored
 * text passes the size limit, and for JSON the nesting limit, before a parser builds a tree from
 * it; the typed readers then take single values out of that tree. A reader that fails returns
 * false or an empty optional, and those that take a path put it in front of the error text.
 * Writers and readers are paired by format: dates and non-finite floats are spelled differently in
 * JSON and in XML. Nothing here keeps state between calls.
 */
#include "tech/Serialization.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace tech {

namespace {

// ---------------------------------------------------------------------------------------------
// Calendar arithmetic on the proleptic Gregorian calendar (days since 1970-01-01).

constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and the leap day
    // falls at the very end, where it shifts no other month.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so a negative year is
    // first lowered by 399 to get the floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before that month: 31 for April,
    // 61 for May. It works because five months from March on have 153 days together.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves day 0 from 0000-03-01 to 1970-01-01. For 1970-01-01 itself the era is 4, yoe 369 and
    // doy 306, so doe is 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// The inverse of DaysFromCivil, with the time of day split off first. It checks no range, so the
// year can have more than four digits when the seconds are far from 1970.
Civil CivilFromSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 leave a negative rest. For -1 second
    // this turns day 0, rest -1 into day -1, rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out so that every year counts 365 days. The last term matters only on
    // the final day of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would
    // give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February,
    // whose year is raised by one again below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    Civil c{};
    c.year = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    c.month = m;
    c.day = d;
    c.hour = static_cast<unsigned>(rest / 3600);
    c.minute = static_cast<unsigned>(rest / 60 % 60);
    c.second = static_cast<unsigned>(rest % 60);
    return c;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// The month must be 1 to 12, since it indexes the table without a check; FromCivil tests it before
// calling.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` decimal digits at text[pos].
bool Digits(std::string_view text, size_t pos, size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Written only on success, so a caller must not read the number after a false result.
    out = v;
    return true;
}

bool At(std::string_view text, size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
}

// ---------------------------------------------------------------------------------------------
// Shortest round-trip digits.

struct Decimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; "0" for zero
    int exponent = 0;    // value = d.ddd x 10^exponent
};

// Takes the digits from std::to_chars, which without a precision gives the fewest that read back
// as the same F. The type matters: 0.1f gives the single digit 1, while the same value widened to
// double would need many more. The value must be finite, since infinity and NaN have no exponent
// part to find; both callers deal with those first.
template <class F>
Decimal ShortestDecimal(F value) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string_view s(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    Decimal d;
    size_t i = 0;
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        i = 1;
    }
    size_t e = s.find('e');
    // Drops the point: 1500 arrives as "1.5e+03" and becomes digits "15" with exponent 3.
    for (size_t k = i; k < e; ++k)
        if (s[k] != '.') d.digits += s[k];
    int exp = 0;
    // std::from_chars does not accept a plus sign, so it is stepped over; a minus sign is left for
    // it to read.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    d.exponent = exp;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits == "0") d.exponent = 0;
    return d;
}

// The general number form: fixed notation for exponents from -4 up to below
// max(precision, digit count), scientific ("1.5E-06", "1E+20") otherwise.
std::string GeneralForm(const Decimal& d, int precision) {
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    const int exp = d.exponent;
    // The digit count can raise the upper bound so that an integer with many digits stays
    // readable. With precision 7, the float 16777216 has 8 digits and exponent 7 and stays fixed,
    // while 10000000 has one digit and becomes "1E+07".
    if (exp < -4 || exp >= std::max(precision, n)) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        std::string e = std::to_string(exp < 0 ? -exp : exp);
        // The exponent has at least two digits: 1.5E-06, but 1E+100.
        if (e.size() < 2) out += '0';
        out += e;
    } else if (exp < 0) {
        // The zeros after the point number one less than the negated exponent: digits "15" with
        // exponent -3 give "0.0015".
        out += "0.";
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += d.digits;
    } else if (n <= exp + 1) {
        // The digits end at or before the units place, so zeros fill the gap: "15" with exponent 3
        // gets two and becomes "1500".
        out += d.digits;
        out.append(static_cast<size_t>(exp + 1 - n), '0');
    } else {
        // The point falls inside the digits: "125" with exponent 1 becomes "12.5".
        out.append(d.digits, 0, static_cast<size_t>(exp + 1));
        out += '.';
        out.append(d.digits, static_cast<size_t>(exp + 1), std::string::npos);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed sequence starting at text[i], or 0 when it is broken; `bad` then
// gets the length of its maximal ill-formed part (at least 1), which one U+FFFD stands for.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& cp, size_t& bad) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(i);
    // At least 1 even when the first byte is wrong, so a caller that skips `bad` bytes moves
    // forward and its loop ends.
    bad = 1;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
    // characters. The narrower bounds for the second byte at 0xE0 and 0xF0 below shut out the
    // longer overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= text.size()) {
            bad = k;
            return 0;
        }
        unsigned char t = b(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (t < l || t > h) {
            // The byte that does not fit is not counted, so it is looked at again as a new start.
            // In E2 82 41 the failure comes at k = 2: two bytes become one U+FFFD and the 'A'
            // survives.
            bad = k;
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (t & 0x3F);
    }
    return len;
}

// The library calls integers and fractions alike "number", which would make a message such as
// "expected an integer, found number" useless, so the two are told apart here.
const char* JsonTypeName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer";
        case nlohmann::json::value_t::number_float:
            return "number with a fraction or exponent";
        default:
            return j.type_name();
    }
}

// Returns false so that a reader can report and leave in one statement. An empty path stands for
// the top level and is shown as "record".
bool Fail(std::string& error, const std::string& path, const std::string& what) {
    error = (path.empty() ? std::string("record") : path) + ": " + what;
    return false;
}

bool ReadJsonInteger(const nlohmann::json& j, int64_t min, int64_t max, const char* kind, int64_t& out,
                     const std::string& path, std::string& error) {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values, and one above the int64_t maximum would turn negative when read as signed. `min` is
    // not looked at here, which holds as long as it is zero or less, as in the calls below.
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(max))
            return Fail(error, path, std::to_string(u) + " is outside the range of " + kind);
        out = static_cast<int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v < min || v > max)
            return Fail(error, path, std::to_string(v) + " is outside the range of " + kind);
        out = v;
        return true;
    }
    return Fail(error, path, std::string("expected ") + kind + ", found " + JsonTypeName(j));
}

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
std::string_view TrimXml(std::string_view s) {
    while (!s.empty() && IsXmlBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Quoted(std::string_view s) {
    constexpr size_t kShown = 40;  // enough to recognise a value; a hostile one may be huge
    // The cut counts bytes and can split a character; ToValidUtf8 replaces the broken end, so the
    // error text stays valid UTF-8 whatever the input was.
    std::string shown = ToValidUtf8(s.substr(0, kShown));
    return "\"" + shown + (s.size() > kShown ? "...\"" : "\"");
}

// Reads the sign itself and the digits as an unsigned magnitude, so that one path serves both
// widths and the most negative value needs no special case. Blanks around the number are allowed,
// blanks after the sign are not.
bool ReadXmlInteger(std::string_view text, int64_t min, int64_t max, const char* kind, int64_t& out,
                    const std::string& path, std::string& error) {
    std::string_view t = TrimXml(text);
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // This test is needed for more than the message: on text without a leading digit
    // std::from_chars reports invalid_argument and leaves the magnitude at 0, which the checks
    // below would let through as a zero.
    if (digits.empty() || digits[0] < '0' || digits[0] > '9')
        return Fail(error, path, std::string("expected ") + kind + ", found " + Quoted(text));
    uint64_t magnitude = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Leftover characters as in "12a" are a wrong form. A number too big even for 64 bits is left
    // for the range message below.
    if (res.ptr != digits.data() + digits.size() && res.ec == std::errc())
        return Fail(error, path, std::string("expected ") + kind + ", found " + Quoted(text));
    // Negating `min` directly would overflow for the smallest int64_t, so one is added before and
    // after. For 32 bits this gives 2147483647 + 1 = 2147483648, one more than the positive limit.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
    if (res.ec == std::errc::result_out_of_range || magnitude > limit)
        return Fail(error, path, Quoted(t) + " is outside the range of " + kind);
    // The subtraction is done unsigned, where wrapping is defined, so a magnitude of 2 to the
    // power 63 becomes the smallest int64_t without signed overflow.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Date-times

DateTime DateTime::UtcNow() {
    // Drops the fraction, since a DateTime holds whole seconds.
    auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return DateTime{static_cast<int64_t>(now.time_since_epoch().count())};
}

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    // The order counts: the month is known to be valid before DaysInMonth uses it. 29 February
    // passes for 2024 and 2000 but not for 2023 or 1900, and second 60 is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 2024-03-09 17:05:00 is day 19791, so the result is 19791 * 86400 + 61500 = 1710003900.
    return DateTime{days * 86400 + hour * 3600 + minute * 60 + second};
}

// The zero padding gives every field a fixed width, which ParseGeneralDateTime relies on. Years 1
// to 9999 make exactly the 19 characters it asks for.
std::string FormatGeneralDateTime(DateTime t) {
    Civil c = CivilFromSeconds(t.secondsSinceEpoch);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld %02u:%02u:%02u", c.month, c.day,
                  static_cast<long long>(c.year), c.hour, c.minute, c.second);
    return buf;
}

std::optional<DateTime> ParseGeneralDateTime(std::string_view text) {
    int mo, d, y, h, mi, s;
    // The exact length rules out blanks, fractions and zone suffixes. The fields are read left to
    // right and a failure ends the chain, so no number is used before it was set.
    if (text.size() != 19 || !Digits(text, 0, 2, mo) || !At(text, 2, '/') || !Digits(text, 3, 2, d) ||
        !At(text, 5, '/') || !Digits(text, 6, 4, y) || !At(text, 10, ' ') || !Digits(text, 11, 2, h) ||
        !At(text, 13, ':') || !Digits(text, 14, 2, mi) || !At(text, 16, ':') || !Digits(text, 17, 2, s))
        return std::nullopt;
    return DateTime::FromCivil(y, mo, d, h, mi, s);
}

std::string FormatXmlDateTime(DateTime t) {
    Civil c = CivilFromSeconds(t.secondsSinceEpoch);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(c.year),
                  c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

std::optional<DateTime> ParseXmlDateTime(std::string_view text) {
    int y, mo, d, h, mi, s;
    // Checks the fixed first 19 characters only; the fraction and the zone after them are optional
    // and handled below.
    if (!Digits(text, 0, 4, y) || !At(text, 4, '-') || !Digits(text, 5, 2, mo) || !At(text, 7, '-') ||
        !Digits(text, 8, 2, d) || !At(text, 10, 'T') || !Digits(text, 11, 2, h) || !At(text, 13, ':') ||
        !Digits(text, 14, 2, mi) || !At(text, 16, ':') || !Digits(text, 17, 2, s))
        return std::nullopt;
    size_t pos = 19;
    if (At(text, pos, '.')) {
        size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == start) return std::nullopt;
    }
    std::optional<DateTime> t = DateTime::FromCivil(y, mo, d, h, mi, s);
    if (!t) return std::nullopt;
    // A text without a zone is taken as UTC, the same as one ending in Z.
    if (pos == text.size()) return t;
    if (At(text, pos, 'Z') && pos + 1 == text.size()) return t;
    int oh, om;
    if ((At(text, pos, '+') || At(text, pos, '-')) && pos + 6 == text.size() &&
        Digits(text, pos + 1, 2, oh) && At(text, pos + 3, ':') && Digits(text, pos + 4, 2, om) && oh <= 14 &&
        om <= 59) {
        int64_t offset = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
        // Local time is ahead of UTC by the offset, so it is subtracted: 17:05:00+02:00 becomes
        // 15:05:00 UTC.
        return DateTime{t->secondsSinceEpoch - offset};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Numbers

std::string FormatJsonFloat(double value) {
    // JSON has no number for these, so they are written as strings, quotes included; the float
    // overload of ReadJsonValue accepts the same three spellings.
    if (std::isnan(value)) return "\"NaN\"";
    if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    std::string s = GeneralForm(ShortestDecimal(value), 15);
    // Keeps a whole number recognisable as a float: 3 is written "3.0". A form with an exponent,
    // such as "1E+20", is left as it is.
    if (s.find_first_of(".E") == std::string::npos) s += ".0";
    return s;
}

// Uses the XML Schema spellings INF and -INF and adds no ".0", so 3 is written "3". The XML float
// reader below expects these spellings, not the JSON ones.
std::string FormatRoundTripFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    return GeneralForm(ShortestDecimal(value), 7);
}

// ---------------------------------------------------------------------------------------------
// UTF-8

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        size_t bad;
        size_t len = Utf8Sequence(text, i, cp, bad);
        if (!len) return false;
        i += len;
    }
    return true;
}

// Valid text comes back byte for byte. Broken text can grow, since a single bad byte is replaced
// by the three bytes of U+FFFD; the reserved size is only a first guess.
std::string ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        size_t bad;
        size_t len = Utf8Sequence(text, i, cp, bad);
        if (len) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            i += bad;
        }
    }
    return out;
}

// Counts the code units ToUtf16 would produce without building the string, so the two must treat
// broken input alike. A character from U+10000 on counts as 2.
size_t Utf16Length(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        size_t bad;
        size_t len = Utf8Sequence(utf8, i, cp, bad);
        if (len) {
            n += cp >= 0x10000 ? 2 : 1;
            i += len;
        } else {
            n += 1;  // written as one U+FFFD
            i += bad;
        }
    }
    return n;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        size_t bad;
        size_t len = Utf8Sequence(utf8, i, cp, bad);
        if (!len) {
            out.push_back(u'\uFFFD');
            i += bad;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into a surrogate pair: U+1F600 leaves
            // 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

namespace {

bool CheckSize(std::string_view text, std::string& error) {
    if (text.size() <= kMaxRecordTextBytes) return true;
    error = "the text is " + std::to_string(text.size()) + " bytes long, more than the " +
            std::to_string(kMaxRecordTextBytes) + " a record may take";
    return false;
}

// The deepest nesting of arrays and objects, counted in one pass; brackets inside strings do not
// count. Stops as soon as `limit` is passed. For a text that is not valid JSON the figure may be
// off, but the parser refuses such a text anyway.
int JsonDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// The size comes first, which also bounds the length of the depth scan. Both limits hold before
// any tree is built.
bool CheckJsonLimits(std::string_view text, std::string& error) {
    if (!CheckSize(text, error)) return false;
    if (JsonDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        error = "the text nests arrays or objects deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    return true;
}

// The result is reversed compared with the checks it calls: an empty optional means the text is
// acceptable, a value is the reason it is not. Only JSON gets the nesting check.
std::optional<std::string> CheckStoredText(std::string_view text, bool isXml) {
    std::string error;
    if (isXml ? !CheckSize(text, error) : !CheckJsonLimits(text, error)) return error;
    if (!IsValidUtf8(text)) return std::string("the text is not valid UTF-8");
    return std::nullopt;
}

namespace detail {

// Appends the quotes as well as the text. Characters beyond ASCII are copied as UTF-8 rather than
// escaped, and broken sequences become U+FFFD, so the output is valid UTF-8 for any input.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            uint32_t cp;
            size_t bad;
            size_t len = Utf8Sequence(text, i, cp, bad);
            if (len) {
                out.append(text.substr(i, len));
                i += len;
            } else {
                out += kReplacement;
                i += bad;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// Escapes for element content. The double quote is written as it is, so the result must not be
// placed in a quoted attribute value.
void AppendXmlText(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            uint32_t cp;
            size_t bad;
            size_t len = Utf8Sequence(text, i, cp, bad);
            if (len && cp != 0xFFFE && cp != 0xFFFF) {  // the two that XML forbids
                out.append(text.substr(i, len));
                i += len;
            } else {
                out += kReplacement;
                // U+FFFE and U+FFFF are well-formed UTF-8, so their whole length is skipped.
                // Moving on by `bad`, which is 1 then, would land inside the character and add
                // further replacements.
                i += len ? len : bad;
            }
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\t':
            case '\n':
                out += static_cast<char>(c);
                break;
            // XML cannot express a zero character even as a reference, so it is replaced.
            case 0:
                out += kReplacement;
                break;
            default:
                if (c < 0x20) {
                    // A reference keeps a carriage return (which a reader would fold into a line
                    // break) and the other control characters exactly.
                    out += "&#x";
                    // The leading zero is left out: a carriage return becomes &#xD; and 0x1F
                    // becomes &#x1F;.
                    if (c >= 0x10) out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                    out += ';';
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
}

// Two blanks a level. The depth must not be negative, as the cast would turn it into an enormous
// count.
void AppendIndent(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// Together with IndexPath this builds the position shown in error texts, for example
// "items[2].name". At the top level the path is empty and no dot is written.
std::string JoinPath(const std::string& path, const char* name) {
    return path.empty() ? name : path + "." + name;
}
std::string IndexPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::optional<nlohmann::json> ParseJsonDocument(std::string_view text, std::string& error) {
    // The limits have to be checked before parsing, because the parse below does not watch the
    // depth itself.
    if (!CheckJsonLimits(text, error)) return std::nullopt;
    try {
        // No parser callback: the depth is known to be within bounds already, and the library's
        // callback parser rescans a container's members each time a nested object ends, which
        // makes a long list of small objects quadratic.
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

bool ExpectJsonKind(const nlohmann::json& j, bool wantObject, const std::string& path, std::string& error) {
    if (wantObject ? j.is_object() : j.is_array()) return true;
    return Fail(
        error, path,
        std::string("expected ") + (wantObject ? "an object" : "an array") + ", found " + JsonTypeName(j));
}

// Reads into a wider local first, so the caller's value changes only when the number fits.
bool ReadJsonValue(const nlohmann::json& j, int32_t& out, const std::string& path, std::string& error) {
    int64_t v;
    if (!ReadJsonInteger(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                         "a 32-bit integer", v, path, error))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ReadJsonValue(const nlohmann::json& j, int64_t& out, const std::string& path, std::string& error) {
    return ReadJsonInteger(j, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                           "a 64-bit integer", out, path, error);
}

// Strict, unlike the XML reader: the numbers 0 and 1 are not taken as booleans.
bool ReadJsonValue(const nlohmann::json& j, bool& out, const std::string& path, std::string& error) {
    if (!j.is_boolean())
        return Fail(error, path, std::string("expected true or false, found ") + JsonTypeName(j));
    out = j.get<bool>();
    return true;
}

bool ReadJsonValue(const nlohmann::json& j, float& out, const std::string& path, std::string& error) {
    if (j.is_string()) {
        // The forms FormatJsonFloat gives values that have no JSON number.
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN")
            out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else
            return Fail(error, path, "expected a number, found the string " + Quoted(s));
        return true;
    }
    if (!j.is_number()) return Fail(error, path, std::string("expected a number, found ") + JsonTypeName(j));
    double d = j.get<double>();
    // Compared as double before narrowing, since converting a value beyond the float range is
    // undefined: 1e39 is refused here. The negated form would refuse a NaN as well.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
        return Fail(error, path, j.dump() + " is outside the range of a float");
    out = static_cast<float>(d);
    return true;
}

bool ReadJsonValue(const nlohmann::json& j, std::string& out, const std::string& path, std::string& error) {
    if (!j.is_string()) return Fail(error, path, std::string("expected a string, found ") + JsonTypeName(j));
    out = j.get_ref<const std::string&>();
    return true;
}

// Takes the MM/dd/yyyy form only; the XML overload takes xs:dateTime, so date texts cannot be
// moved between the formats unchanged.
bool ReadJsonValue(const nlohmann::json& j, DateTime& out, const std::string& path, std::string& error) {
    if (!j.is_string())
        return Fail(error, path, std::string("expected a date-time string, found ") + JsonTypeName(j));
    std::optional<DateTime> t = ParseGeneralDateTime(j.get_ref<const std::string&>());
    if (!t)
        return Fail(
            error, path,
            Quoted(j.get_ref<const std::string&>()) + " is not a date-time of the form MM/dd/yyyy HH:mm:ss");
    out = *t;
    return true;
}

std::string XmlText(int32_t v) {
    return std::to_string(v);
}
std::string XmlText(int64_t v) {
    return std::to_string(v);
}
std::string XmlText(bool v) {
    return v ? "true" : "false";
}
std::string XmlText(float v) {
    return FormatRoundTripFloat(v);
}
// The written text ends in Z, so reading it back needs no offset.
std::string XmlText(DateTime v) {
    return FormatXmlDateTime(v);
}

bool ReadXmlText(std::string_view text, int32_t& out, const std::string& path, std::string& error) {
    int64_t v;
    if (!ReadXmlInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                        "a 32-bit integer", v, path, error))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ReadXmlText(std::string_view text, int64_t& out, const std::string& path, std::string& error) {
    return ReadXmlInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                          "a 64-bit integer", out, path, error);
}

// Accepts the four spellings of an XML Schema boolean, in lower case only, with blanks around them
// allowed.
bool ReadXmlText(std::string_view text, bool& out, const std::string& path, std::string& error) {
    std::string_view t = TrimXml(text);
    if (t == "true" || t == "1")
        out = true;
    else if (t == "false" || t == "0")
        out = false;
    else
        return Fail(error, path, "expected true or false, found " + Quoted(text));
    return true;
}

bool ReadXmlText(std::string_view text, float& out, const std::string& path, std::string& error) {
    std::string_view t = TrimXml(text);
    if (t == "NaN")
        out = std::numeric_limits<float>::quiet_NaN();
    else if (t == "INF")
        out = std::numeric_limits<float>::infinity();
    else if (t == "-INF")
        out = -std::numeric_limits<float>::infinity();
    else {
        std::string_view body = t;
        if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
        // from_chars would also take "inf", "nan" and hex digits; only decimal forms are numbers here.
        if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.') ||
            body.find_first_of("xXnN") != std::string_view::npos)
            return Fail(error, path, "expected a number, found " + Quoted(text));
        // std::from_chars refuses a leading plus, so it is skipped. The check above has made sure
        // that a digit or a point follows the sign, so "+-5" does not get this far and `t` is not
        // empty.
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        float v = 0;
        auto res = std::from_chars(first, t.data() + t.size(), v, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range)
            return Fail(error, path, Quoted(t) + " is outside the range of a float");
        // Also catches text with a valid start, such as "1.5abc", and a lone point.
        if (res.ec != std::errc() || res.ptr != t.data() + t.size())
            return Fail(error, path, "expected a number, found " + Quoted(text));
        out = v;
    }
    return true;
}

// Not trimmed, unlike the other types, because blanks belong to a string's value. The encoding is
// tested here since ParseXmlDocument checks only the size, the syntax and the root name.
bool ReadXmlText(std::string_view text, std::string& out, const std::string& path, std::string& error) {
    if (!IsValidUtf8(text)) return Fail(error, path, "the text is not valid UTF-8");
    out.assign(text);
    return true;
}

bool ReadXmlText(std::string_view text, DateTime& out, const std::string& path, std::string& error) {
    std::optional<DateTime> t = ParseXmlDateTime(TrimXml(text));
    if (!t) return Fail(error, path, Quoted(text) + " is not an xs:dateTime such as 2024-03-09T17:05:00Z");
    out = *t;
    return true;
}

bool ParseXmlDocument(std::string_view text, pugi::xml_document& doc, const char* rootName,
                      std::string& error) {
    if (!CheckSize(text, error)) return false;
    // The declaration names UTF-16 (the form the text had as a string in memory); what is stored
    // is UTF-8, so the reader is told so rather than left to guess from the declaration.
    pugi::xml_parse_result res = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!res) {
        error = std::string("XML error: ") + res.description() + " at offset " + std::to_string(res.offset);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (!root) {
        error = "the XML text has no root element";
        return false;
    }
    // The comparison is exact, so a different case or a namespace prefix makes it a different
    // root. The name comes from the input and is repaired before it goes into the message.
    if (std::strcmp(root.name(), rootName) != 0) {
        error = std::string("the root element is <") + ToValidUtf8(root.name()) + ">, expected <" + rootName +
                ">";
        return false;
    }
    return true;
}

}  // namespace detail

}  // namespace tech
