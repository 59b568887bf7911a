// The record readers, JSON and XML, for the three records the datastore keeps. Every input is
// offered to all six readers. A reader that refuses a text must say why. A record that reads must
// survive being written: the text written reads back, to a record that writes the same text again
// (compared as text, so a NaN that was read counts as kept), and the other text form carries the
// same values except for the characters XML 1.0 cannot hold (U+0000, U+FFFE, U+FFFF), which its
// writer replaces with U+FFFD. Reading with field fallbacks, as the datastore reads, agrees with
// reading without wherever a text reads whole, and what it reads survives writing too.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "FuzzCheck.h"
#include "tech/GameDatabase.h"
#include "tech/GeoipDatabase.h"
#include "tech/Serialization.h"
#include "tech/StatsDatabase.h"

namespace {

using fuzz::Shown;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// `s` as the XML writer can carry it. The readers only ever give valid UTF-8, in which the bytes
// EF BF BE and EF BF BF can only stand for U+FFFE and U+FFFF.
std::string XmlCarried(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\0') {
            out += kReplacement;
            ++i;
        } else if (s.compare(i, 3, "\xEF\xBF\xBE") == 0 || s.compare(i, 3, "\xEF\xBF\xBF") == 0) {
            out += kReplacement;
            i += 3;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Walks a record as the serialisers do and replaces every text by its XML-carried form.
struct XmlCarriedTexts {
    template <class T>
    void Field(const char*, T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            value = XmlCarried(value);
        } else if constexpr (requires { value.Visit(*this); }) {
            value.Visit(*this);
        } else if constexpr (requires { typename T::value_type; }) {
            if constexpr (requires(typename T::value_type & item) { item.Visit(*this); })
                for (auto& item : value) item.Visit(*this);
        }
    }
    template <class T>
    void Derived(const char*, const T&) {}
};

template <class R>
R XmlCarriedRecord(R record) {
    XmlCarriedTexts visitor;
    record.Visit(visitor);
    return record;
}

template <class R>
void CheckEqualIfComparable(const R& a, const R& b, const std::string& what) {
    if constexpr (std::equality_comparable<R>) FUZZ_CHECK(a == b, what);
}

template <class R>
void CheckReadFromJson(const R& record, std::string_view input) {
    const std::string json = tech::SerializeJson(record);
    FUZZ_CHECK(tech::IsValidUtf8(json), std::string(R::kTypeName) + ": the JSON written is not UTF-8");
    std::string error;
    auto again = tech::DeserializeJson<R>(json, &error);
    FUZZ_CHECK(again, std::string(R::kTypeName) + ": the JSON written does not read back (" + error +
                          "): " + Shown(json) + "\n  read from: " + Shown(input));
    FUZZ_CHECK(tech::SerializeJson(*again) == json,
               std::string(R::kTypeName) + ": the JSON written reads to another record: " + Shown(json));
    CheckEqualIfComparable(record, *again,
                           std::string(R::kTypeName) + ": the JSON round trip changed a value");

    const std::string xml = tech::SerializeXml(record);
    FUZZ_CHECK(tech::IsValidUtf8(xml), std::string(R::kTypeName) + ": the XML written is not UTF-8");
    auto fromXml = tech::DeserializeXml<R>(xml, &error);
    FUZZ_CHECK(fromXml, std::string(R::kTypeName) + ": the XML written does not read back (" + error +
                            "): " + Shown(xml) + "\n  read from: " + Shown(input));
    FUZZ_CHECK(tech::SerializeJson(*fromXml) == tech::SerializeJson(XmlCarriedRecord(record)),
               std::string(R::kTypeName) + ": the XML form lost a value: " + Shown(xml) +
                   "\n  read from: " + Shown(input));
}

template <class R>
void CheckReadFromXml(const R& record, std::string_view input) {
    const std::string xml = tech::SerializeXml(record);
    FUZZ_CHECK(tech::IsValidUtf8(xml), std::string(R::kTypeName) + ": the XML written is not UTF-8");
    std::string error;
    auto again = tech::DeserializeXml<R>(xml, &error);
    FUZZ_CHECK(again, std::string(R::kTypeName) + ": the XML written does not read back (" + error +
                          "): " + Shown(xml) + "\n  read from: " + Shown(input));
    FUZZ_CHECK(tech::SerializeXml(*again) == xml,
               std::string(R::kTypeName) + ": the XML written reads to another record: " + Shown(xml));
    // The reader takes U+FFFE and U+FFFF, which XML does not allow, and the writer replaces them.
    CheckEqualIfComparable(XmlCarriedRecord(record), *again,
                           std::string(R::kTypeName) + ": the XML round trip changed a value");

    // JSON holds every text XML can, so going through it must not change the XML form.
    const std::string json = tech::SerializeJson(record);
    auto fromJson = tech::DeserializeJson<R>(json, &error);
    FUZZ_CHECK(fromJson, std::string(R::kTypeName) + ": the JSON written does not read back (" + error +
                             "): " + Shown(json) + "\n  read from: " + Shown(input));
    FUZZ_CHECK(tech::SerializeXml(*fromJson) == xml, std::string(R::kTypeName) +
                                                         ": the JSON form lost a value: " + Shown(json) +
                                                         "\n  read from: " + Shown(input));
}

// Reading with fallbacks (as the datastore does) against reading without: a text read whole reads
// the same with them and none listed; one refused whole but read with them lists why, field by
// field; one refused with them is refused without. What is read with them survives writing too.
template <class R, class Read, class Check>
void CheckFallbacks(const std::optional<R>& strict, std::string_view input, const char* form, Read read,
                    Check checkRead) {
    const std::string what = std::string(R::kTypeName) + " " + form;
    std::string error;
    std::vector<tech::FieldFallback> fallbacks;
    std::optional<R> lenient = read(input, &error, &fallbacks);
    if (!lenient) {
        FUZZ_CHECK(!strict, what + ": refused with fallbacks, read without: " + Shown(input));
        FUZZ_CHECK(!error.empty() && fallbacks.empty(),
                   what + ": refused with fallbacks without a reason, or with some listed: " + Shown(input));
        return;
    }
    if (strict) {
        FUZZ_CHECK(fallbacks.empty(), what + ": a text read whole lists fallbacks: " + Shown(input));
        std::string a = tech::SerializeJson(*lenient), b = tech::SerializeJson(*strict);
        if (a != b) {
            // Some defaults hold the time they were made (a record's first start), and a second
            // may have ticked between the two reads: read both again, back to back.
            b = tech::SerializeJson(read(input, &error, nullptr).value());
            a = tech::SerializeJson(read(input, &error, &fallbacks).value());
        }
        FUZZ_CHECK(a == b, what + ": a text read whole reads otherwise with fallbacks: " + Shown(input));
        return;
    }
    FUZZ_CHECK(!fallbacks.empty(),
               what + ": refused whole, yet read with no field fallen back: " + Shown(input));
    for (const tech::FieldFallback& f : fallbacks)
        FUZZ_CHECK(!f.field.empty() && f.reason.size() > f.field.size(),
                   what + ": a fallback without its field or reason: " + Shown(input));
    checkRead(*lenient, input);
}

template <class R>
void CheckRecord(std::string_view input) {
    std::string error;
    std::optional<R> json = tech::DeserializeJson<R>(input, &error);
    if (json) {
        CheckReadFromJson(*json, input);
    } else {
        FUZZ_CHECK(!error.empty(),
                   std::string(R::kTypeName) + ": JSON refused without a reason: " + Shown(input));
    }
    CheckFallbacks<R>(
        json, input, "JSON",
        [](std::string_view t, std::string* e, std::vector<tech::FieldFallback>* f) {
            return tech::DeserializeJson<R>(t, e, f);
        },
        [](const R& r, std::string_view in) { CheckReadFromJson(r, in); });
    error.clear();
    std::optional<R> xml = tech::DeserializeXml<R>(input, &error);
    if (xml) {
        CheckReadFromXml(*xml, input);
    } else {
        FUZZ_CHECK(!error.empty(),
                   std::string(R::kTypeName) + ": XML refused without a reason: " + Shown(input));
    }
    CheckFallbacks<R>(
        xml, input, "XML",
        [](std::string_view t, std::string* e, std::vector<tech::FieldFallback>* f) {
            return tech::DeserializeXml<R>(t, e, f);
        },
        [](const R& r, std::string_view in) { CheckReadFromXml(r, in); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckRecord<GameDatabase>(input);
    CheckRecord<StatsDatabase>(input);
    CheckRecord<GeoipDatabase>(input);
    return 0;
}
