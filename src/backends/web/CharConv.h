#pragma once
// Floating-point std::from_chars / std::to_chars for emscripten's libc++, which has only the
// integer forms. The web build force-includes this header into every source, so the game's code
// reads the same on every build.
//
// to_chars gives the shortest digits that read back to the same value (the fewest significant
// digits printed with correct rounding, as the standard's shortest form does); from_chars reads
// the decimal forms through the C library in the "C" locale. Hexadecimal forms, "inf" and "nan"
// are not needed here: the callers refuse them before parsing.

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace std {

namespace voltaro_charconv {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the longest decimal number at `first` (sign, digits, point, exponent); `first`
// when there is none.
inline const char* ScanDecimal(const char* first, const char* last, chars_format fmt) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* digitsStart = p;
    bool anyDigit = false;
    while (p != last && IsDigit(*p)) ++p, anyDigit = true;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, anyDigit = true;
    }
    if (!anyDigit) return first;
    if (p == digitsStart) return first;
    if (fmt != chars_format::fixed && p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        const char* expDigits = e;
        while (e != last && IsDigit(*e)) ++e;
        if (e != expDigits)
            p = e;
        else if (fmt == chars_format::scientific)
            return first;
    } else if (fmt == chars_format::scientific) {
        return first;
    }
    return p;
}

template <class F>
from_chars_result FromChars(const char* first, const char* last, F& value, chars_format fmt) {
    const char* end = ScanDecimal(first, last, fmt);
    if (end == first) return {first, errc::invalid_argument};
    std::string text(first, end);
    char* parsedEnd = nullptr;
    errno = 0;
    F v;
    if constexpr (sizeof(F) == sizeof(float))
        v = std::strtof(text.c_str(), &parsedEnd);
    else
        v = std::strtod(text.c_str(), &parsedEnd);
    if (parsedEnd != text.c_str() + text.size()) return {first, errc::invalid_argument};
    // An overflow gives infinity and ERANGE; an underflow to zero or a denormal also sets ERANGE,
    // and is out of range only when the value is lost altogether.
    if (errno == ERANGE &&
        (v == std::numeric_limits<F>::infinity() || v == -std::numeric_limits<F>::infinity() || v == 0))
        return {end, errc::result_out_of_range};
    value = v;
    return {end, errc()};
}

template <class F>
to_chars_result ToChars(char* first, char* last, F value, chars_format fmt) {
    char buf[64];
    int n = 0;
    constexpr int kMaxDigits = std::numeric_limits<F>::max_digits10;
    for (int precision = 1; precision <= kMaxDigits; ++precision) {
        if (fmt == chars_format::fixed)
            n = std::snprintf(buf, sizeof buf, "%.*f", precision - 1, static_cast<double>(value));
        else
            n = std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        F back;
        if constexpr (sizeof(F) == sizeof(float))
            back = std::strtof(buf, nullptr);
        else
            back = std::strtod(buf, nullptr);
        if (back == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc()};
}

}  // namespace voltaro_charconv

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return voltaro_charconv::FromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return voltaro_charconv::FromChars(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt) {
    return voltaro_charconv::ToChars(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    return voltaro_charconv::ToChars(first, last, value, fmt);
}

}  // namespace std
