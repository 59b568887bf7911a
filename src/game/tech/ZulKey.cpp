#include "tech/ZulKey.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "tech/TechLibrary.h"

namespace {

// The publisher's own names and hosts. A build for a real publisher replaces these and nothing
// else; every identifier and link below is derived from them.
constexpr const char* kReverseDomainPrefix = "com.voltaro.";  // ends in a point
constexpr const char* kUrlSchemePrefix = "comvoltaro";        // the reverse domain without points
constexpr const char* kAppleDeveloperTeamId = "VOLTARO001";   // 10 letters and digits
constexpr const char* kIosStoreWebHost = "apps.apple.com";
constexpr const char* kAndroidStoreWebHost = "play.google.com";
constexpr const char* kGeoipHost = "geoip.example.invalid";

// Names of the environment settings that carry the geoip service's credentials.
constexpr const char* kGeoipUserIdSetting = "VOLTARO_GEOIP_USER_ID";
constexpr const char* kGeoipLicenseKeySetting = "VOLTARO_GEOIP_LICENSE_KEY";

std::string ReadSetting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

// Defined in declaration order: the derived values read the ones above them while this file's
// statics are initialised, and nothing reads ZulKey before main() starts.
bool ZulKey::IsDevMode = true;
bool ZulKey::IsPortrait = true;
const std::string ZulKey::Sku = "voltaro";
const std::string ZulKey::AppShortNameOnDevice = ZulKey::ShortNameFor(ZulKey::IsDevMode);
const std::string ZulKey::IOSAppVersion = "1.0";
const int ZulKey::IOSBuildNumber = 1;
bool ZulKey::IsDemo = true;
const int ZulKey::GameFps = 60;
const bool ZulKey::EnableAllTech = true;
bool ZulKey::EnableTechLogs = false;
const std::string ZulKey::IOSBundleID = std::string(kReverseDomainPrefix) + ZulKey::Sku;
const std::string ZulKey::AppleDeveloperTeamID = kAppleDeveloperTeamId;
const std::string ZulKey::ProjectVersionCode = "m1";
const int ZulKey::GameDBClassVersionNum = 1;
const std::string ZulKey::IOSAppID = "Not_yet_set";
const int ZulKey::IOSDeepLinkSchemeIndex = 0;
const std::string ZulKey::AndroidAppVersion = "1.2";
const int ZulKey::AndroidBuildNumber = 3;
const std::string ZulKey::NoInternetTitle = "Unable to Connect to Internet";
const std::string ZulKey::NoInternetMessage =
    "Sorry, we are unable to connect you to the internet for now. Please check your internet connection and "
    "try again later.";
const std::string ZulKey::NoInternetPositiveButton = "OK";
const bool ZulKey::DatastoreSaveAsXml = false;
const bool ZulKey::EnableDatastoreCountLog = false;
bool ZulKey::EnableGeoip = false;
const std::string ZulKey::GeoipUrl = std::string("https://") + kGeoipHost + "/geoip/v2.1/country/me";

std::string ZulKey::GeoipUserID() {
    return ReadSetting(kGeoipUserIdSetting);
}
std::string ZulKey::GeoipLicenseKey() {
    return ReadSetting(kGeoipLicenseKeySetting);
}

const std::string ZulKey::AppStoreTitle = ZulKey::AppShortNameOnDevice;
std::string ZulKey::AppVersion = "1.0";
int ZulKey::BuildNumber = 1;
const std::string ZulKey::AndroidPackageName = std::string(kReverseDomainPrefix) + ZulKey::Sku;
const std::string ZulKey::BundleID = ZulKey::AndroidPackageName;
const std::string ZulKey::DeepLinkScheme = std::string(kUrlSchemePrefix) + ZulKey::Sku;
const std::string ZulKey::DeepLinkSchemeIOS9Index =
    std::string(kUrlSchemePrefix) + TechLibrary::PadZero(ZulKey::IOSDeepLinkSchemeIndex, 4);
const std::string ZulKey::ItunesLinkForWeb =
    std::string("https://") + kIosStoreWebHost + "/us/app/id" + ZulKey::IOSAppID + "?mt=8";
const std::string ZulKey::ItunesLinkForIOSDevice =
    std::string("itms-apps://") + kIosStoreWebHost + "/us/app/id" + ZulKey::IOSAppID + "?mt=8";
const std::string ZulKey::GooglePlayLinkForWeb =
    std::string("https://") + kAndroidStoreWebHost + "/store/apps/details?id=" + ZulKey::AndroidPackageName;
const std::string ZulKey::GooglePlayLinkForAndroidDevice =
    "market://details?id=" + ZulKey::AndroidPackageName;

float ZulKey::AdBannerHeight(int screenHeightPixels) {
    if (screenHeightPixels > 720) return 90.0f;
    if (screenHeightPixels >= 400 && screenHeightPixels < 720) return 50.0f;
    // Below 400, and a screen of exactly 720 too: both comparisons above are strict, so 720 falls
    // through to the smallest banner. That is the established behaviour; keep it.
    return 32.0f;
}

float ZulKey::AdBannerHeight() {
    const int h = eng::Engine::HasCurrent() ? eng::Engine::Current().device().screenHeight : 0;
    return AdBannerHeight(h);
}

std::string ZulKey::ShortNameFor(bool devMode) {
    return devMode ? Sku : std::string("Voltaro");
}

void ZulKey::SetPlatformValues() {
    // Every build of ours (desktop, web, headless) runs the Android configuration.
    AppVersion = AndroidAppVersion;
    BuildNumber = AndroidBuildNumber;
}
