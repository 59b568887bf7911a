/*
 * Records for one detected country, nested so that a country holds its code, its id and its
 * translated names. Each Visit hands its fields, with their names, to a visitor the caller
 * supplies, so a field missing from Visit escapes the visitor while the defaulted equality still
 * compares it.
 */
#pragma once
// The result of country detection, kept by the datastore under "GeoipDatabase".

#include <string>

struct GeoipDatabase {
    static constexpr const char* kTypeName = "GeoipDatabase";

    // The country's name in the languages the geolocation service answers in.
    struct Names {
        static constexpr const char* kTypeName = "Names";
        std::string ja, es, zh_CN, en, de, fr, pt_BR, ru;

        template <class V>
        void Visit(V& v) {
            v.Field("ja", ja);
            v.Field("es", es);
            v.Field("zh_CN", zh_CN);
            v.Field("en", en);
            v.Field("de", de);
            v.Field("fr", fr);
            v.Field("pt_BR", pt_BR);
            v.Field("ru", ru);
        }
        bool operator==(const Names&) const = default;
    };

    struct Country {
        static constexpr const char* kTypeName = "Country";
        std::string iso_code;
        std::string geoname_id;
        Names names;

        template <class V>
        void Visit(V& v) {
            v.Field("iso_code", iso_code);
            v.Field("geoname_id", geoname_id);
            v.Field("names", names);
        }
        bool operator==(const Country&) const = default;
    };

    // While false, DetectCountry may ask the service again; country can still hold values from an
    // earlier success.
    bool isDetectSuccess = false;
    Country country;

    template <class V>
    void Visit(V& v) {
        v.Field("isDetectSuccess", isDetectSuccess);
        v.Field("country", country);
    }
    bool operator==(const GeoipDatabase&) const = default;
};
