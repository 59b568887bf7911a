#pragma once
// How a fuzz target reports a broken property: it says which one, with the text involved, then
// aborts, which libFuzzer records as a crash and keeps the input as a reproducer.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// A text for a message: in quotes, escaped as in C (bytes outside printable ASCII as \xNN), cut
// after 300 bytes.
inline std::string Shown(std::string_view text) {
    constexpr size_t kShown = 300;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
    if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

[[noreturn]] inline void Fail(const char* condition, const std::string& what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n  (%s)\n", file, line, what.c_str(), condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

// `what` is only built when the check fails, so it may be as costly as it likes.
#define FUZZ_CHECK(condition, what)                                         \
    do {                                                                    \
        if (!(condition)) fuzz::Fail(#condition, what, __FILE__, __LINE__); \
    } while (0)
