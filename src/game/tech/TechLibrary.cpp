#include "tech/TechLibrary.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "tech/TechPlugins.h"
#include "tech/ZulKey.h"

namespace {

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="utf-16"?>)";
constexpr std::string_view kBlanks = " \t\n\v\f\r";

// Returns a view into s, so the text behind it must outlive the result. Text of blanks alone gives
// an empty view; past that test a non-blank character exists, so the second search cannot fail.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Braces dropped, split at commas, empty entries skipped; blank entries stay.
std::vector<std::string> SplitList(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (char c : value)
        if (c != '{' && c != '}') text += c;
    std::vector<std::string> entries;
    size_t start = 0;
    // The end of the text counts as a comma, which closes the last entry. "{1,,2}" has become
    // "1,,2": "1" is kept, the second comma sits at start and adds nothing, "2" runs to the end,
    // and start then moves to 5, past the size of 4.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) entries.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return entries;
}

// A decimal integer with an optional sign and blanks around it; the reason in *error otherwise.
std::optional<int> ParseInt(std::string_view entry, std::string* error) {
    std::string_view s = Trim(entry);
    std::string_view digits = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? s.substr(1) : s;
    // Checking the digits first keeps the two errors apart: "12a" and "+-5" are no whole numbers,
    // while "2147483648" passes here and fails later for its size. It also guarantees that s is
    // not empty when s[0] is read below.
    bool allDigits = !digits.empty();
    for (char c : digits) allDigits = allDigits && IsDigit(c);
    if (!allDigits) {
        *error = "\"" + std::string(entry) + "\" is not a whole number";
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    if (s[0] == '+') s.remove_prefix(1);
    int out = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        *error = "\"" + std::string(entry) + "\" does not fit an int";
        return std::nullopt;
    }
    return out;
}

// A finite decimal number ("2", "-0.5", ".5", "1e3") with blanks around it.
std::optional<double> ParseDouble(std::string_view entry, std::string* error) {
    std::string_view s = Trim(entry);
    // One sign at most: a plus is dropped (from_chars takes none), a minus kept.
    const bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    // After a dropped plus no minus is allowed: "+-1" leaves lead at 0, meets the minus and is
    // refused. "-.5" has lead 1 and goes on to the dot.
    const size_t lead = (!plus && !s.empty() && s[0] == '-') ? 1 : 0;
    // from_chars would also take "inf" and "nan", which are no numbers a list of ours holds.
    const bool startsLikeNumber = s.size() > lead && (IsDigit(s[lead]) || s[lead] == '.');
    double out = 0;
    if (startsLikeNumber) {
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole entry must be consumed: "1.5x" stops at the x and ends in the "not a number"
        // error, as does a lone dot.
        if (ec == std::errc() && ptr == s.data() + s.size()) return out;
        if (ec == std::errc::result_out_of_range) {
            *error = "\"" + std::string(entry) + "\" is out of the range of a double";
            return std::nullopt;
        }
    }
    *error = "\"" + std::string(entry) + "\" is not a number";
    return std::nullopt;
}

// All or nothing: "1,x,3" gives nullopt, not 1 and 3, while text without entries gives an empty
// vector, so callers can tell failure from an empty list. A blank entry counts as bad, since
// SplitList keeps it and both parsers refuse it.
template <class T, class Parse>
std::optional<std::vector<T>> ParseList(std::string_view value, const char* operation, Parse parse) {
    std::vector<T> out;
    for (const std::string& entry : SplitList(value)) {
        std::string error;
        std::optional<T> v = parse(entry, &error);
        if (!v) {
            eng::Log::Error(std::string(operation) + " exception: " + error);
            return std::nullopt;
        }
        out.push_back(*v);
    }
    return out;
}

void LogNullText(const char* operation) {
    eng::Log::Error(std::string(operation) + " exception: the text is null");
}

// Pads on the left, so the labels end in the same column and the values line up. A longer label is
// kept whole; the size test also stops the unsigned subtraction from wrapping.
std::string Row(std::string_view label, std::string_view value) {
    const size_t width = TechLibrary::FixSpacing;
    std::string padded = label.size() < width ? std::string(width - label.size(), ' ') : std::string();
    padded += label;
    return padded + "[ " + std::string(value) + " ]\n";
}

}  // namespace

std::string TechLibrary::PadZero(int number, int numOfCharacters) {
    // Widened first: the magnitude of the smallest int does not fit an int.
    const long long magnitude = number < 0 ? -static_cast<long long>(number) : number;
    std::string digits = std::to_string(magnitude);
    // The count covers digits only and the sign comes on top: PadZero(-7, 3) gives "-007". Longer
    // numbers are not cut, and a negative count is stopped before the cast would turn it into a
    // huge size.
    if (numOfCharacters > 0 && digits.size() < static_cast<size_t>(numOfCharacters))
        digits.insert(0, static_cast<size_t>(numOfCharacters) - digits.size(), '0');
    return number < 0 ? "-" + digits : digits;
}

std::string TechLibrary::Ordinal(int number) {
    // C++ remainders keep the dividend's sign, so every negative number falls through to "th".
    const char* suffix = "th";
    // 11 to 13 take "th" in spite of their last digit, so the last two digits are tested first:
    // 112 stops at 12, while 122 goes on to 2 and gets "nd".
    switch (number % 100) {
        case 11:
        case 12:
        case 13:
            break;
        default:
            switch (number % 10) {
                case 1:
                    suffix = "st";
                    break;
                case 2:
                    suffix = "nd";
                    break;
                case 3:
                    suffix = "rd";
                    break;
                default:
                    break;
            }
    }
    return std::to_string(number) + suffix;
}

std::optional<std::vector<std::string>> TechLibrary::ConvertStringtoStringArray(std::string_view value,
                                                                                bool toTrim) {
    std::vector<std::string> out = SplitList(value);
    // Trimming follows the split, so a blank entry becomes an empty string and keeps its place:
    // "a, ,b" gives "a", "" and "b".
    if (toTrim)
        for (std::string& entry : out) entry = std::string(Trim(entry));
    return out;
}

std::optional<std::vector<std::string>> TechLibrary::ConvertStringtoStringArray(const char* value,
                                                                                bool toTrim) {
    // A string_view must not be built from a null pointer, so null is caught first. This is the
    // one case where the string conversion returns nullopt.
    if (!value) {
        LogNullText("ConvertStringtoStringArray");
        return std::nullopt;
    }
    return ConvertStringtoStringArray(std::string_view(value), toTrim);
}

std::optional<std::vector<int>> TechLibrary::ConvertStringtoIntArray(std::string_view value) {
    return ParseList<int>(value, "ConvertStringtoIntArray", ParseInt);
}

std::optional<std::vector<int>> TechLibrary::ConvertStringtoIntArray(const char* value) {
    if (!value) {
        LogNullText("ConvertStringtoIntArray");
        return std::nullopt;
    }
    return ConvertStringtoIntArray(std::string_view(value));
}

std::optional<std::vector<double>> TechLibrary::ConvertStringtoDoubleArray(std::string_view value) {
    return ParseList<double>(value, "ConvertStringtoDoubleArray", ParseDouble);
}

std::optional<std::vector<double>> TechLibrary::ConvertStringtoDoubleArray(const char* value) {
    if (!value) {
        LogNullText("ConvertStringtoDoubleArray");
        return std::nullopt;
    }
    return ConvertStringtoDoubleArray(std::string_view(value));
}

int TechLibrary::RoundUpToNearestNumber(float value, int nearestNumber) {
    if (nearestNumber == 0) return 0;
    // With 12 and 5: 12 / 5 is 2.4, rounded up to 3, times 5 is 15.
    double rounded = std::ceil(static_cast<double>(value) / nearestNumber) * nearestNumber;
    if (std::isnan(rounded)) rounded = 0;
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Casting NaN or a value outside the int range is undefined, so NaN has become 0 above and the
    // rest is clamped before the cast. A clamped result need not be a multiple of the step.
    const int result = static_cast<int>(rounded < kMin ? kMin : rounded > kMax ? kMax : rounded);
    // A zero result is replaced by one full step: 0 or -3 with step 5 gives 5, while -7 gives -5.
    return result == 0 ? nearestNumber : result;
}

int TechLibrary::RoundUpToNearestNumber(float value, std::span<const int> roundNumbers) {
    if (roundNumbers.empty()) return 0;
    // Takes the first step in list order that is not below the value, so the steps must ascend for
    // it to be the nearest. With 5, 10, 20 the value 7 gives 10, and 25, above them all, gives the
    // last step, 20.
    for (int step : roundNumbers)
        if (static_cast<float>(step) >= value) return step;
    return roundNumbers.back();
}

std::string TechLibrary::StripXmlDeclaration(std::string xml) {
    // Only this exact declaration is matched; one with another encoding stays. After an erase the
    // search resumes at the same position, where the following text now begins.
    for (size_t at = xml.find(kXmlDeclaration); at != std::string::npos; at = xml.find(kXmlDeclaration, at)) {
        size_t end = at + kXmlDeclaration.size();
        // The serialiser puts the root element on the next line; the dump starts with it instead.
        if (xml.compare(end, 2, "\r\n") == 0) {
            end += 2;
        } else if (xml.compare(end, 1, "\n") == 0) {
            end += 1;
        }
        xml.erase(at, end - at);
    }
    return xml;
}

std::string TechLibrary::Format(std::string_view s) {
    return s.empty() ? "NOT_YET_SET" : std::string(s);
}
std::string TechLibrary::Format(int i) {
    return std::to_string(i);
}

std::string TechLibrary::PrintNvKey() {
    std::string report = "[ Game Info ]\n";
    report += Row("Sku=", Format(ZulKey::Sku));
    report += Row("BundleId=", Format(ZulKey::BundleID));
    report += Row("AndroidPackageName=", Format(ZulKey::AndroidPackageName));
    report += Row("AppleAppId=", Format(ZulKey::IOSAppID));
    report += Row("AppDisplayName=", Format(ZulKey::AppShortNameOnDevice));
    report += Row("AppstoreAppName=", Format(ZulKey::AppStoreTitle));
    report += Row("AppVersion=", Format(ZulKey::AppVersion));
    report += Row("BuildNumber=", Format(ZulKey::BuildNumber));
    report += Row("DeepLinkScheme=", Format(ZulKey::DeepLinkScheme));
    report += "\n";

    report += "[ App Info ]\n";
    report += Row("Technology Package=", Format(TechPlugins::EngineVersionString()));
    report += "\n";

    report += "[ Useful Links ]\n";
    report += Row("ItunesLinkForWeb=", Format(ZulKey::ItunesLinkForWeb));
    report += Row("ItunesLinkForIOSDevice=", Format(ZulKey::ItunesLinkForIOSDevice));
    report += Row("GooglePlayLinkForWeb=", Format(ZulKey::GooglePlayLinkForWeb));
    report += Row("GooglePlayLinkForAndroidDevice=", Format(ZulKey::GooglePlayLinkForAndroidDevice));
    report += "\n";
    return report;
}

const std::map<char, std::string>& TechLibrary::ReplaceString::m_replaceDict() {
    static const std::map<char, std::string> dict = {
        {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"},  {'\n', "\\n"}, {'\r', "\\r"},
        {'\t', "\\t"}, {'\v', "\\v"}, {'\\', "\\\\"}, {'\0', "\\0"}, {'"', "\\\""},
    };
    return dict;
}

std::string TechLibrary::ReplaceString::StringLiteral(std::string_view i_string) {
    std::string out;
    out.reserve(i_string.size());
    for (char c : i_string) {
        if (ms_regexEscapes.find(c) != std::string_view::npos) {
            // at() throws for a character without an entry, so each character in ms_regexEscapes
            // needs one in m_replaceDict. The result has no quotes around it.
            out += m_replaceDict().at(c);
        } else {
            out += c;
        }
    }
    return out;
}

std::string TechLibrary::ReplaceString::CharLiteral(char c) {
    // A bare apostrophe would close the literal early, so it gets a backslash.
    if (c == '\'') return "'\\''";
    return std::string{'\'', c, '\''};
}
