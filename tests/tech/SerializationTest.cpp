/*
 * Pins down how the game, stats and country records are written as JSON and XML and read back.
 * Expected texts are compared character by character, because stored data depends on their exact
 * form. Most tests walk a table of cases: a text or value goes through a writer or reader, and the
 * result or a fragment of the error is compared. A reader returns an empty optional and fills in
 * the error when it refuses a text. Given a list for fallbacks, it drops only the bad fields and
 * reports them there. Three helpers supply the records and nested texts that several tests share.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tech/GameDatabase.h"
#include "tech/GeoipDatabase.h"
#include "tech/Serialization.h"
#include "tech/StatsDatabase.h"

namespace {

using tech::DateTime;

// Dereferences the result without a check, so it may only be given dates that exist. The parts
// make up a UTC time.
DateTime At(int y, int mo, int d, int h, int mi, int s) {
    return *DateTime::FromCivil(y, mo, d, h, mi, s);
}

// Both dates are set by hand so that the expected texts can spell them out; everything else stays
// at its default.
StatsDatabase FixedStats() {
    StatsDatabase s;
    s.dateTimeFirstActive = At(2024, 3, 9, 17, 5, 0);
    s.dateTimeLastActive = At(2024, 12, 31, 23, 59, 59);
    return s;
}

// Mixes positive, zero and negative numbers, both booleans and lists of several entries, so a
// field that was dropped or swapped shows up in a comparison. isVirginDb and the two deal fields
// stay at their defaults.
GameDatabase FilledGame() {
    GameDatabase g;
    g.GamingFinalLevel = 7;
    g.GamingBestScore = 4200;
    g.GamingEnableVibrate = false;
    g.FixedViralSurveyScore = 5;
    g.GamingMoney = -3;
    g.UpgradesNowLevelList = {3, 0, 12};
    g.ShopItemsUnlockedList = {true, false, true};
    g.ShopNowChooseItemIndex = 2;
    g.GamingPredebutsList = {{2, 5}, {0, 1}};
    g.gameDBDataVersionNum = 1;
    g.GamingLevelAttempt = 3;
    g.GamingLevelStarsList = {3, 0, 1};
    return g;
}

// ---------------------------------------------------------------------------------------------
// JSON text of the records

TEST(SerializationJson, DefaultRecordsHaveTheirExactText) {
    // Every field is written even at its default value, in the record's fixed order, and empty
    // lists appear as []. Renaming or moving a field therefore changes this text.
    EXPECT_EQ(
        tech::SerializeJson(GameDatabase{}),
        R"({"GamingFinalLevel":1,"GamingBestScore":0,"GamingEnableVibrate":true,"FixedViralSurveyScore":-1,)"
        R"("GamingMoney":10,"UpgradesNowLevelList":[],"ShopItemsUnlockedList":[],"ShopNowChooseItemIndex":0,)"
        R"("GamingPredebutsList":[],"gameDBDataVersionNum":0,"isVirginDb":true,"GamingLevelAttempt":0,"GamingLevelDealCandidate":-1,"GamingLevelDealSeed":0,"GamingLevelStarsList":[]})");
    // Derived values first, then the fields; floats always carry a point, dates the general form.
    EXPECT_EQ(
        tech::SerializeJson(FixedStats()),
        R"({"numOfDaysInstalledRounded":0,"numOfDaysActiveRounded":0,"accumAppTimeInMinutes":0,)"
        R"("accumAppTimeInMinutesRounded":0,"appVersionsOpened":"","userGuid":"","appTimeInSeconds":0.0,)"
        R"("hasOpenedBackdoor":false,"currSessionTimeInSeconds":0,"numOfSessions":0,"numOfDaysInstalled":0,)"
        R"("numOfDaysActive":0,"isUserAlreadyBeSampled":false,"isUserInSampleRange":false,)"
        R"("dateTimeFirstActive":"03/09/2024 17:05:00","dateTimeLastActive":"12/31/2024 23:59:59",)"
        R"("lastCallbackMinute":-1,"lastCallbackSecond":-1,"RateUsShowCount":0,"RateUsLastShowTimeInSecond":0})");
    // Nested records are written in full even when nothing is in them. The names use underscores
    // here, zh_CN and pt_BR.
    EXPECT_EQ(tech::SerializeJson(GeoipDatabase{}),
              R"({"isDetectSuccess":false,"country":{"iso_code":"","geoname_id":"","names":{"ja":"","es":"",)"
              R"("zh_CN":"","en":"","de":"","fr":"","pt_BR":"","ru":""}}})");
}

TEST(SerializationJson, ListsAndNestedRecordsRoundTrip) {
    // Covers lists of numbers, of booleans and of small records, which are written as objects
    // inside an array.
    GameDatabase g = FilledGame();
    std::string text = tech::SerializeJson(g);
    EXPECT_EQ(
        text,
        R"({"GamingFinalLevel":7,"GamingBestScore":4200,"GamingEnableVibrate":false,"FixedViralSurveyScore":5,)"
        R"("GamingMoney":-3,"UpgradesNowLevelList":[3,0,12],"ShopItemsUnlockedList":[true,false,true],)"
        R"("ShopNowChooseItemIndex":2,"GamingPredebutsList":[{"startStarAmount":2,"slotIndex":5},)"
        R"({"startStarAmount":0,"slotIndex":1}],"gameDBDataVersionNum":1,"isVirginDb":true,"GamingLevelAttempt":3,"GamingLevelDealCandidate":-1,"GamingLevelDealSeed":0,"GamingLevelStarsList":[3,0,1]})");
    std::string error;
    auto back = tech::DeserializeJson<GameDatabase>(text, &error);
    ASSERT_TRUE(back) << error;
    // Compares whole records, so a field that was written but not read back is noticed as well.
    EXPECT_EQ(*back, g);

    GeoipDatabase geo;
    geo.isDetectSuccess = true;
    geo.country.iso_code = "TW";
    geo.country.geoname_id = "1668284";
    geo.country.names.zh_CN = "台湾";
    geo.country.names.ru = "Тайвань";
    auto geoBack = tech::DeserializeJson<GeoipDatabase>(tech::SerializeJson(geo), &error);
    ASSERT_TRUE(geoBack) << error;
    EXPECT_EQ(*geoBack, geo);
}

TEST(SerializationJson, StatsRoundTripKeepsEveryField) {
    StatsDatabase s = FixedStats();
    s.appVersionsOpened = "1.0,1.2";
    s.userGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // 3725.75 has an exact binary form, so it can be compared for equality further down. It is 62
    // minutes and 5.75 seconds, in line with the two callback values.
    s.appTimeInSeconds = 3725.75f;
    s.numOfSessions = 12;
    s.numOfDaysInstalled = 4;
    s.numOfDaysActive = 16;
    s.lastCallbackMinute = 62;
    s.lastCallbackSecond = 3725;
    s.RateUsShowCount = 2;
    std::string error;
    auto back = tech::DeserializeJson<StatsDatabase>(tech::SerializeJson(s), &error);
    ASSERT_TRUE(back) << error;
    // Comparing the two texts covers all written fields at once, the derived ones included. The
    // separate checks below look at the stored values themselves.
    EXPECT_EQ(tech::SerializeJson(*back), tech::SerializeJson(s));
    EXPECT_EQ(back->dateTimeFirstActive, s.dateTimeFirstActive);
    EXPECT_EQ(back->appTimeInSeconds, 3725.75f);
}

// Days and minutes are reported in coarse steps: a value goes up to the next step, and anything
// beyond the last step gets that last one.
TEST(SerializationJson, DerivedValuesFollowTheStepLists) {
    struct Case {
        int daysInstalled, daysActive;
        float appTime;
        int installedRounded, activeRounded, minutes, minutesRounded;
    };
    // Days: 2 becomes 3, 4 becomes 5, 16 becomes 20 and 31 becomes 60, while 181 and 200 stop at
    // 180. Minutes: 3660 seconds are 61 minutes and become 120, and 2000 minutes stop at 1800.
    // Whole minutes are rounded down, not towards zero, so -61 seconds give -2. Negative counts
    // become 0 in the stepped values.
    const Case cases[] = {
        {0, 0, 0.f, 0, 0, 0, 0},
        {1, 2, 59.9f, 1, 3, 0, 0},
        {4, 16, 60.f, 5, 20, 1, 1},
        {200, 181, 3660.f, 180, 180, 61, 120},
        {31, 90, 2000 * 60.f, 60, 90, 2000, 1800},
        {-3, 0, -61.f, 0, 0, -2, 0},
    };
    for (const Case& c : cases) {
        StatsDatabase s = FixedStats();
        s.numOfDaysInstalled = c.daysInstalled;
        s.numOfDaysActive = c.daysActive;
        s.appTimeInSeconds = c.appTime;
        // The derived values are read out of the written text, because that is where they have to
        // appear.
        auto j = nlohmann::json::parse(tech::SerializeJson(s));
        EXPECT_EQ(j["numOfDaysInstalledRounded"], c.installedRounded) << c.daysInstalled;
        EXPECT_EQ(j["numOfDaysActiveRounded"], c.activeRounded) << c.daysActive;
        EXPECT_EQ(j["accumAppTimeInMinutes"], c.minutes) << c.appTime;
        EXPECT_EQ(j["accumAppTimeInMinutesRounded"], c.minutesRounded) << c.appTime;
    }
    // A damaged time must not overflow the minute count.
    StatsDatabase huge = FixedStats();
    // Converting a float that is too large, or NaN, to int is undefined in C++, so the method has
    // to handle both itself. The largest float gives the largest int, and NaN gives 0.
    huge.appTimeInSeconds = std::numeric_limits<float>::max();
    EXPECT_EQ(huge.accumAppTimeInMinutes(), std::numeric_limits<int>::max());
    huge.appTimeInSeconds = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(huge.accumAppTimeInMinutes(), 0);
}

// ---------------------------------------------------------------------------------------------
// Number and date forms

TEST(SerializationForms, JsonFloatsUseTheGeneralRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    // A whole number gets ".0" so that it still reads as a float, and an exponent has at least two
    // digits. Small values switch to an exponent below 0.0001. For large ones the number of digits
    // counts too: 1e15 becomes "1E+15", while 1234567890123456, of the same size, is written out.
    // A float is widened to double first, which is why 59.9f shows digits beyond its own
    // precision. NaN and the infinities are quoted because JSON has no such numbers.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {12.0, "12.0"},
        {0.5, "0.5"},
        {-3.25, "-3.25"},
        {1e20, "1E+20"},
        {1.5e-6, "1.5E-06"},
        {static_cast<double>(59.9f), "59.900001525878906"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1234567890123456.0"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028234663852886E+38"},
        {1e300, "1E+300"},
        {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
        {std::numeric_limits<double>::infinity(), "\"Infinity\""},
        {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
    };
    for (const Case& c : cases) EXPECT_EQ(tech::FormatJsonFloat(c.value), c.text) << c.text;
}

TEST(SerializationForms, XmlFloatsUseTheirOwnShortestDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Here the digits are the fewest that identify the float itself, so 59.9f is just "59.9", and
    // whole numbers get no ".0". As in JSON, 1e7 takes an exponent while 16777216 is written out.
    // Infinity is spelled INF, the XML Schema form.
    const Case cases[] = {
        {0.f, "0"},
        {12.f, "12"},
        {59.9f, "59.9"},
        {0.1f, "0.1"},
        {1e20f, "1E+20"},
        {1.5e-6f, "1.5E-06"},
        {1234567.f, "1234567"},
        {1e7f, "1E+07"},
        {16777216.f, "16777216"},
        {-0.25f, "-0.25"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(tech::FormatRoundTripFloat(c.value), c.text) << c.text;
}

TEST(SerializationForms, EveryFloatReadsBackBitForBit) {
    // Takes in the edges of the float range: both zeros, the smallest subnormal and normal values,
    // both extremes, the infinities and NaN.
    const float values[] = {0.f,
                            -0.f,
                            1.f / 3.f,
                            59.9f,
                            1e-45f,  // the smallest subnormal
                            1.17549435e-38f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            123456.789f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float v : values) {
        StatsDatabase s = FixedStats();
        s.appTimeInSeconds = v;
        std::string error;
        // The same value goes through both formats, since each has its own number form and its own
        // parser.
        auto json = tech::DeserializeJson<StatsDatabase>(tech::SerializeJson(s), &error);
        ASSERT_TRUE(json) << error;
        auto xml = tech::DeserializeXml<StatsDatabase>(tech::SerializeXml(s), &error);
        ASSERT_TRUE(xml) << error;
        // NaN is not equal to anything, itself included, so it needs its own test.
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(json->appTimeInSeconds));
            EXPECT_TRUE(std::isnan(xml->appTimeInSeconds));
        } else {
            // Comparing bits also catches a lost sign on -0, which == would treat as equal to 0.
            EXPECT_EQ(std::bit_cast<uint32_t>(json->appTimeInSeconds), std::bit_cast<uint32_t>(v)) << v;
            EXPECT_EQ(std::bit_cast<uint32_t>(xml->appTimeInSeconds), std::bit_cast<uint32_t>(v)) << v;
        }
    }
}

TEST(SerializationForms, GeneralDateTimes) {
    // A DateTime counts seconds from the start of 1970. Negative counts go back from there, so -1
    // is the last second of 1969 and not an error.
    EXPECT_EQ(tech::FormatGeneralDateTime(DateTime{0}), "01/01/1970 00:00:00");
    EXPECT_EQ(tech::FormatGeneralDateTime(At(2024, 2, 29, 7, 8, 9)), "02/29/2024 07:08:09");
    EXPECT_EQ(tech::FormatGeneralDateTime(DateTime{-1}), "12/31/1969 23:59:59");
    EXPECT_EQ(tech::FormatXmlDateTime(At(2024, 3, 9, 17, 5, 0)), "2024-03-09T17:05:00Z");

    struct Case {
        const char* text;
        bool valid;
    };
    // The form has a fixed width: every part is zero-padded, and even a trailing blank is refused.
    // Parts must also make a real date, so February 29 passes in 2024 but not in 2023. Years run
    // from 0001 to 9999.
    const Case cases[] = {
        {"02/29/2024 00:00:00", true},
        {"12/31/9999 23:59:59", true},
        {"01/01/0001 00:00:00", true},
        {"02/29/2023 00:00:00", false},
        {"13/01/2024 00:00:00", false},
        {"04/31/2024 00:00:00", false},
        {"01/01/0000 00:00:00", false},
        {"1/01/2024 00:00:00", false},
        {"01/01/2024 24:00:00", false},
        {"01/01/2024 00:60:00", false},
        {"01/01/2024 00:00:00 ", false},
        {"01-01-2024 00:00:00", false},
        {"", false},
        {"2024-03-09T17:05:00Z", false},
    };
    for (const Case& c : cases) {
        auto t = tech::ParseGeneralDateTime(c.text);
        EXPECT_EQ(t.has_value(), c.valid) << c.text;
        // An accepted text has to come out again exactly as it went in, which also shows that no
        // part was misread.
        if (t) {
            EXPECT_EQ(tech::FormatGeneralDateTime(*t), c.text);
        }
    }

    // The XML reader is more lenient than the general one: it drops a fraction of a second and
    // converts an offset to UTC, so 19:05 at +02:00 is 17:05. It still insists on the T and
    // refuses anything after the zone.
    EXPECT_EQ(tech::ParseXmlDateTime("2024-03-09T17:05:00Z"), At(2024, 3, 9, 17, 5, 0));
    EXPECT_EQ(tech::ParseXmlDateTime("2024-03-09T17:05:00.1234567Z"), At(2024, 3, 9, 17, 5, 0));
    EXPECT_EQ(tech::ParseXmlDateTime("2024-03-09T19:05:00+02:00"), At(2024, 3, 9, 17, 5, 0));
    EXPECT_FALSE(tech::ParseXmlDateTime("2024-03-09 17:05:00Z"));
    EXPECT_FALSE(tech::ParseXmlDateTime("2024-03-09T17:05:00ZZ"));
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST(SerializationStrings, EscapesAndKeepsUtf8) {
    struct Case {
        std::string value;
        std::string json;  // the string's JSON text
    };
    // A slash and byte 0x7F are written as they are; only quotes, backslashes and control
    // characters below 0x20 are escaped. Strings with a NUL give their length, since the literal
    // would otherwise end there. Where a hex escape is followed by b, the literal is split,
    // because b is a hex digit and would be taken into the escape.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"é台🔋", "\"é台🔋\""},
        // Bytes that are not UTF-8 become U+FFFD, one for each broken sequence.
        {"a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"end\xC3", "\"end\xEF\xBF\xBD\""},
        {"\xED\xA0\x80x", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\""},  // an encoded surrogate: three
        {"\xF0\x9F\x94", "\"\xEF\xBF\xBD\""},                            // a truncated four-byte sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                    // an overlong form
    };
    for (const Case& c : cases) {
        StatsDatabase s = FixedStats();
        // userGuid is used because it is a plain string field that the record stores without
        // looking at its content.
        s.userGuid = c.value;
        std::string text = tech::SerializeJson(s);
        // The comma after the value is part of the search, so extra characters at the end of the
        // string would be noticed.
        EXPECT_NE(text.find("\"userGuid\":" + c.json + ","), std::string::npos) << text;
        EXPECT_TRUE(tech::IsValidUtf8(text));
        // What was written always reads back, as the repaired text.
        std::string error;
        auto back = tech::DeserializeJson<StatsDatabase>(text, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->userGuid, tech::ToValidUtf8(c.value));
        auto xmlBack = tech::DeserializeXml<StatsDatabase>(tech::SerializeXml(s), &error);
        ASSERT_TRUE(xmlBack) << error;
        std::string expected = tech::ToValidUtf8(c.value);
        // XML has no way to write a NUL, so it comes back as U+FFFD there, while JSON keeps it as
        // an escape. The loop ends because each turn removes one NUL and adds none.
        for (size_t p; (p = expected.find('\0')) != std::string::npos;)
            expected.replace(p, 1, "\xEF\xBF\xBD");
        EXPECT_EQ(xmlBack->userGuid, expected);
    }
    // The units are 1 + 1 + 1 + 2: a character beyond U+FFFF counts twice.
    EXPECT_EQ(tech::Utf16Length("a\xC3\xA9\xE5\x8F\xB0\xF0\x9F\x94\x8B"), 5u);  // a é 台 🔋 (two units)
}

// ---------------------------------------------------------------------------------------------
// Reading stored texts

TEST(SerializationRead, MissingFieldsKeepDefaultsAndUnknownOnesAreIgnored) {
    // The unknown member sits between two known ones and holds nested values, so the reader has to
    // step over all of it to reach GamingFinalLevel.
    std::string error;
    auto g = tech::DeserializeJson<GameDatabase>(
        R"({"GamingMoney":250,"SomethingNew":{"deep":[1,2,{"x":null}]},"GamingFinalLevel":3})", &error);
    ASSERT_TRUE(g) << error;
    // Starting from a default record states the rule directly: whatever the text doesn't name
    // equals the default.
    GameDatabase expected;
    expected.GamingMoney = 250;
    expected.GamingFinalLevel = 3;
    EXPECT_EQ(*g, expected);

    // Derived members are recomputed, whatever the text says.
    auto s = tech::DeserializeJson<StatsDatabase>(
        R"({"accumAppTimeInMinutes":"junk","numOfDaysInstalledRounded":99,"appTimeInSeconds":120})", &error);
    ASSERT_TRUE(s) << error;
    // A whole number without a point is accepted for a float field, although the writer would
    // always add one.
    EXPECT_EQ(s->appTimeInSeconds, 120.f);
    EXPECT_EQ(s->accumAppTimeInMinutes(), 2);
    // The text claims 99, but the value is worked out from numOfDaysInstalled, which the text
    // leaves at 0.
    EXPECT_EQ(s->numOfDaysInstalledRounded(), 0);
    EXPECT_EQ(s->lastCallbackMinute, -1);

    // An empty object is a valid record with every field at its default, not an error.
    auto empty = tech::DeserializeJson<GeoipDatabase>("{}", &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(*empty, GeoipDatabase{});
}

// Nested(2) gives "[[]]". The levels add to those of the text it is placed in, which the tests at
// the limit have to count.
std::string Nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(SerializationRead, HostileTextsFailWithAReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // a fragment of the error
    };
    // This string fills the whole size limit by itself, so the few characters wrapped around it
    // push the text over.
    const std::string bigString(tech::kMaxRecordTextBytes, 'a');
    // An error names the path to the bad value, with positions in lists counted from 0. For an
    // integer, 3.0 and 1e2 are refused even though they are whole. 18446744073709551616 is one
    // more than a 64-bit integer can hold, so it is read as a floating number and gets the
    // wrong-type message, not the range one. The enclosing object is a level too, so Nested(64)
    // makes 65.
    const Case cases[] = {
        {"truncated", R"({"GamingFinalLevel":3)", "parse error"},
        {"empty", "", "parse error"},
        {"not an object", "[1,2]", "record: expected an object, found array"},
        {"null", "null", "expected an object, found null"},
        {"string for int", R"({"GamingFinalLevel":"3"})",
         "GamingFinalLevel: expected a 32-bit integer, found string"},
        {"float for int", R"({"GamingMoney":3.0})", "GamingMoney: expected a 32-bit integer, found number"},
        {"exponent for int", R"({"GamingMoney":1e2})", "GamingMoney: expected a 32-bit integer"},
        {"above int32", R"({"GamingMoney":2147483648})",
         "2147483648 is outside the range of a 32-bit integer"},
        {"below int32", R"({"GamingMoney":-2147483649})", "outside the range of a 32-bit integer"},
        {"above uint64", R"({"GamingMoney":18446744073709551616})", "GamingMoney: expected a 32-bit integer"},
        {"number overflow", R"({"GamingMoney":1e400})", "number overflow"},
        {"int for bool", R"({"GamingEnableVibrate":1})",
         "GamingEnableVibrate: expected true or false, found integer"},
        {"null for int", R"({"GamingBestScore":null})", "expected a 32-bit integer, found null"},
        {"bad list item", R"({"UpgradesNowLevelList":[1,"2"]})",
         "UpgradesNowLevelList[1]: expected a 32-bit integer"},
        {"object for list", R"({"ShopItemsUnlockedList":{}})",
         "ShopItemsUnlockedList: expected an array, found object"},
        {"bad nested item", R"({"GamingPredebutsList":[{"slotIndex":0},{"slotIndex":true}]})",
         "GamingPredebutsList[1].slotIndex: expected a 32-bit integer, found boolean"},
        {"not UTF-8", "{\"x\":\"\xff\"}", "parse error"},
        {"deep nesting", "{\"x\":" + Nested(100000) + "}", "deeper than 64 levels"},
        {"one level too deep", "{\"x\":" + Nested(64) + "}", "deeper than 64 levels"},
        {"huge text", "{\"x\":\"" + bigString + "\"}", "bytes long, more than the"},
        {"trailing junk", R"({"GamingMoney":1} x)", "parse error"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<GameDatabase> g;
        // The JSON parser signals errors by exceptions by default. The reader must not let any of
        // them through, since callers rely on the empty result and the error text.
        EXPECT_NO_THROW(g = tech::DeserializeJson<GameDatabase>(c.text, &error)) << c.name;
        EXPECT_FALSE(g) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }

    // The stats record adds the field types the game record lacks. 1e39 is above the largest
    // float, about 3.4e38, and 9223372036854775808 is one more than the largest 64-bit integer. A
    // date in the XML form is refused in JSON.
    const Case statsCases[] = {
        {"float out of range", R"({"appTimeInSeconds":1e39})",
         "appTimeInSeconds: 1e+39 is outside the range of a float"},
        {"word for float", R"({"appTimeInSeconds":"fast"})",
         "appTimeInSeconds: expected a number, found the string"},
        {"above int64", R"({"lastCallbackMinute":9223372036854775808})",
         "outside the range of a 64-bit integer"},
        {"ISO date", R"({"dateTimeFirstActive":"2024-03-09T17:05:00Z"})", "is not a date-time of the form"},
        {"impossible date", R"({"dateTimeLastActive":"02/30/2024 00:00:00"})", "dateTimeLastActive:"},
        {"number for string", R"({"userGuid":5})", "userGuid: expected a string, found integer"},
    };
    for (const Case& c : statsCases) {
        std::string error;
        EXPECT_FALSE(tech::DeserializeJson<StatsDatabase>(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(SerializationRead, LimitsLeaveRoomForGenuineRecords) {
    std::string error;
    // Nesting up to the limit, under a member the record ignores, is still read.
    EXPECT_TRUE(tech::DeserializeJson<GameDatabase>("{\"x\":" + Nested(63) + "}", &error)) << error;
    // A long but legitimate string survives whole.
    StatsDatabase s = FixedStats();
    // One mebibyte, an eighth of the size limit of 8388608 bytes.
    s.appVersionsOpened = std::string(1 << 20, '9');
    auto back = tech::DeserializeJson<StatsDatabase>(tech::SerializeJson(s), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->appVersionsOpened, s.appVersionsOpened);
    // Numbers that a writer elsewhere might use for floats and 64-bit integers are taken.
    auto t = tech::DeserializeJson<StatsDatabase>(
        R"({"appTimeInSeconds":7,"lastCallbackMinute":-9223372036854775808,"lastCallbackSecond":9223372036854775807})",
        &error);
    ASSERT_TRUE(t) << error;
    // The two callback fields hold the exact ends of the 64-bit range, which would be damaged if
    // they passed through a double on the way.
    EXPECT_EQ(t->appTimeInSeconds, 7.f);
    EXPECT_EQ(t->lastCallbackMinute, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(t->lastCallbackSecond, std::numeric_limits<int64_t>::max());
}

TEST(SerializationRead, LongListsOfSmallEntriesReadInOnePass) {
    // Each entry keeps its defaults. The parser's depth check used to rescan the list whenever an
    // entry ended, so this took seconds.
    constexpr size_t kEntries = 100000;
    std::string text = "{\"GamingPredebutsList\":[{}";
    // Only the last entry differs from the defaults, so finding its 9 at the end shows that the
    // reader got all the way through.
    for (size_t i = 1; i < kEntries; ++i) text += i == kEntries - 1 ? ",{\"slotIndex\":9}" : ",{}";
    text += "]}";
    std::string error;
    auto g = tech::DeserializeJson<GameDatabase>(text, &error);
    ASSERT_TRUE(g) << error;
    // Has to stop the test on failure, because front and back are undefined on an empty list.
    ASSERT_EQ(g->GamingPredebutsList.size(), kEntries);
    EXPECT_EQ(g->GamingPredebutsList.front(), GamingPredebutData{});
    EXPECT_EQ(g->GamingPredebutsList.back().slotIndex, 9);
}

TEST(SerializationRead, BracketsInsideStringsAreNotNesting) {
    std::string error;
    StatsDatabase s = FixedStats();
    // The quote and the backslash in the middle are written as escapes. A depth check that took
    // the escaped quote for the end of the string would start counting the braces behind it.
    s.appVersionsOpened = std::string(1000, '[') + "\"\\" + std::string(1000, '{');
    auto back = tech::DeserializeJson<StatsDatabase>(tech::SerializeJson(s), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->appVersionsOpened, s.appVersionsOpened);
}

// CheckStoredText judges a text before it is stored, by the limits the readers apply. It returns
// the reason for a refusal, or nothing when the text passes.
TEST(SerializationCheck, StoredTextsMustPassTheReadersLimits) {
    struct Case {
        const char* name;
        std::string text;
        bool isXml;
        const char* problem;  // a fragment of the reason, or null when the text passes
    };
    // The limits are inclusive: exactly 8388608 bytes and exactly 64 levels pass. A text of blanks
    // passes although it is no record, so this check doesn't show that a text will parse. Bracket
    // depth counts only for JSON and only outside strings, while size and UTF-8 count for both
    // formats.
    const Case cases[] = {
        {"a record", tech::SerializeJson(FilledGame()), false, nullptr},
        {"at the size limit", std::string(tech::kMaxRecordTextBytes, ' '), false, nullptr},
        {"one byte over", std::string(tech::kMaxRecordTextBytes + 1, ' '), false, "more than the 8388608"},
        {"XML one byte over", std::string(tech::kMaxRecordTextBytes + 1, ' '), true, "more than the 8388608"},
        {"nesting at the limit", Nested(64), false, nullptr},
        {"nesting over the limit", Nested(65), false, "deeper than 64 levels"},
        {"XML is not JSON", "<a>" + Nested(65) + "</a>", true, nullptr},
        {"brackets in a string", "{\"x\":\"" + std::string(100, '[') + "\"}", false, nullptr},
        {"broken UTF-8", "{\"x\":\"\xC3\x28\"}", false, "not valid UTF-8"},
        {"broken UTF-8 in XML", "<a>\xFF</a>", true, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> problem = tech::CheckStoredText(c.text, c.isXml);
        // A passing case has no fragment to look for, so only the lack of a reason is tested.
        if (!c.problem) {
            EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
        } else {
            ASSERT_TRUE(problem) << c.name;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
        }
    }
    // What passes the check is what the reader takes: the same limits, the same verdict.
    for (int depth : {63, 64, 65}) {
        // The object around the brackets is one level itself, so depth - 1 brackets make the depth
        // that is meant: 63 and 64 are read, 65 is refused.
        const std::string text = "{\"x\":" + Nested(depth - 1) + "}";
        std::string error;
        EXPECT_EQ(!tech::CheckStoredText(text, false),
                  tech::DeserializeJson<GameDatabase>(text, &error).has_value())
            << depth << ": " << error;
    }
}

// ---------------------------------------------------------------------------------------------
// XML

TEST(SerializationXml, RecordLayout) {
    // Pins the whole layout: two blanks for each level, one element for each field in the record's
    // order, and list items named after their type, such as int, boolean or the record's name. The
    // reader goes by these item names, so a change here would make lists come back short.
    EXPECT_EQ(tech::SerializeXml(FilledGame()),
              "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
              "<GameDatabase xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
              "  <GamingFinalLevel>7</GamingFinalLevel>\n"
              "  <GamingBestScore>4200</GamingBestScore>\n"
              "  <GamingEnableVibrate>false</GamingEnableVibrate>\n"
              "  <FixedViralSurveyScore>5</FixedViralSurveyScore>\n"
              "  <GamingMoney>-3</GamingMoney>\n"
              "  <UpgradesNowLevelList>\n"
              "    <int>3</int>\n"
              "    <int>0</int>\n"
              "    <int>12</int>\n"
              "  </UpgradesNowLevelList>\n"
              "  <ShopItemsUnlockedList>\n"
              "    <boolean>true</boolean>\n"
              "    <boolean>false</boolean>\n"
              "    <boolean>true</boolean>\n"
              "  </ShopItemsUnlockedList>\n"
              "  <ShopNowChooseItemIndex>2</ShopNowChooseItemIndex>\n"
              "  <GamingPredebutsList>\n"
              "    <GamingPredebutData>\n"
              "      <startStarAmount>2</startStarAmount>\n"
              "      <slotIndex>5</slotIndex>\n"
              "    </GamingPredebutData>\n"
              "    <GamingPredebutData>\n"
              "      <startStarAmount>0</startStarAmount>\n"
              "      <slotIndex>1</slotIndex>\n"
              "    </GamingPredebutData>\n"
              "  </GamingPredebutsList>\n"
              "  <gameDBDataVersionNum>1</gameDBDataVersionNum>\n"
              "  <isVirginDb>true</isVirginDb>\n"
              "  <GamingLevelAttempt>3</GamingLevelAttempt>\n"
              "  <GamingLevelDealCandidate>-1</GamingLevelDealCandidate>\n"
              "  <GamingLevelDealSeed>0</GamingLevelDealSeed>\n"
              "  <GamingLevelStarsList>\n"
              "    <int>3</int>\n"
              "    <int>0</int>\n"
              "    <int>1</int>\n"
              "  </GamingLevelStarsList>\n"
              "</GameDatabase>");

    // Only stretches of the stats text are compared. The line breaks inside them also pin the
    // indentation and, for the first one, the order of the two fields.
    StatsDatabase s = FixedStats();
    s.appVersionsOpened = "1.0,1.2";
    s.appTimeInSeconds = 59.9f;
    std::string stats = tech::SerializeXml(s);
    // No derived values; empty texts are empty elements; dates in xs:dateTime; floats short.
    EXPECT_EQ(stats.find("Rounded"), std::string::npos);
    for (const char* line : {"\n  <appVersionsOpened>1.0,1.2</appVersionsOpened>\n  <userGuid />\n",
                             "\n  <appTimeInSeconds>59.9</appTimeInSeconds>\n",
                             "\n  <dateTimeFirstActive>2024-03-09T17:05:00Z</dateTimeFirstActive>\n",
                             "\n  <lastCallbackMinute>-1</lastCallbackMinute>\n"})
        EXPECT_NE(stats.find(line), std::string::npos) << line;

    // Records inside records go one step further in each time, and an empty text becomes a
    // self-closing element even at the deepest level.
    std::string geo = tech::SerializeXml(GeoipDatabase{});
    EXPECT_NE(geo.find("\n  <isDetectSuccess>false</isDetectSuccess>\n  <country>\n    <iso_code />\n"
                       "    <geoname_id />\n    <names>\n      <ja />\n"),
              std::string::npos)
        << geo;
    EXPECT_NE(geo.find("      <ru />\n    </names>\n  </country>\n</GeoipDatabase>"), std::string::npos)
        << geo;
}

TEST(SerializationXml, RoundTripsAndTextsSurviveExactly) {
    std::string error;
    auto g = tech::DeserializeXml<GameDatabase>(tech::SerializeXml(FilledGame()), &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(*g, FilledGame());

    // These are texts an XML parser tends to change: markup characters, outer blanks, text made
    // only of blanks, CR LF, which is normally read as a single LF, and control characters that
    // XML 1.0 doesn't allow. Each has to come back byte for byte.
    for (std::string text : {std::string("<a & b>"), std::string("  padded  "), std::string("   "),
                             std::string("line\r\nbreak"), std::string("ctl\x01\x1f"), std::string("é台🔋")}) {
        GeoipDatabase geo;
        geo.country.names.en = text;
        auto back = tech::DeserializeXml<GeoipDatabase>(tech::SerializeXml(geo), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->country.names.en, text);
    }

    StatsDatabase s = FixedStats();
    // Too large for 32 bits, so a reader that narrowed the field would be caught.
    s.lastCallbackSecond = 123456789012;
    auto sb = tech::DeserializeXml<StatsDatabase>(tech::SerializeXml(s), &error);
    ASSERT_TRUE(sb) << error;
    EXPECT_EQ(tech::SerializeJson(*sb), tech::SerializeJson(s));
}

TEST(SerializationXml, ReadingIsStrictAboutValuesAndLenientAboutExtras) {
    // The same declaration the writer puts out. Several cases below leave it away and still get as
    // far as their fields, so it is optional.
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";
    std::string error;
    // Unknown elements are skipped, also inside a list, so the int list comes out as 1, 2. Blanks
    // around a number are ignored and 0 is accepted for false. Fields that don't appear keep their
    // defaults, as GamingFinalLevel shows.
    auto g = tech::DeserializeXml<GameDatabase>(
        head +
            "<GameDatabase><Unknown>x</Unknown><GamingMoney> 42 </GamingMoney>"
            "<UpgradesNowLevelList><int>1</int><string>skip</string><int>2</int></UpgradesNowLevelList>"
            "<GamingEnableVibrate>0</GamingEnableVibrate></GameDatabase>",
        &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(g->GamingMoney, 42);
    EXPECT_EQ(g->UpgradesNowLevelList, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(g->GamingEnableVibrate);
    EXPECT_EQ(g->GamingFinalLevel, 1);

    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Integers and booleans are as strict as in JSON: no words, no fractions, nothing beyond the
    // range. A wrong root element is refused before any field is read. A truncated text or one
    // without a root gives the general "XML error".
    const Case cases[] = {
        {"wrong root", head + "<StatsDatabase />",
         "the root element is <StatsDatabase>, expected <GameDatabase>"},
        {"truncated", head + "<GameDatabase><GamingMoney>4", "XML error"},
        {"no root", head, "XML error"},
        {"word for int", "<GameDatabase><GamingMoney>ten</GamingMoney></GameDatabase>",
         "GamingMoney: expected a 32-bit integer, found \"ten\""},
        {"int out of range", "<GameDatabase><GamingMoney>2147483648</GamingMoney></GameDatabase>",
         "outside the range of a 32-bit integer"},
        {"fraction for int", "<GameDatabase><GamingMoney>1.5</GamingMoney></GameDatabase>",
         "expected a 32-bit integer"},
        {"bad bool", "<GameDatabase><isVirginDb>yes</isVirginDb></GameDatabase>",
         "isVirginDb: expected true or false"},
        {"bad item",
         "<GameDatabase><GamingPredebutsList><GamingPredebutData><slotIndex>x</slotIndex>"
         "</GamingPredebutData></GamingPredebutsList></GameDatabase>",
         "GamingPredebutsList[0].slotIndex"},
        {"not UTF-8", "<GameDatabase><GamingMoney>\xff</GamingMoney></GameDatabase>", "GamingMoney"},
        {"deep nesting",
         "<GameDatabase><x>" +
             [] {
                 // Builds 100000 levels under an element the record doesn't know. The bad
                 // GamingMoney comes after them, so seeing its error shows that the reader got
                 // through the depth, which isn't limited here as it is in JSON.
                 std::string s;
                 for (int i = 0; i < 100000; ++i) s += "<a>";
                 for (int i = 0; i < 100000; ++i) s += "</a>";
                 return s;
             }() +
             "</x><GamingMoney>q</GamingMoney></GameDatabase>",
         "GamingMoney: expected a 32-bit integer"},
        {"huge text", "<GameDatabase>" + std::string(tech::kMaxRecordTextBytes, ' ') + "</GameDatabase>",
         "more than the"},
    };
    for (const Case& c : cases) {
        std::optional<GameDatabase> r;
        // As with JSON, a bad text must end in an empty result and a reason, not in an exception.
        EXPECT_NO_THROW(r = tech::DeserializeXml<GameDatabase>(c.text, &error)) << c.name;
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_FALSE(tech::DeserializeXml<StatsDatabase>(
        "<StatsDatabase><appTimeInSeconds>1e39</appTimeInSeconds></StatsDatabase>", &error));
    EXPECT_NE(error.find("outside the range of a float"), std::string::npos) << error;
    // Only the spelling the writer uses, INF, stands for infinity; the lower-case form is treated
    // like any other word.
    EXPECT_FALSE(tech::DeserializeXml<StatsDatabase>(
        "<StatsDatabase><appTimeInSeconds>inf</appTimeInSeconds></StatsDatabase>", &error));
    EXPECT_NE(error.find("expected a number"), std::string::npos) << error;
}

}  // namespace

// Asked for fallbacks, the readers give up a bad field alone; a text that is no record at all is
// still refused.
TEST(SerializationRead, WithFallbacksABadFieldKeepsItsDefaultAndTheRestIsRead) {
    struct Case {
        const char* name;
        bool xml;
        std::string text;
        std::vector<std::string> fellBack;  // the fields, in the record's order
    };
    // The head leaves the root element open and the tail closes it. The tail sets GamingFinalLevel
    // after the bad field, which shows that reading goes on behind it.
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<GameDatabase>";
    const std::string tail = "<GamingFinalLevel>20</GamingFinalLevel></GameDatabase>";
    // A list is given up as a whole: [1,0,0,0] for booleans leaves it empty, and one bad entry in
    // a nested record costs the entire list. In the case with two bad fields the text has
    // isVirginDb first, but the report follows the record's order and names GamingBestScore first.
    const Case cases[] = {
        {"fraction for int", false, R"({"GamingFinalLevel":20,"GamingMoney":12.5})", {"GamingMoney"}},
        {"string for int", false, R"({"GamingMoney":"100","GamingFinalLevel":20})", {"GamingMoney"}},
        {"null for int", false, R"({"GamingFinalLevel":20,"GamingMoney":null})", {"GamingMoney"}},
        {"above int32", false, R"({"GamingFinalLevel":20,"GamingMoney":2147483648})", {"GamingMoney"}},
        {"word for bool",
         false,
         R"({"GamingFinalLevel":20,"GamingEnableVibrate":"yes"})",
         {"GamingEnableVibrate"}},
        {"ints for bools",
         false,
         R"({"GamingFinalLevel":20,"ShopItemsUnlockedList":[1,0,0,0]})",
         {"ShopItemsUnlockedList"}},
        {"word in int list",
         false,
         R"({"GamingFinalLevel":20,"UpgradesNowLevelList":["a"]})",
         {"UpgradesNowLevelList"}},
        {"bad nested item",
         false,
         R"({"GamingFinalLevel":20,"GamingPredebutsList":[{"slotIndex":true}]})",
         {"GamingPredebutsList"}},
        {"two bad fields",
         false,
         R"({"isVirginDb":0,"GamingFinalLevel":20,"GamingBestScore":[]})",
         {"GamingBestScore", "isVirginDb"}},
        {"XML word for int", true, head + "<GamingMoney>ten</GamingMoney>" + tail, {"GamingMoney"}},
        {"XML word for bool",
         true,
         head + "<GamingEnableVibrate>yes</GamingEnableVibrate>" + tail,
         {"GamingEnableVibrate"}},
        {"XML bad list item",
         true,
         head + "<UpgradesNowLevelList><int>a</int></UpgradesNowLevelList>" + tail,
         {"UpgradesNowLevelList"}},
    };
    for (const Case& c : cases) {
        std::string error;
        // Starts with an old entry on purpose. The reader has to empty the list first, or entries
        // from an earlier text would be taken for this one.
        std::vector<tech::FieldFallback> fallbacks{{"left over", "from before"}};
        std::optional<GameDatabase> g = c.xml
                                            ? tech::DeserializeXml<GameDatabase>(c.text, &error, &fallbacks)
                                            : tech::DeserializeJson<GameDatabase>(c.text, &error, &fallbacks);
        ASSERT_TRUE(g) << c.name << ": " << error;
        EXPECT_EQ(g->GamingFinalLevel, 20) << c.name;
        // The fields that fell back are at their defaults, and so is everything not in the text.
        GameDatabase expected;
        // This is the only value besides the defaults, so the comparison also shows that nothing
        // of the bad field was kept, such as a part of a list.
        expected.GamingFinalLevel = 20;
        EXPECT_EQ(*g, expected) << c.name;
        std::vector<std::string> fields;
        for (const tech::FieldFallback& f : fallbacks) {
            fields.push_back(f.field);
            EXPECT_EQ(f.reason.rfind(f.field, 0), 0u)
                << c.name << ": the reason names the value: " << f.reason;
            // The 2 stands for the colon and blank after the name, so some explanation has to
            // follow them.
            EXPECT_GT(f.reason.size(), f.field.size() + 2) << c.name;
        }
        // Each field is listed once and by its plain name, without the position or member inside
        // it; that detail belongs to the reason.
        EXPECT_EQ(fields, c.fellBack) << c.name;
        // Without fallbacks the same text is refused, as it always was.
        EXPECT_FALSE(c.xml ? tech::DeserializeXml<GameDatabase>(c.text, &error)
                           : tech::DeserializeJson<GameDatabase>(c.text, &error))
            << c.name;
    }

    struct Refused {
        const char* name;
        bool xml;
        std::string text;
    };
    // Fallbacks are for single fields. When the text as a whole doesn't parse, isn't an object or
    // has another record's root, there is nothing to fall back within, and the reader returns an
    // empty result with a reason.
    const Refused refused[] = {
        {"truncated", false, R"({"GamingFinalLevel":20,"GamingMoney":)"},
        {"a list", false, "[1,0,0,0]"},
        {"a number", false, "20"},
        {"null", false, "null"},
        {"not UTF-8", false, "{\"GamingFinalLevel\":20,\"x\":\"\xff\"}"},
        {"XML of another record", true, "<StatsDatabase />"},
        {"truncated XML", true, head + "<GamingMoney>4"},
    };
    for (const Refused& c : refused) {
        // A new string for each case, so that a reason left by the one before can't pass for this
        // one's.
        std::string error;
        std::vector<tech::FieldFallback> fallbacks;
        EXPECT_FALSE(c.xml ? tech::DeserializeXml<GameDatabase>(c.text, &error, &fallbacks)
                           : tech::DeserializeJson<GameDatabase>(c.text, &error, &fallbacks))
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }

    // A good text gives no fallbacks and the same record as without them.
    std::vector<tech::FieldFallback> none{{"left over", "from before"}};
    std::string error;
    auto filled = tech::DeserializeJson<GameDatabase>(tech::SerializeJson(FilledGame()), &error, &none);
    ASSERT_TRUE(filled) << error;
    EXPECT_EQ(*filled, FilledGame());
    // The old entry must be gone here too: the list is emptied even when no field falls back.
    EXPECT_TRUE(none.empty());
}

TEST(Utf16Test, CodeUnitsOfUtf8Text) {
    EXPECT_EQ(tech::ToUtf16("Pixel 6"), u"Pixel 6");
    // Characters up to U+FFFF take one unit each, however many bytes they have in UTF-8: é has two
    // and € three.
    EXPECT_EQ(tech::ToUtf16("é€"), u"\u00e9\u20ac");
    EXPECT_EQ(tech::ToUtf16("\xF0\x9F\x94\x8B"), u"\xD83D\xDD0B");  // a battery emoji: a surrogate pair
    // A byte that is not UTF-8 becomes U+FFFD, the same repair the JSON writer makes, and the
    // letters on both sides are kept.
    EXPECT_EQ(tech::ToUtf16("a\xFFz"), u"a\uFFFDz");
    // Utf16Length has to agree with the conversion it stands for: 1 + 1 + 2 = 4 units.
    EXPECT_EQ(tech::ToUtf16("é€\xF0\x9F\x94\x8B").size(), tech::Utf16Length("é€\xF0\x9F\x94\x8B"));
}
