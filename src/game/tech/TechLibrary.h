#pragma once
// The framework's text helpers: zero padding and English ordinals, comma-separated lists, rounding
// up to steps, the XML dump of a record for the log, and the configuration report of the debug
// menu. No state; failures are logged and answered with nothing, never thrown.

#include <exception>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Log.h"
#include "tech/Serialization.h"

struct TechLibrary {
    // Label column width of the configuration report (0: labels are not padded).
    static constexpr int FixSpacing = 0;

    // The decimal number with leading zeros to at least `numOfCharacters` digits; a minus sign
    // stays in front: PadZero(7, 4) is "0007", PadZero(-5, 3) is "-005". A width below 1 pads
    // nothing.
    static std::string PadZero(int number, int numOfCharacters);
    // The number with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 112th; negative
    // numbers always get "th".
    static std::string Ordinal(int number);

    // Lists such as "{2,5}" or "a, b,,c": braces are dropped, the text is split at commas and empty
    // entries are skipped (an entry of blanks is not empty). On failure (a null text, an entry that
    // is not a number) the error is logged and nothing is returned.
    static std::optional<std::vector<std::string>> ConvertStringtoStringArray(std::string_view value,
                                                                              bool toTrim);
    static std::optional<std::vector<std::string>> ConvertStringtoStringArray(const char* value, bool toTrim);
    // Entries are decimal integers, blanks around them allowed.
    static std::optional<std::vector<int>> ConvertStringtoIntArray(std::string_view value);
    static std::optional<std::vector<int>> ConvertStringtoIntArray(const char* value);
    // Entries are decimal numbers ("2", "-0.5", "1e3"), blanks around them allowed.
    static std::optional<std::vector<double>> ConvertStringtoDoubleArray(std::string_view value);
    static std::optional<std::vector<double>> ConvertStringtoDoubleArray(const char* value);

    // `value` rounded up to a whole multiple of `nearestNumber`, with 0 replaced by `nearestNumber`:
    // (0.5, 10) and (0, 10) give 10, (11, 10) gives 20. A step of 0 gives 0; results beyond the int
    // range are clamped to it.
    static int RoundUpToNearestNumber(float value, int nearestNumber);
    // The first of `roundNumbers` that is not smaller than `value`, else the last one; 0 for an
    // empty list.
    static int RoundUpToNearestNumber(float value, std::span<const int> roundNumbers);
    static int RoundUpToNearestNumber(float value, std::initializer_list<int> roundNumbers) {
        return RoundUpToNearestNumber(value, std::span<const int>(roundNumbers.begin(), roundNumbers.size()));
    }

    // The XML text of a record (a type that tech::SerializeXml takes) without the XML declaration,
    // and logged with `instanceName` when `showDebugLog` is set. Nothing when it cannot be
    // serialised.
    template <class T>
    static std::optional<std::string> ConvertObjectToXmlString(const T& obj, std::string_view instanceName,
                                                               bool showDebugLog = false);
    // Removes every XML declaration "<?xml version="1.0" encoding="utf-16"?>" together with the line
    // break right after it, so the dump starts with the root element.
    static std::string StripXmlDeclaration(std::string xml);

    // The configuration report: game info, the framework's banner and the store links.
    static std::string PrintNvKey();

    // A report value: the text itself, or "NOT_YET_SET" when it is empty.
    static std::string Format(std::string_view s);
    static std::string Format(int i);

    struct ReplaceString {
        // The characters StringLiteral escapes: alert, backspace, form feed, line feed, carriage
        // return, tab, vertical tab, backslash and double quote.
        static constexpr std::string_view ms_regexEscapes{"\a\b\f\n\r\t\v\\\"", 9};
        // Escape text of each control or quoting character, NUL included, although NUL is not one
        // of the characters StringLiteral escapes.
        static const std::map<char, std::string>& m_replaceDict();

        // `i_string` with every character of ms_regexEscapes replaced by its escape text.
        static std::string StringLiteral(std::string_view i_string);
        // The character between apostrophes, unescaped; an apostrophe itself gives '\''.
        static std::string CharLiteral(char c);
    };

  private:
    template <class T>
    static std::string TypeNameOf() {
        if constexpr (requires { T::kTypeName; }) {
            return std::string(T::kTypeName);
        } else {
            return typeid(T).name();
        }
    }
};

template <class T>
std::optional<std::string> TechLibrary::ConvertObjectToXmlString(const T& obj, std::string_view instanceName,
                                                                 bool showDebugLog) {
    std::string xml;
    try {
        xml = StripXmlDeclaration(tech::SerializeXml(obj));
    } catch (const std::exception& e) {
        eng::Log::Error("Failed to Print Content for [ (" + TypeNameOf<T>() +
                        "). Probably this can't be serialized to xml. Error=" + e.what());
        return std::nullopt;
    }
    if (showDebugLog) {
        std::string head =
            instanceName.empty()
                ? "NvUtil.DumpObjectAsXml :: Printing Content for [ " + TypeNameOf<T>() + " ] = \n\n"
                : "NvUtil.DumpObjectAsXml :: Printing Content for [ (" + TypeNameOf<T>() + ") " +
                      std::string(instanceName) + " ] = \n\n";
        eng::Log::Info(head + xml + "\n\n");
    }
    return xml;
}
