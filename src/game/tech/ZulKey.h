#pragma once
// Build configuration: identifiers, versions, feature switches, store links and web-service
// settings. Values that name the publisher, its hosts or its credentials are configuration: the
// defaults below stand in until a build supplies its own, and the web service's credentials come
// only from settings (see GeoipUserID()).

#include <string>

struct ZulKey {
    static bool IsDevMode;   // settable
    static bool IsPortrait;  // settable
    static const std::string Sku;
    static const std::string AppShortNameOnDevice;
    static const std::string IOSAppVersion;
    static const int IOSBuildNumber;
    static bool IsDemo;  // settable
    static const int GameFps;
    static const bool EnableAllTech;
    static bool EnableTechLogs;  // settable
    static const std::string IOSBundleID;
    static const std::string AppleDeveloperTeamID;
    static const std::string ProjectVersionCode;
    static const int GameDBClassVersionNum;
    static const std::string IOSAppID;
    static const int IOSDeepLinkSchemeIndex;
    static const std::string AndroidAppVersion;
    static const int AndroidBuildNumber;
    static const std::string NoInternetTitle;
    static const std::string NoInternetMessage;
    static const std::string NoInternetPositiveButton;
    static const bool DatastoreSaveAsXml;
    static const bool EnableDatastoreCountLog;
    static bool EnableGeoip;  // a build switch; settable so tests can flip it
    static const std::string GeoipUrl;
    // The geolocation service's account id and licence key: read from the environment settings
    // VOLTARO_GEOIP_USER_ID and VOLTARO_GEOIP_LICENSE_KEY; empty when not supplied. Never log them.
    static std::string GeoipUserID();
    static std::string GeoipLicenseKey();
    static const std::string AppStoreTitle;
    static std::string AppVersion;  // settable; SetPlatformValues replaces it
    static int BuildNumber;         // settable; SetPlatformValues replaces it
    static const std::string AndroidPackageName;
    static const std::string BundleID;
    static const std::string DeepLinkScheme;
    static const std::string DeepLinkSchemeIOS9Index;
    static const std::string ItunesLinkForWeb;
    static const std::string ItunesLinkForIOSDevice;
    static const std::string GooglePlayLinkForWeb;
    static const std::string GooglePlayLinkForAndroidDevice;

    // Banner height in pixels for a screen of `screenHeightPixels`: 90 above 720, 50 from 400 to
    // 719, otherwise 32 (so also for exactly 720).
    static float AdBannerHeight(int screenHeightPixels);
    // The same for the running engine's screen (32 when no engine runs).
    static float AdBannerHeight();
    // The short name for a given start-up value of IsDevMode.
    static std::string ShortNameFor(bool devMode);
    static void SetPlatformValues();
};
