#pragma once
// Throw-away credentials for tests of the country-detection service: made afresh every run, so no
// account id or licence key ever stands in a tracked file.

#include <random>
#include <string>

namespace test {

inline std::string RandomToken(size_t length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string s;
    for (size_t i = 0; i < length; ++i) s += kChars[pick(rd)];
    return s;
}

// The same pair for the whole test run.
inline const std::string& TestAccountId() {
    static const std::string id = RandomToken(6);
    return id;
}
inline const std::string& TestLicenceKey() {
    static const std::string key = RandomToken(12);
    return key;
}

}  // namespace test
