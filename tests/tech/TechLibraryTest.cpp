/*
 * Checks the helpers of TechLibrary with tables of inputs and expected results: number formatting,
 * comma lists, rounding up, XML dumps, the ZulKey report and the escaping of literals. When a list
 * parser or the XML dump fails, it returns an empty optional and logs one error; on success it
 * logs nothing unless a dump is asked for. A LogRecorder placed before the calls shows this.
 * FakeRecord takes the place of a real record, with its own SerializeXml that returns a chosen
 * text or throws.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "tech/TechLibrary.h"
#include "tech/ZulKey.h"

using namespace std::string_literals;

namespace {

// A record whose XML text the test chooses; `fail` makes its serialisation throw.
struct FakeRecord {
    static constexpr const char* kTypeName = "FakeRecord";
    std::string xml;
    bool fail = false;
};

}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, so that is closed around it.
// It must come before the first ConvertObjectToXmlString call on a FakeRecord, which needs it.
template <>
std::string tech::SerializeXml<FakeRecord>(const FakeRecord& record) {
    if (record.fail) throw std::runtime_error("no xml for this");
    return record.xml;
}

namespace {

const std::string kDeclaration = R"(<?xml version="1.0" encoding="utf-16"?>)";

TEST(TechLibraryTest, PadZero) {
    struct Case {
        int number, width;
        const char* expected;
    };
    // The width counts digits and leaves out the minus sign: -5 with 3 gives -005. A width no
    // larger than the number's own digits, even 0 or negative, changes nothing. INT_MIN has ten
    // digits and gets two zeros for 12; its positive value does not fit an int, so negating it as
    // an int would overflow.
    const Case cases[] = {
        {7, 4, "0007"},
        {12345, 4, "12345"},
        {-5, 3, "-005"},
        {-12, 1, "-12"},
        {0, 1, "0"},
        {0, 3, "000"},
        {42, 2, "42"},
        {5, 0, "5"},
        {5, -2, "5"},
        {INT_MIN, 12, "-002147483648"},
        {INT_MAX, 1, "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TechLibrary::PadZero(c.number, c.width), c.expected) << c.number << ", " << c.width;
}

TEST(TechLibraryTest, Ordinal) {
    struct Case {
        int number;
        const char* expected;
    };
    // The last two digits decide before the last one: 112 ends in 12 and takes th, though 2 and
    // 1002 take nd. Negative numbers take th whatever their digits.
    const Case cases[] = {
        {0, "0th"},   {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
        {11, "11th"}, {12, "12th"},   {13, "13th"},   {14, "14th"},   {21, "21st"},   {22, "22nd"},
        {23, "23rd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {113, "113th"}, {1002, "1002nd"},
        {-1, "-1th"}, {-2, "-2th"},   {-3, "-3th"},   {-11, "-11th"}, {-21, "-21th"},
    };
    for (const Case& c : cases) EXPECT_EQ(TechLibrary::Ordinal(c.number), c.expected);
}

TEST(TechLibraryTest, StringListsDropBracesAndEmptyEntriesButKeepBlankOnes) {
    struct Case {
        const char* text;
        bool trim;
        std::vector<std::string> expected;
    };
    // Braces are removed wherever they are, the text is split at commas and empty pieces are
    // dropped; trimming comes after that. This is why a comma between two blanks gives two empty
    // strings when trimmed: the pieces were not yet empty when empty ones were dropped.
    const Case cases[] = {
        {"a, b,,c", false, {"a", " b", "c"}},
        {"a, b,,c", true, {"a", "b", "c"}},
        {"{2,5}", false, {"2", "5"}},
        {"", false, {}},
        {",,,", true, {}},
        {" , ", false, {" ", " "}},
        {" , ", true, {"", ""}},
        {"{a}{b},c", false, {"ab", "c"}},
        {"}{", false, {}},
        {"\tx y \n", true, {"x y"}},
    };
    eng::LogRecorder log;
    for (const Case& c : cases) {
        auto got = TechLibrary::ConvertStringtoStringArray(c.text, c.trim);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.expected) << '"' << c.text << "\" trim=" << c.trim;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(TechLibraryTest, IntListsParseSignedEntriesWithBlanks) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // The same rules for braces and empty pieces hold for numbers, and blanks around a number are
    // allowed. Both ends of the int range must still parse.
    const Case cases[] = {
        {"{2,5}", {2, 5}}, {"1, 2 ,3", {1, 2, 3}}, {"", {}},
        {"{}", {}},        {"-7,+8,,", {-7, 8}},   {"2147483647,-2147483648", {INT_MAX, INT_MIN}},
    };
    eng::LogRecorder log;
    for (const Case& c : cases) {
        auto got = TechLibrary::ConvertStringtoIntArray(std::string(c.text));
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(TechLibraryTest, DoubleListsParseDecimalNumbers) {
    struct Case {
        const char* text;
        std::vector<double> expected;
    };
    // These values are exact in binary, so the lists can be compared without a tolerance.
    const Case cases[] = {
        {"{0.5,-2,1e3}", {0.5, -2.0, 1000.0}},
        {" .5 , 3. ,+4", {0.5, 3.0, 4.0}},
        {"", {}},
        {"{-0.25}", {-0.25}},
    };
    eng::LogRecorder log;
    for (const Case& c : cases) {
        auto got = TechLibrary::ConvertStringtoDoubleArray(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(TechLibraryTest, BadListsLogTheirErrorAndGiveNothing) {
    struct Case {
        const char* operation;
        std::optional<std::string> text;  // nothing: a null text
    };
    // One bad entry spoils the whole list: 1,x gives nothing, not a list with 1. 99999999999 is
    // beyond int and 1e999 beyond double, and both are refused rather than clamped; nan and -inf
    // are refused too.
    const Case cases[] = {
        {"ConvertStringtoIntArray", "1,x"},
        {"ConvertStringtoIntArray", "1, ,2"},  // a blank entry is kept, and is no number
        {"ConvertStringtoIntArray", "1.5"},
        {"ConvertStringtoIntArray", "99999999999"},
        {"ConvertStringtoIntArray", "0x10"},
        {"ConvertStringtoIntArray", "1 2"},
        {"ConvertStringtoIntArray", "+-3"},
        {"ConvertStringtoIntArray", std::nullopt},
        {"ConvertStringtoDoubleArray", "1,abc"},
        {"ConvertStringtoDoubleArray", "nan"},
        {"ConvertStringtoDoubleArray", "-inf"},
        {"ConvertStringtoDoubleArray", "1e999"},
        {"ConvertStringtoDoubleArray", "2, "},
        {"ConvertStringtoDoubleArray", "1.2.3"},
        {"ConvertStringtoDoubleArray", "+-5"},
        {"ConvertStringtoDoubleArray", std::nullopt},
        {"ConvertStringtoStringArray", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string op = c.operation;
        const char* text = c.text ? c.text->c_str() : nullptr;
        // A new recorder for each case, so the count of one entry below belongs to that call
        // alone.
        eng::LogRecorder log;
        bool returnedNothing = false;
        if (op == "ConvertStringtoIntArray") {
            returnedNothing = !TechLibrary::ConvertStringtoIntArray(text);
        } else if (op == "ConvertStringtoDoubleArray") {
            returnedNothing = !TechLibrary::ConvertStringtoDoubleArray(text);
        } else {
            returnedNothing = !TechLibrary::ConvertStringtoStringArray(text, true);
        }
        const std::string shown = c.text ? '"' + *c.text + '"' : "null";
        EXPECT_TRUE(returnedNothing) << op << " " << shown;
        ASSERT_EQ(log.Entries().size(), 1u) << op << " " << shown;
        EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
        const std::string prefix = op + " exception: ";
        EXPECT_EQ(log.Entries()[0].message.rfind(prefix, 0), 0u) << log.Entries()[0].message;
        EXPECT_GT(log.Entries()[0].message.size(), prefix.size()) << "the failure's message is missing";
    }
}

TEST(TechLibraryTest, RoundUpToAMultiple) {
    struct Case {
        float value;
        int step;
        int expected;
    };
    // The expected values follow from dividing by the step, rounding up and multiplying again: 11
    // / 10 = 1.1 goes to 2 and gives 20, -1.5 goes to -1 and gives -10. Where that would give 0
    // the result is one step, so 0 and -5 both give 10. A step of 0 gives 0, and 1e12 is held at
    // INT_MAX.
    const Case cases[] = {
        {0.5f, 10, 10},   {0.0f, 10, 10}, {11.0f, 10, 20},      {10.0f, 10, 10},
        {10.01f, 10, 20}, {25.0f, 5, 25}, {26.0f, 5, 30},       {-15.0f, 10, -10},
        {-5.0f, 10, 10},  {3.0f, 0, 0},   {1e12f, 10, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TechLibrary::RoundUpToNearestNumber(c.value, c.step), c.expected)
            << c.value << " by " << c.step;
}

TEST(TechLibraryTest, RoundUpToTheFirstStepNotSmaller) {
    const std::vector<int> days = {0, 1, 3, 5, 10, 15, 20, 25, 30, 60, 90, 180};
    const std::vector<int> minutes = {0, 1, 3, 5, 10, 20, 30, 60, 120, 300, 600, 1800};
    struct Case {
        const std::vector<int>* steps;
        float value;
        int expected;
    };
    // The first step that is equal or larger is taken: 4 gives 5, 30 stays 30, and 1.01 goes on to
    // 3. Above the last step the last one is used, so 200 gives 180.
    const Case cases[] = {
        {&days, 4, 5},          {&days, 200, 180},    {&days, 0, 0},       {&days, 0.5f, 1},
        {&days, 180, 180},      {&days, 179.5f, 180}, {&days, -3, 0},      {&days, 30, 30},
        {&minutes, 2000, 1800}, {&minutes, 61, 120},  {&minutes, 1.0f, 1}, {&minutes, 1.01f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TechLibrary::RoundUpToNearestNumber(c.value, *c.steps), c.expected) << c.value;
    // Steps are taken in their given order, not sorted.
    EXPECT_EQ(TechLibrary::RoundUpToNearestNumber(6.0f, {10, 5, 7}), 10);
    // No step reaches 11, so the last in the list is the answer, 7, even though 10 is larger.
    EXPECT_EQ(TechLibrary::RoundUpToNearestNumber(11.0f, {10, 5, 7}), 7);
    EXPECT_EQ(TechLibrary::RoundUpToNearestNumber(1.0f, std::vector<int>{}), 0);
}

TEST(TechLibraryTest, StripXmlDeclarationRemovesEveryUtf16DeclarationAndItsLineBreak) {
    struct Case {
        std::string xml, expected;
    };
    // A declaration takes one following line break with it, if there is one, and is removed
    // wherever it is, also twice in a row. The utf-8 form is a different text and stays.
    const Case cases[] = {
        {kDeclaration + "\r\n<R />", "<R />"},
        {kDeclaration + "\n<R />", "<R />"},
        {kDeclaration + "<R />", "<R />"},
        {kDeclaration + "\r\n\r\n<R />", "\r\n<R />"},  // only the one line break that belongs to it
        {"<R />", "<R />"},
        {"<A>" + kDeclaration + "</A>", "<A></A>"},
        {kDeclaration + "\r\n<A>" + kDeclaration + "\r\n</A>", "<A></A>"},
        {kDeclaration + kDeclaration + "<R />", "<R />"},
        {R"(<?xml version="1.0" encoding="utf-8"?><R />)", R"(<?xml version="1.0" encoding="utf-8"?><R />)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TechLibrary::StripXmlDeclaration(c.xml), c.expected) << c.xml;
}

TEST(TechLibraryTest, XmlDumpLogsOnlyWhenAskedAndNamesTheInstance) {
    const FakeRecord record{kDeclaration + "\r\n<FakeRecord>\r\n  <a>1</a>\r\n</FakeRecord>"};
    const std::string xml = "<FakeRecord>\r\n  <a>1</a>\r\n</FakeRecord>";
    struct Case {
        const char* instance;
        bool showDebugLog;
        std::optional<std::string> logged;
    };
    const Case cases[] = {
        {"player", false, std::nullopt},
        {"player", true,
         "NvUtil.DumpObjectAsXml :: Printing Content for [ (FakeRecord) player ] = \n\n" + xml + "\n\n"},
        {"", true, "NvUtil.DumpObjectAsXml :: Printing Content for [ FakeRecord ] = \n\n" + xml + "\n\n"},
    };
    for (const Case& c : cases) {
        eng::LogRecorder log;
        // The returned text is the same with or without logging; an empty instance name just drops
        // the parentheses around the type.
        EXPECT_EQ(TechLibrary::ConvertObjectToXmlString(record, c.instance, c.showDebugLog), xml);
        if (c.logged) {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].type, eng::LogType::Log);
            EXPECT_EQ(log.Entries()[0].message, *c.logged);
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST(TechLibraryTest, XmlDumpOfAnUnserialisableRecordLogsAndGivesNothing) {
    FakeRecord record;
    record.fail = true;
    eng::LogRecorder log;
    // The exception is caught inside the conversion. The logged error names the type but not the
    // instance, and ends with the exception's own text.
    EXPECT_EQ(TechLibrary::ConvertObjectToXmlString(record, "player", true), std::nullopt);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
    EXPECT_EQ(log.Entries()[0].message,
              "Failed to Print Content for [ (FakeRecord). Probably this can't be serialized to xml. "
              "Error=no xml for this");
}

// Restores the settable version fields the report reads.
class PrintNvKeyTest : public ::testing::Test {
  protected:
    void SetUp() override { ZulKey::SetPlatformValues(); }
    void TearDown() override {
        ZulKey::AppVersion = savedVersion_;
        ZulKey::BuildNumber = savedBuild_;
    }

  private:
    // These initialisers run when the fixture is constructed, before SetUp calls
    // SetPlatformValues, so they keep the values from before the test.
    std::string savedVersion_ = ZulKey::AppVersion;
    int savedBuild_ = ZulKey::BuildNumber;
};

TEST_F(PrintNvKeyTest, ReportHasThreeSectionsOfRows) {
    const std::string report = TechLibrary::PrintNvKey();
    // Identifiers and links are taken from ZulKey, so for them the test fixes just the layout;
    // version 1.2 and build 3 are written out and have to be changed here when they change there.
    // The Not_yet_set of AppleAppId differs in case from NOT_YET_SET, which Format gives for an
    // empty text.
    const std::string expected =
        "[ Game Info ]\n"
        "Sku=[ voltaro ]\n"
        "BundleId=[ " +
        ZulKey::BundleID +
        " ]\n"
        "AndroidPackageName=[ " +
        ZulKey::AndroidPackageName +
        " ]\n"
        "AppleAppId=[ Not_yet_set ]\n"
        "AppDisplayName=[ voltaro ]\n"
        "AppstoreAppName=[ voltaro ]\n"
        "AppVersion=[ 1.2 ]\n"
        "BuildNumber=[ 3 ]\n"
        "DeepLinkScheme=[ " +
        ZulKey::DeepLinkScheme +
        " ]\n"
        "\n"
        "[ App Info ]\n"
        "Technology Package=[ ZulEngine-v10.9 ]\n"
        "\n"
        "[ Useful Links ]\n"
        "ItunesLinkForWeb=[ " +
        ZulKey::ItunesLinkForWeb +
        " ]\n"
        "ItunesLinkForIOSDevice=[ " +
        ZulKey::ItunesLinkForIOSDevice +
        " ]\n"
        "GooglePlayLinkForWeb=[ " +
        ZulKey::GooglePlayLinkForWeb +
        " ]\n"
        "GooglePlayLinkForAndroidDevice=[ " +
        ZulKey::GooglePlayLinkForAndroidDevice +
        " ]\n"
        "\n";
    EXPECT_EQ(report, expected);
}

TEST_F(PrintNvKeyTest, EmptyValuesPrintAsNotYetSet) {
    ZulKey::AppVersion = "";
    ZulKey::BuildNumber = -4;
    const std::string report = TechLibrary::PrintNvKey();
    EXPECT_NE(report.find("\nAppVersion=[ NOT_YET_SET ]\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nBuildNumber=[ -4 ]\n"), std::string::npos) << report;

    // Only an empty text counts as not set: a blank and the number 0 print as they are.
    EXPECT_EQ(TechLibrary::Format(""), "NOT_YET_SET");
    EXPECT_EQ(TechLibrary::Format(" "), " ");
    EXPECT_EQ(TechLibrary::Format("x"), "x");
    EXPECT_EQ(TechLibrary::Format(0), "0");
}

TEST(ReplaceStringTest, StringLiteralEscapesTheClassAndLeavesNulAlone) {
    struct Case {
        std::string in, out;
    };
    // The s suffix on the NUL case keeps all three characters; a plain literal would end at the
    // NUL and leave one. The apostrophe and the character 1B are outside the class and pass
    // unchanged.
    const Case cases[] = {
        {"\a\b\f\n\r\t\v\\\"", R"(\a\b\f\n\r\t\v\\\")"},
        {"say \"hi\"\n", R"(say \"hi\"\n)"},
        {"plain text", "plain text"},
        {"a\0b"s, "a\0b"s},  // NUL has an escape text but is not in the class
        {"it's", "it's"},
        {"\x1B[0m", "\x1B[0m"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TechLibrary::ReplaceString::StringLiteral(c.in), c.out);

    const auto& dict = TechLibrary::ReplaceString::m_replaceDict();
    // The nine characters of the first case above plus NUL make ten. The loop below checks that no
    // character of the class lacks a replacement text.
    EXPECT_EQ(dict.size(), 10u);
    EXPECT_EQ(dict.at('\0'), "\\0");
    for (char c : TechLibrary::ReplaceString::ms_regexEscapes) EXPECT_EQ(dict.count(c), 1u) << int(c);
}

TEST(ReplaceStringTest, CharLiteralQuotesWithoutEscaping) {
    struct Case {
        char c;
        std::string out;
    };
    // Of these, only the apostrophe gets a backslash; newline, NUL, double quote and backslash go
    // between the quotes as they are.
    const Case cases[] = {
        {'a', "'a'"}, {'\'', R"('\'')"}, {'\n', "'\n'"}, {'\0', "'\0'"s}, {'"', "'\"'"}, {'\\', "'\\'"},
    };
    for (const Case& c : cases) EXPECT_EQ(TechLibrary::ReplaceString::CharLiteral(c.c), c.out) << int(c.c);
}

}  // namespace
