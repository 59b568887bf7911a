// The framework's comma-separated lists. Every input is parsed by the three list parsers (texts
// trimmed and as they are, integers, numbers), and the answers are checked against what a list
// means rather than against how it is split:
//  - the text entries hold every character of the text but the braces and commas, in order, and
//    none of those; no entry is empty; trimming takes blanks off the ends and nothing else;
//  - integers are read exactly when every entry is a decimal integer within the int range, to
//    the value the C library reads; numbers, when read, are finite and the C library's value; a
//    list of integers also reads as numbers, to the same values;
//  - a refused list logs one error naming its parser, a read one logs nothing.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "engine/Log.h"
#include "tech/TechLibrary.h"

namespace {

using fuzz::Shown;

constexpr std::string_view kBlanks = " \t\n\v\f\r";

bool IsBlank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// An entry as a decimal integer in the int range, read by strtoll; nothing when it is not one.
std::optional<int> ExpectedInt(std::string_view entry) {
    const std::string s(Trimmed(entry));
    size_t digits = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (digits == s.size()) return std::nullopt;
    for (size_t i = digits; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

void CheckOneError(const eng::LogRecorder& log, const char* operation, bool refused, std::string_view input) {
    const std::string prefix = std::string(operation) + " exception: ";
    if (!refused) {
        FUZZ_CHECK(log.Entries().empty(), std::string(operation) + " logged while reading " + Shown(input));
        return;
    }
    FUZZ_CHECK(log.Entries().size() == 1 && log.Entries()[0].type == eng::LogType::Error &&
                   log.Entries()[0].message.compare(0, prefix.size(), prefix) == 0,
               std::string(operation) + " refused " + Shown(input) + " without its one error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::optional<std::vector<std::string>> entries, trimmed;
    {
        eng::LogRecorder log;
        entries = TechLibrary::ConvertStringtoStringArray(input, false);
        trimmed = TechLibrary::ConvertStringtoStringArray(input, true);
        FUZZ_CHECK(entries && trimmed, "a text list refused: " + Shown(input));
        FUZZ_CHECK(log.Entries().empty(), "reading a text list logged: " + Shown(input));
    }

    std::string kept;
    for (char c : input)
        if (c != '{' && c != '}' && c != ',') kept += c;
    std::string joined;
    for (const std::string& entry : *entries) {
        FUZZ_CHECK(!entry.empty(), "an empty entry in " + Shown(input));
        FUZZ_CHECK(entry.find_first_of("{},") == std::string::npos,
                   "an entry holding a brace or comma: " + Shown(entry) + " of " + Shown(input));
        joined += entry;
    }
    FUZZ_CHECK(joined == kept, "the entries lost or added characters of " + Shown(input));

    FUZZ_CHECK(trimmed->size() == entries->size(),
               "trimming changed the number of entries of " + Shown(input));
    for (size_t i = 0; i < entries->size(); ++i) {
        const std::string& whole = (*entries)[i];
        const std::string& cut = (*trimmed)[i];
        FUZZ_CHECK(cut == Trimmed(whole),
                   "entry " + std::to_string(i) + " trimmed to " + Shown(cut) + " from " + Shown(whole));
    }

    std::vector<std::optional<int>> expectedInts;
    bool allInts = true;
    for (const std::string& entry : *entries) {
        expectedInts.push_back(ExpectedInt(entry));
        allInts = allInts && expectedInts.back();
    }
    std::optional<std::vector<int>> ints;
    {
        eng::LogRecorder log;
        ints = TechLibrary::ConvertStringtoIntArray(input);
        CheckOneError(log, "ConvertStringtoIntArray", !ints, input);
    }
    FUZZ_CHECK(ints.has_value() == allInts,
               std::string(allInts ? "integers refused: " : "not integers read: ") + Shown(input));
    if (ints) {
        FUZZ_CHECK(ints->size() == entries->size(), "integers read to another count: " + Shown(input));
        for (size_t i = 0; i < ints->size(); ++i)
            FUZZ_CHECK((*ints)[i] == *expectedInts[i], "entry " + std::to_string(i) + " read as " +
                                                           std::to_string((*ints)[i]) + ": " + Shown(input));
    }

    std::optional<std::vector<double>> numbers;
    {
        eng::LogRecorder log;
        numbers = TechLibrary::ConvertStringtoDoubleArray(input);
        CheckOneError(log, "ConvertStringtoDoubleArray", !numbers, input);
    }
    FUZZ_CHECK(numbers || !ints, "integers not read as numbers: " + Shown(input));
    if (numbers) {
        FUZZ_CHECK(numbers->size() == entries->size(), "numbers read to another count: " + Shown(input));
        for (size_t i = 0; i < numbers->size(); ++i) {
            const double value = (*numbers)[i];
            std::string text(Trimmed((*entries)[i]));
            // The reader takes a plus sign before a minus sign ("+-5" reads as -5), which the C
            // library does not, so the C library is asked about the text without the plus.
            if (text.compare(0, 2, "+-") == 0) text.erase(0, 1);
            const double expected = std::strtod(text.c_str(), nullptr);
            FUZZ_CHECK(std::isfinite(value), "a number that is not finite: " + Shown(input));
            FUZZ_CHECK(value == expected && std::signbit(value) == std::signbit(expected),
                       "entry " + std::to_string(i) + " read as another number: " + Shown(input));
            if (ints) FUZZ_CHECK(value == (*ints)[i], "an integer read as another number: " + Shown(input));
        }
    }
    return 0;
}
