#pragma once
// Text forms of the persisted records.
//
// A record type R describes itself:
//   static constexpr const char* kTypeName = "GameDatabase";
//   template <class V> void Visit(V& v)        { v.Field("GamingFinalLevel", GamingFinalLevel); ... }
// and, when it has read-only derived values written before its fields:
//   template <class V> void VisitDerived(V& v) const { v.Derived("numOfDaysInstalledRounded", ...); }
// Field types: int32_t, int64_t, bool, float, std::string, DateTime, std::vector<int32_t>,
// std::vector<bool>, std::vector<Record>, nested Record.
//
// JSON: one line, no white space, members in declaration order (derived first), floats widened to
// double and written in the short round-trip general form with ".0" added when there is neither a
// point nor an exponent, date-times as "MM/dd/yyyy HH:mm:ss". Reading matches members by name,
// ignores derived and unknown members, keeps constructor defaults for missing ones, and fails on
// any value of the wrong type or range (or, asked to, keeps the default of that field alone).
//
// XML: the standard XML serialisation layout, starting with the UTF-16 XML declaration:
//   <?xml version="1.0" encoding="utf-16"?>
//   <GameDatabase xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
//   xmlns:xsd="http://www.w3.org/2001/XMLSchema">
//     <GamingFinalLevel>1</GamingFinalLevel>
//     <UpgradesNowLevelList>
//       <int>3</int>
//     </UpgradesNowLevelList>
//     <ShopItemsUnlockedList />
//   </GameDatabase>
// Two blanks per level, "\n" line breaks, no break after the root. List items are named after
// their type (int, long, boolean, float, string, dateTime, or the record's type name), booleans
// are true/false, date-times xs:dateTime in UTC ("2024-03-09T17:05:00Z"), floats the shortest
// text that reads back as the same float ("59.9", "1E+20", "INF", "NaN"). Empty texts and empty
// lists are written as empty elements. Derived values are not part of the XML form.
//
// Text that leaves this program is always valid UTF-8: a string holding bytes that are not UTF-8
// is written with U+FFFD in place of each broken sequence (JSON cannot carry raw bytes, and an
// escape trick would make the record unreadable by any ordinary JSON reader). XML 1.0 cannot hold
// U+0000 at all, so the XML form writes U+FFFD for it too; JSON keeps it as \u0000. A float that
// is not finite has no JSON number form: it is written as the strings "NaN", "Infinity" and
// "-Infinity", which reading accepts back, so such a value never makes a record unreadable.
//
// Reading is meant for texts that may have been damaged or tampered with: it never throws, and
// it refuses (with a reason) texts longer than kMaxRecordTextBytes, JSON nesting deeper than
// kMaxJsonDepth, malformed UTF-8, and any value of the wrong type or outside the field's range.
// The work is linear in the length of the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tech {

// Far beyond any record this game keeps (they are a few hundred bytes); a bound on the memory a
// hostile text can make the parser spend.
inline constexpr size_t kMaxRecordTextBytes = size_t{8} << 20;
// Records nest three levels at most; anything deeper is not one of ours.
inline constexpr int kMaxJsonDepth = 64;

// A UTC date-time in whole seconds since 1970-01-01 00:00:00.
struct DateTime {
    int64_t secondsSinceEpoch = 0;
    static DateTime UtcNow();
    // Years 1 to 9999, the range the text forms can hold.
    static std::optional<DateTime> FromCivil(int year, int month, int day, int hour, int minute, int second);
    bool operator==(const DateTime&) const = default;
    auto operator<=>(const DateTime&) const = default;
};
std::string FormatGeneralDateTime(DateTime t);  // MM/dd/yyyy HH:mm:ss
std::optional<DateTime> ParseGeneralDateTime(std::string_view text);
std::string FormatXmlDateTime(DateTime t);  // yyyy-MM-ddTHH:mm:ssZ
// Also takes fractional seconds (dropped) and a "+hh:mm"/"-hh:mm" offset (converted to UTC).
std::optional<DateTime> ParseXmlDateTime(std::string_view text);

// Double in the general round-trip form used by the JSON text ("0.5", "1E+20", "12.0"): the
// shortest digits that read back as the same double, in fixed notation when the decimal exponent
// lies from -4 up to (but excluding) the larger of 15 and the digit count, else scientific with
// a signed exponent of at least two digits. Not-finite values give the quoted JSON strings
// described above.
std::string FormatJsonFloat(double value);
// A float as the XML form and the logs write it: its own shortest round-trip digits, scientific
// from exponent max(7, digits) up or below -4, no ".0" added; "NaN", "INF", "-INF".
std::string FormatRoundTripFloat(float value);

// `text` with every sequence that is not well-formed UTF-8 replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);
bool IsValidUtf8(std::string_view text);
// Whether a record's text would pass the reader's limits (size, nesting depth of the JSON form,
// UTF-8): nothing when it would, else the reason. A writer checks with this before storing a text,
// so what it stores always reads back.
std::optional<std::string> CheckStoredText(std::string_view text, bool isXml);
// The size and depth limits of JSON reading alone, in one pass over the text.
bool CheckJsonLimits(std::string_view text, std::string& error);
// Length in UTF-16 code units, the unit string lengths are reported in.
size_t Utf16Length(std::string_view utf8);
// The UTF-16 code units of a UTF-8 text; a broken sequence becomes one U+FFFD.
std::u16string ToUtf16(std::string_view utf8);

// A field of a record that could not be read from its text: its name and why ("GamingMoney:
// expected a 32-bit integer, found ..."), the path to the bad value first.
struct FieldFallback {
    std::string field;
    std::string reason;
    bool operator==(const FieldFallback&) const = default;
};

template <class R>
std::string SerializeJson(const R& record);
// On failure returns nothing and puts the reason in *error.
//
// With `fallbacks`, one bad field does not cost the others: a field of the record whose value is
// of the wrong type or range (or, for a list or nested record, holds such a value anywhere) keeps
// its constructor's value and is listed in *fallbacks, in the record's field order, and the rest is
// read as usual. The text as a whole must still be one: past the limits, not UTF-8, not JSON (or
// XML with the record's root element), or for JSON not an object, it is refused as without them.
// Every field is handled the same way through the record's Visit, so a new field needs nothing
// more than its line there.
template <class R>
std::optional<R> DeserializeJson(std::string_view text, std::string* error,
                                 std::vector<FieldFallback>* fallbacks = nullptr);
template <class R>
std::string SerializeXml(const R& record);
template <class R>
std::optional<R> DeserializeXml(std::string_view text, std::string* error,
                                std::vector<FieldFallback>* fallbacks = nullptr);

}  // namespace tech

#include "tech/SerializationImpl.h"
