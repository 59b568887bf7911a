#pragma once
// Country detection through the geolocation web service, over the engine's web requests. Switched
// off in this build (ZulKey::EnableGeoip), so the host creates it but never initialises it.
//
// The service's account id and licence key are settings supplied at run time (ZulKey); without
// both no request is made. They go into the request's Authorization header and nowhere else:
// never a log line, the dump or a stored record.

#include <functional>
#include <memory>
#include <string>

#include "tech/BasePlugin.h"
#include "tech/GeoipDatabase.h"

struct IGeoipHandler {
    using OnCountryDetect =
        std::function<void(bool isDetectSuccess, const std::string& iso_code, const std::string& geoname_id,
                           const GeoipDatabase::Names* names)>;
    virtual ~IGeoipHandler() = default;
    virtual void DetectCountry(OnCountryDetect onCountryDetect) = 0;
};

class GeoipHandler : public BasePlugin, public IGeoipHandler {
    ENGINE_COMPONENT(GeoipHandler)
  public:
    static constexpr const char* kRoutine = "DetectCountryRoutine";
    // The answer is a few hundred bytes; anything near this is not the service's.
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;
    static constexpr double kConnectTimeoutSeconds = 10, kTotalTimeoutSeconds = 20;

    std::shared_ptr<GeoipDatabase> m_db;

    void Init() override;
    void DetectCountry(OnCountryDetect onCountryDetect) override;
    // Reads the service's answer into the record; false (and the country kept) when it holds no
    // country code. Asks the datastore to write the record either way.
    static bool SaveToDisk(GeoipDatabase& db, const std::string& body, std::string* error);

    void _PrintGeoipDb();
    void _DetectCountry();
    void _ToggleLogEnabled();
    void _RegisterBackdoor() override;

  private:
    eng::Routine DetectCountryRoutine(OnCountryDetect onCountryDetect);
    void AnswerStored(const OnCountryDetect& cb, bool success) const;
    GeoipDatabase& Db();
};

std::string Base64(std::string_view bytes);
