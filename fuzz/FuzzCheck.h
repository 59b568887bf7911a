#pragma once
// How a fuzz target reports a broken property: it names the property and the input's size, then
// aborts, which libFuzzer records as a crash and keeps the input as a reproducer.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fail(const char* condition, const std::string& what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n  (%s)\n", file, line, what.c_str(), condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

// `what` is only built when the check fails, so it may be as costly as it likes.
#define FUZZ_CHECK(condition, what)                                 \
    do {                                                            \
        if (!(condition)) fuzz::Fail(#condition, what, __FILE__, __LINE__); \
    } while (0)
