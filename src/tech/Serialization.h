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
// any value of the wrong type or range.
//
// XML: the standard XML serialisation layout, starting with the UTF-16 XML declaration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tech {

// A UTC date-time in whole seconds since 1970-01-01 00:00:00.
struct DateTime {
    int64_t secondsSinceEpoch = 0;
    static DateTime UtcNow();
    bool operator==(const DateTime&) const = default;
};
std::string FormatGeneralDateTime(DateTime t);                       // MM/dd/yyyy HH:mm:ss
std::optional<DateTime> ParseGeneralDateTime(std::string_view text);
// Double in the general round-trip form used by the JSON text ("0.5", "1E+20", "12.0").
std::string FormatJsonFloat(double value);

template <class R>
std::string SerializeJson(const R& record);
// On failure returns nothing and puts the reason in *error.
template <class R>
std::optional<R> DeserializeJson(std::string_view text, std::string* error);
template <class R>
std::string SerializeXml(const R& record);
template <class R>
std::optional<R> DeserializeXml(std::string_view text, std::string* error);

}  // namespace tech

#include "tech/SerializationImpl.h"
