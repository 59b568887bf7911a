/*
 * Finds the player's country by asking a geolocation web service and keeps the answer in a
 * GeoipDatabase record. DetectCountry passes a series of gates in order, and a country already
 * stored is handed back without a request. Otherwise DetectCountryRoutine sends the request, waits
 * for the answer, lets SaveToDisk copy the JSON fields into the record and then asks the datastore
 * to write it. Init should come first, because it makes m_db point at the datastore's own cached
 * record. The debug page at the end prints the record and runs a detection by hand.
 */
#include "tech/GeoipHandler.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/DatastoreModels.h"
#include "tech/StatsHandler.h"
#include "tech/TechPlugins.h"
#include "tech/ZulKey.h"

namespace {

// A stored field longer than this is not a country's name or code.
constexpr size_t kMaxFieldChars = 256;

// Reads one field as text and turns everything unusable into an empty string: a missing key, a
// parent that is not an object, another value type, or text over the limit. The contains test has
// to come first, because operator[] on a const json must not be given an absent key.
std::string TextOf(const nlohmann::json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return {};
    const auto& v = j[key];
    std::string out;
    if (v.is_string())
        out = v.get<std::string>();
    else if (v.is_number_integer() || v.is_number_unsigned())
        out = v.dump();  // the service sends geoname_id as a number; the record keeps its text
    if (out.size() > kMaxFieldChars) out.clear();
    return out;
}

}  // namespace

// Standard Base64 with padding. Each three bytes form a 24-bit number that is cut into four 6-bit
// indexes into the alphabet, so "Man" becomes "TWFu". The casts to uint8_t keep bytes of 0x80 and
// above from being sign-extended into the neighbouring bits.
std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) | static_cast<uint8_t>(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out += kAlphabet[(n >> s) & 63];
    }
    // One or two bytes are left over; the missing ones count as zero bits and '=' fills the group
    // to four characters. "Ma" gives "TWE=" and "M" gives "TQ==".
    if (i < bytes.size()) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Creates an empty record when Init has not supplied one, so callers can use the reference without
// a null test.
GeoipDatabase& GeoipHandler::Db() {
    if (!m_db) m_db = std::make_shared<GeoipDatabase>();
    return *m_db;
}

void GeoipHandler::Init() {
    // The pointer shares ownership of the datastore's cached model, so what SaveToDisk later
    // changes through m_db is what the datastore holds for this type.
    if (::DatastoreHandler* ds = TechPlugins::Datastore()) m_db = ds->GetModelShared<GeoipDatabase>();
    DetectCountry([this](bool ok, const std::string& iso, const std::string&, const GeoipDatabase::Names*) {
        if (ok && LogEnabled()) eng::Log::Info("Country Code " + iso);
    });
}

// Hands the callback whatever the record holds, also when success is false, so a failure can still
// carry a country from an earlier detection. The names pointer leads into the live record and is
// not a copy. Being const, this method cannot call Db() and falls back on a static empty record.
void GeoipHandler::AnswerStored(const OnCountryDetect& cb, bool success) const {
    if (!cb) return;
    static const GeoipDatabase empty;
    const GeoipDatabase& db = m_db ? *m_db : empty;
    cb(success, db.country.iso_code, db.country.geoname_id, &db.country.names);
}

void GeoipHandler::DetectCountry(OnCountryDetect cb) {
    if (!ZulKey::EnableAllTech || !ZulKey::EnableGeoip) {
        if (LogEnabled()) eng::Log::Info("[Geoip] DetectCountry :: EnableAllTech or EnableGeoip false");
        // Here the names pointer is null, unlike in AnswerStored, so callbacks must test it before
        // use.
        if (cb) cb(false, "", "", nullptr);
        return;
    }
    ::StatsHandler* stats = TechPlugins::Stats();
    if (!stats || !stats->database || !stats->database->isUserInSampleRange) {
        if (LogEnabled()) eng::Log::Info("[Geoip] DetectCountry :: isUserInSampleRange");
        return;
    }
    // Tested before the account settings, so a country that is already known is answered even when
    // those settings are absent.
    if (Db().isDetectSuccess) {
        AnswerStored(cb, true);
        return;
    }
    if (ZulKey::GeoipUserID().empty() || ZulKey::GeoipLicenseKey().empty()) {
        // Asking without them could only be refused; say which settings are missing, not their values.
        eng::Log::Warning(
            "[Geoip] no request: the settings VOLTARO_GEOIP_USER_ID and VOLTARO_GEOIP_LICENSE_KEY "
            "must both be supplied");
        AnswerStored(cb, false);
        return;
    }
    if (!gameObject()->activeInHierarchy() || !enabled()) {
        AnswerStored(cb, false);
        return;
    }
    // Two detections close together each send their own request; the later answer wins.
    StartRoutine(kRoutine, DetectCountryRoutine(std::move(cb)));
}

// The callback is taken by value because the coroutine frame must own it across the wait.
eng::Routine GeoipHandler::DetectCountryRoutine(OnCountryDetect cb) {
    eng::WebRequest request;
    request.url = ZulKey::GeoipUrl;
    request.headers.push_back(
        {"Authorization", "Basic " + Base64(ZulKey::GeoipUserID() + ":" + ZulKey::GeoipLicenseKey())});
    request.headers.push_back({"Accept", "application/json"});
    request.connectTimeoutSeconds = kConnectTimeoutSeconds;
    request.totalTimeoutSeconds = kTotalTimeoutSeconds;
    request.maxBodyBytes = kMaxAnswerBytes;
    // Shared between the frame and the web callback, so an answer that arrives after the frame is
    // gone still has somewhere to be written. The optional stays empty until then, which is what
    // the wait tests.
    auto response = std::make_shared<std::optional<eng::WebResponse>>();
    eng::Engine::Current().web().Get(std::move(request),
                                     [response](const eng::WebResponse& r) { *response = r; });
    // A plain pointer in the wait: the frame keeps `response` alive, and a shared_ptr copied into
    // the condition was released once too often under g++ 12's coroutines (AddressSanitizer saw it).
    const std::optional<eng::WebResponse>* answered = response.get();
    co_await eng::WaitUntil([answered] { return answered->has_value(); });

    const eng::WebResponse& r = **response;
    if (!r.ok) {
        if (LogEnabled()) eng::Log::Warning("[Geoip] :: DetectCountry - www.error = \n\n" + r.error + "\n");
        AnswerStored(cb, false);
        co_return;
    }
    std::string error;
    // False with an empty error means valid JSON without a country code, which is not logged; only
    // a body that fails to parse sets the text.
    if (!SaveToDisk(Db(), r.body, &error) && !error.empty() && LogEnabled())
        eng::Log::Warning("Exception caught: " + error);
    // Runs after a failed reading too, since SaveToDisk has changed isDetectSuccess in either
    // case.
    if (::DatastoreHandler* ds = TechPlugins::Datastore()) ds->SaveModelToDisk<GeoipDatabase>();
    AnswerStored(cb, Db().isDetectSuccess);
}

bool GeoipHandler::SaveToDisk(GeoipDatabase& db, const std::string& body, std::string* error) {
    // With exceptions turned off, a malformed body comes back as a discarded value instead of
    // throwing.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "the answer is not JSON";
        db.isDetectSuccess = false;
        return false;
    }
    // The contains test also matters because operator[] on a non-const object would insert the
    // missing key.
    const nlohmann::json* country = j.is_object() && j.contains("country") ? &j["country"] : nullptr;
    const std::string iso = country ? TextOf(*country, "iso_code") : std::string();
    const bool success = !iso.empty();
    // The country fields are replaced only when there is a code. A non-empty iso also proves that
    // country is not null, which the dereferences below rely on.
    if (success) {
        db.country.iso_code = iso;
        db.country.geoname_id = TextOf(*country, "geoname_id");
        // A missing "names" becomes a null json, for which TextOf returns empty strings. Names of
        // a previous country are therefore cleared and never mixed with the new code.
        const nlohmann::json names = country->contains("names") ? (*country)["names"] : nlohmann::json();
        GeoipDatabase::Names& n = db.country.names;
        n.ja = TextOf(names, "ja");
        n.es = TextOf(names, "es");
        n.zh_CN = TextOf(names, "zh-CN");
        n.en = TextOf(names, "en");
        n.de = TextOf(names, "de");
        n.fr = TextOf(names, "fr");
        n.pt_BR = TextOf(names, "pt-BR");
        n.ru = TextOf(names, "ru");
    }
    db.isDetectSuccess = success;
    return success;
}

void GeoipHandler::_ToggleLogEnabled() {
    ToggleLogEnabled("Geoip");
}

void GeoipHandler::_PrintGeoipDb() {
    if (!ZulKey::EnableAllTech || !ZulKey::EnableGeoip) {
        eng::Log::Info("[Geoip] DetectCountry :: EnableAllTech or EnableNvGeoip false");
        return;
    }
    ReportStatus("Print GeoipDb");
    const GeoipDatabase& db = Db();
    const auto& n = db.country.names;
    eng::Log::Info(std::string("[Geoip] :: Print GeoipDb \n\n ==  isDetectSuccess ") +
                   (db.isDetectSuccess ? "True" : "False") + "\n ==  iso_code " + db.country.iso_code +
                   "\n ==  geoname_id " + db.country.geoname_id + "\n ==  names.ja " + n.ja +
                   "\n ==  names.es " + n.es + "\n ==  names.zh_CN " + n.zh_CN + "\n ==  names.en " + n.en +
                   "\n ==  names.de " + n.de + "\n ==  names.fr " + n.fr + "\n ==  names.pt_BR " + n.pt_BR +
                   "\n ==  names.ru " + n.ru + "\n\n");
}

// The status line "Detect Done" appears for failures as well; the logged flag tells the two apart.
void GeoipHandler::_DetectCountry() {
    ReportStatus("Detect ...");
    DetectCountry(
        [](bool ok, const std::string& iso, const std::string& id, const GeoipDatabase::Names* names) {
            ReportStatus("Detect Done");
            eng::Log::Info(std::string("[Geoip] :: DetectCountry isDetectSuccess ") +
                           (ok ? "True" : "False") + "\n\n ==  iso_code " + iso + "\n ==  geoname_id " + id +
                           "\n ==  names.en " + (names ? names->en : std::string()) + "\n\n");
        });
}

void GeoipHandler::_RegisterBackdoor() {
    BackdoorHandler* menu = Backdoor();
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ NvGeoip ]");
    menu->DoAddButton(page, "Enable/Disable Logs",
                      BackdoorHandler::Bind(this, &GeoipHandler::_ToggleLogEnabled));
    menu->DoAddButton(page, "Print GeoipDb", BackdoorHandler::Bind(this, &GeoipHandler::_PrintGeoipDb));
    menu->DoAddButton(page, "Detect Country", BackdoorHandler::Bind(this, &GeoipHandler::_DetectCountry));
}
