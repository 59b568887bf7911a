/*
 * Checks the application's fixed settings and the answers the platform layer gives for an Android
 * build. Where a setting is built from others, the tests take it apart again and compare the
 * pieces, so package name, bundle identifiers, deep links and store links must stay in step. The
 * environment variables and ZulKey's writable version fields are process-wide state, so the tests
 * that change them put the old values back. Engine instances are created inside loop bodies,
 * because some answers depend on whether an engine is current, and a leftover one would change
 * later results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "tech/PlatformHandler.h"
#include "tech/ZulKey.h"

namespace {

// Giving rfind a start position of 0 lets it match at the front only, so it returns 0 or npos and
// does not search the rest of the string. An empty prefix matches any string.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
// The length check must come first: the sizes are unsigned, so subtracting a longer suffix would
// wrap to a huge offset and compare would throw.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Numbers and flags go through std::to_string so that one table of strings holds every row; a flag
// that is on reads as "1" and one that is off as "0". The name column only labels a failing row.
TEST(ZulKeyTest, FixedValues) {
    struct Case {
        const char* name;
        std::string actual, expected;
    };
    const Case cases[] = {
        {"Sku", ZulKey::Sku, "voltaro"},
        {"AppShortNameOnDevice", ZulKey::AppShortNameOnDevice, "voltaro"},
        {"AppStoreTitle", ZulKey::AppStoreTitle, "voltaro"},
        {"IOSAppVersion", ZulKey::IOSAppVersion, "1.0"},
        {"ProjectVersionCode", ZulKey::ProjectVersionCode, "m1"},
        {"IOSAppID", ZulKey::IOSAppID, "Not_yet_set"},
        {"AndroidAppVersion", ZulKey::AndroidAppVersion, "1.2"},
        {"NoInternetTitle", ZulKey::NoInternetTitle, "Unable to Connect to Internet"},
        {"NoInternetMessage", ZulKey::NoInternetMessage,
         "Sorry, we are unable to connect you to the internet for now. Please check your internet connection "
         "and try again later."},
        {"NoInternetPositiveButton", ZulKey::NoInternetPositiveButton, "OK"},
        {"IOSBuildNumber", std::to_string(ZulKey::IOSBuildNumber), "1"},
        {"GameFps", std::to_string(ZulKey::GameFps), "60"},
        {"GameDBClassVersionNum", std::to_string(ZulKey::GameDBClassVersionNum), "1"},
        {"IOSDeepLinkSchemeIndex", std::to_string(ZulKey::IOSDeepLinkSchemeIndex), "0"},
        {"AndroidBuildNumber", std::to_string(ZulKey::AndroidBuildNumber), "3"},
        {"EnableAllTech", std::to_string(ZulKey::EnableAllTech), "1"},
        {"DatastoreSaveAsXml", std::to_string(ZulKey::DatastoreSaveAsXml), "0"},
        {"EnableDatastoreCountLog", std::to_string(ZulKey::EnableDatastoreCountLog), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The two short names differ only in the case of the first letter, since Sku is "voltaro". The
// comparisons are therefore case-sensitive on purpose.
TEST(ZulKeyTest, ShortNameDependsOnDevModeAtStartUp) {
    EXPECT_EQ(ZulKey::ShortNameFor(true), ZulKey::Sku);
    EXPECT_EQ(ZulKey::ShortNameFor(false), "Voltaro");
    // This build starts in dev mode.
    EXPECT_EQ(ZulKey::AppShortNameOnDevice, ZulKey::ShortNameFor(true));
}

// Works backwards from the Android package name, so the publisher prefix is not written out here.
// With a package "a.b.voltaro" the prefix is "a.b.", the scheme "abvoltaro" and the iOS 9 entry
// "ab0000".
TEST(ZulKeyTest, IdentifiersAreDerivedFromThePublisherPrefixesAndSku) {
    const std::string& package = ZulKey::AndroidPackageName;
    // An ASSERT, because the substr below cuts off exactly this suffix; with another ending, every
    // later comparison would work on a meaningless prefix.
    ASSERT_TRUE(EndsWith(package, "." + ZulKey::Sku)) << package;
    const std::string reverseDomain = package.substr(0, package.size() - ZulKey::Sku.size());  // ends in '.'
    // The prefix always holds the dot, so only a length above 1 shows that something stands before
    // it.
    EXPECT_GT(reverseDomain.size(), 1u);
    EXPECT_EQ(ZulKey::IOSBundleID, package);
    EXPECT_EQ(ZulKey::BundleID, package);

    std::string schemePrefix = reverseDomain;
    // std::remove only moves the kept characters forward and returns the new end; the erase is
    // what shortens the string.
    schemePrefix.erase(std::remove(schemePrefix.begin(), schemePrefix.end(), '.'), schemePrefix.end());
    EXPECT_EQ(ZulKey::DeepLinkScheme, schemePrefix + ZulKey::Sku);
    EXPECT_EQ(ZulKey::DeepLinkSchemeIOS9Index, schemePrefix + "0000");

    const std::string& team = ZulKey::AppleDeveloperTeamID;
    EXPECT_EQ(team.size(), 10u);
    // The parameter is unsigned char because std::isalnum is undefined for negative values, which
    // a plain char can hold.
    EXPECT_TRUE(std::all_of(team.begin(), team.end(), [](unsigned char c) { return std::isalnum(c); }))
        << team;
}

// Each link is checked by its start and its end, which leaves the host name in the middle free to
// change. The device links must then agree with the web links or with the package name.
TEST(ZulKeyTest, StoreAndServiceLinksHaveTheirForms) {
    const std::string web = ZulKey::ItunesLinkForWeb;
    const std::string tail = "/us/app/id" + ZulKey::IOSAppID + "?mt=8";
    ASSERT_TRUE(StartsWith(web, "https://")) << web;
    ASSERT_TRUE(EndsWith(web, tail)) << web;
    const std::string iosHost = web.substr(8, web.size() - 8 - tail.size());
    EXPECT_FALSE(iosHost.empty());
    EXPECT_EQ(ZulKey::ItunesLinkForIOSDevice, "itms-apps://" + iosHost + tail);

    const std::string play = ZulKey::GooglePlayLinkForWeb;
    const std::string playTail = "/store/apps/details?id=" + ZulKey::AndroidPackageName;
    ASSERT_TRUE(StartsWith(play, "https://")) << play;
    ASSERT_TRUE(EndsWith(play, playTail)) << play;
    // Longer than scheme and path together means that a host stands between them; the geoip check
    // below uses the same idea.
    EXPECT_GT(play.size(), 8 + playTail.size());
    EXPECT_EQ(ZulKey::GooglePlayLinkForAndroidDevice, "market://details?id=" + ZulKey::AndroidPackageName);

    const std::string geoip = ZulKey::GeoipUrl;
    EXPECT_TRUE(StartsWith(geoip, "https://")) << geoip;
    EXPECT_TRUE(EndsWith(geoip, "/geoip/v2.1/country/me")) << geoip;
    EXPECT_GT(geoip.size(), std::string("https:///geoip/v2.1/country/me").size());
}

// Sets, reads and removes the two variables within one test, so a getter that kept its first
// reading would fail in the second half.
TEST(ZulKeyTest, GeoipCredentialsComeFromTheEnvironmentSettings) {
    struct Saved {
        const char* name;
        // An empty optional marks a variable that was not set at all, which is different from one
        // set to an empty text.
        std::optional<std::string> value;
    };
    Saved saved[] = {{"VOLTARO_GEOIP_USER_ID", {}}, {"VOLTARO_GEOIP_LICENSE_KEY", {}}};
    // The text is copied into a string at once, because the pointer from getenv may stop being
    // valid after the setenv and unsetenv calls below.
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;

    // The final 1 asks setenv to overwrite, so a value already present on the machine does not
    // leak into the test.
    setenv("VOLTARO_GEOIP_USER_ID", "test-user", 1);
    setenv("VOLTARO_GEOIP_LICENSE_KEY", "test-licence", 1);
    EXPECT_EQ(ZulKey::GeoipUserID(), "test-user");
    EXPECT_EQ(ZulKey::GeoipLicenseKey(), "test-licence");
    unsetenv("VOLTARO_GEOIP_USER_ID");
    unsetenv("VOLTARO_GEOIP_LICENSE_KEY");
    EXPECT_EQ(ZulKey::GeoipUserID(), "");
    EXPECT_EQ(ZulKey::GeoipLicenseKey(), "");

    // Variables that were unset at the start need nothing here, as the unsetenv calls above
    // already left them that way.
    for (const Saved& s : saved)
        if (s.value) setenv(s.name, s.value->c_str(), 1);
}

TEST(ZulKeyTest, SetPlatformValuesCopiesTheAndroidPair) {
    const std::string savedVersion = ZulKey::AppVersion;
    const int savedBuild = ZulKey::BuildNumber;
    // Values that differ from the expected pair go in first; otherwise the test would pass even if
    // SetPlatformValues did nothing.
    ZulKey::AppVersion = "9.9";
    ZulKey::BuildNumber = 99;
    ZulKey::SetPlatformValues();
    EXPECT_EQ(ZulKey::AppVersion, "1.2");
    EXPECT_EQ(ZulKey::BuildNumber, 3);
    // These are shared statics, so they are restored for the tests that follow. The checks above
    // are EXPECTs, which let the function run on to this point after a failure.
    ZulKey::AppVersion = savedVersion;
    ZulKey::BuildNumber = savedBuild;
}

TEST(ZulKeyTest, AdBannerHeightByScreenHeight) {
    struct Case {
        int height;
        float expected;
    };
    // The rows sit on both sides of each step: 32 up to 399, 50 from 400 to 719, and 90 from 721.
    // Height 720 alone gives 32 again, so a change to any comparison at these edges shows up.
    const Case cases[] = {{-1, 32},  {0, 32},   {399, 32}, {400, 50}, {401, 50},
                          {719, 50}, {720, 32}, {721, 90}, {2436, 90}};
    for (const Case& c : cases) EXPECT_EQ(ZulKey::AdBannerHeight(c.height), c.expected) << c.height;
}

TEST(ZulKeyTest, AdBannerHeightReadsTheRunningEngineScreen) {
    for (const auto& [height, expected] :
         {std::pair{720, 32.0f}, std::pair{1920, 90.0f}, std::pair{480, 50.0f}}) {
        // Folder and engine live for one pass of the loop. The engine is declared later and so
        // destroyed first, while its data folder still exists.
        test::TempFolder folder;
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        config.device.screenHeight = height;
        eng::Engine engine(config);
        EXPECT_EQ(ZulKey::AdBannerHeight(), expected) << height;
    }
}

TEST(PlatformHandlerTest, ThisBuildIsAndroid) {
    EXPECT_EQ(PlatformHandler::DeviceName(), "Android");
    EXPECT_TRUE(PlatformHandler::IsAndroid());
    EXPECT_FALSE(PlatformHandler::IsIOS());
    EXPECT_FALSE(PlatformHandler::IsEditor());
    EXPECT_FALSE(PlatformHandler::IsProcessorLessThanA10());
    EXPECT_FALSE(PlatformHandler::IsRAMLessThan2G());
}

TEST(PlatformHandlerTest, ModelListsHave55And44DistinctEntries) {
    const auto& slow = PlatformHandler::ModelsBeforeA10();
    const auto& small = PlatformHandler::ModelsWithLessThan2GRam();
    EXPECT_EQ(slow.size(), 55u);
    EXPECT_EQ(small.size(), 44u);
    // A set drops duplicates, so equal sizes prove that the entries are distinct.
    EXPECT_EQ(std::set<std::string>(slow.begin(), slow.end()).size(), slow.size());

    // The short-of-memory list is the slow list, in its order, without exactly these eleven.
    const std::set<std::string> withEnoughRam = {"iPhone8,1", "iPhone8,2", "iPhone8,4", "iPad5,3",
                                                 "iPad5,4",   "iPad6,3",   "iPad6,4",   "iPad6,7",
                                                 "iPad6,8",   "iPad6,11",  "iPad6,12"};
    // Rebuilding the list by filtering checks content and order together: 55 entries less these 11
    // leave the 44 counted above. Adding a model to one list therefore means looking at the other
    // and at the numbers here.
    std::vector<std::string> expected;
    for (const auto& m : slow)
        if (!withEnoughRam.count(m)) expected.push_back(m);
    EXPECT_EQ(small, expected);
    for (const auto& m : withEnoughRam) EXPECT_TRUE(PlatformHandler::IsProcessorLessThanA10For(m)) << m;
}

TEST(PlatformHandlerTest, CapabilityQuestionsByModelName) {
    struct Case {
        const char* name;
        bool slow, lowRam;
    };
    // Matching is by the whole name and is case-sensitive: a lower-case "iphone8,1" and a name
    // with a trailing blank are both unknown. Unlisted neighbours such as "iPhone8,3" show that
    // ranges are not filled in, and an unknown name answers false to both questions.
    const Case cases[] = {
        {"iPhone1,1", true, true},  {"iPhone3,3", true, true},        {"iPhone7,2", true, true},
        {"iPhone8,1", true, false}, {"iPhone8,4", true, false},       {"iPod1,1", true, true},
        {"iPod7,1", true, true},    {"iPad1,1", true, true},          {"iPad2,7", true, true},
        {"iPad3,6", true, true},    {"iPad4,9", true, true},          {"iPad5,4", true, false},
        {"iPad6,12", true, false},  {"iPhone8,3", false, false},      {"iPhone9,1", false, false},
        {"iPod6,1", false, false},  {"iPad2,8", false, false},        {"iPad5,1", false, false},
        {"iPad6,1", false, false},  {"iphone8,1", false, false},      {"iPhone8,1 ", false, false},
        {"Android", false, false},  {"Unknown Device", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        // The quotes in the message make a trailing blank or an empty name visible in a failure.
        EXPECT_EQ(PlatformHandler::IsProcessorLessThanA10For(c.name), c.slow) << '"' << c.name << '"';
        EXPECT_EQ(PlatformHandler::IsRAMLessThan2GFor(c.name), c.lowRam) << '"' << c.name << '"';
    }
}

TEST(PlatformHandlerTest, LanguageNameComesFromTheDevice) {
    // An engine left current by another test would make the first expectation report that engine's
    // language instead of the fallback.
    ASSERT_FALSE(eng::Engine::HasCurrent());
    EXPECT_EQ(PlatformHandler::LanguageName(), "English");
    for (const auto& [reported, expected] :
         {std::pair{"French", "French"}, std::pair{"ChineseSimplified", "ChineseSimplified"},
          std::pair{"", "Unknown"}}) {
        test::TempFolder folder;
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        config.device.systemLanguage = reported;
        eng::Engine engine(config);
        EXPECT_EQ(PlatformHandler::LanguageName(), expected) << '"' << reported << '"';
    }
    // The last engine is gone by now, so the fallback must return; a language remembered from the
    // loop would fail here.
    EXPECT_EQ(PlatformHandler::LanguageName(), "English");
}

}  // namespace
