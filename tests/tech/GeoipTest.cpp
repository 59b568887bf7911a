/*
 * Drives the country lookup against a fake web client, so no request leaves the process. The
 * fixture switches the lookup on, puts the two settings into the environment and starts the scene.
 * Detect then begins an ask and an Answer struct records what its callback delivers. A test hands
 * the fake a reply or a failure, runs frames, and compares the Answer, the stored record and the
 * log. The order matters: an ask comes before its reply, and frames must pass before the result is
 * read. Further tests cover which requests the web client refuses, and the Base64 form used in the
 * authorization header.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "TestCredentials.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/WebRequest.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/GeoipHandler.h"
#include "tech/StatsHandler.h"
#include "tech/TechHandler.h"
#include "tech/ZulKey.h"

namespace {

const char* const kUser = test::TestAccountId().c_str();
const char* const kKey = test::TestLicenceKey().c_str();

// The id is a JSON number here, yet the lookup hands it on as the text "2921044". The hyphenated
// keys zh-CN and pt-BR end up in the members zh_CN and pt_BR.
const char* kAnswer = R"({"continent":{"code":"EU"},"country":{"iso_code":"DE","geoname_id":2921044,
  "names":{"ja":"ドイツ連邦共和国","es":"Alemania","zh-CN":"德国","en":"Germany","de":"Deutschland",
  "fr":"Allemagne","pt-BR":"Alemanha","ru":"Германия"}}})";

// The call count separates three outcomes that the other fields can't: no answer (0), one failed
// answer (1 with ok false) and an answer delivered twice (2).
struct Answer {
    int calls = 0;
    bool ok = false;
    std::string iso, id, en;
};

class GeoipTest : public test::EngineTest {
  protected:
    // The initializer list reads both switches before the body overwrites them. They are
    // process-wide, so the destructor has to put the old values back or later tests would inherit
    // these.
    GeoipTest() : geoip_(ZulKey::EnableGeoip), logs_(ZulKey::EnableTechLogs) {
        ZulKey::EnableGeoip = true;
        ZulKey::EnableTechLogs = true;  // every log line the plug-in can write is written
        SetCredentials(kUser, kKey);
    }
    ~GeoipTest() override {
        ZulKey::EnableGeoip = geoip_;
        ZulKey::EnableTechLogs = logs_;
        unsetenv("VOLTARO_GEOIP_USER_ID");
        unsetenv("VOLTARO_GEOIP_LICENSE_KEY");
    }
    // A null pointer removes the variable, while "" leaves it set but empty.
    // GatesAndMissingSettings needs both states. The last argument of setenv lets a new value
    // replace an old one.
    static void SetCredentials(const char* user, const char* key) {
        user ? setenv("VOLTARO_GEOIP_USER_ID", user, 1) : unsetenv("VOLTARO_GEOIP_USER_ID");
        key ? setenv("VOLTARO_GEOIP_LICENSE_KEY", key, 1) : unsetenv("VOLTARO_GEOIP_LICENSE_KEY");
    }
    // The raw pointer is taken before the move, because the engine owns the client from then on.
    // The fake goes in before the scene is built, so a request made during startup would reach it
    // too.
    void SetUp() override {
        auto web = std::make_unique<eng::FakeWebClient>();
        web_ = web.get();
        engine().SetWebClient(std::move(web));
        scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        geoip_h_ = TechHandler::GeoipHandler();
        ASSERT_NE(geoip_h_, nullptr);
        // With this flag false the callback isn't called at all, so the tests that wait for an
        // answer would see zero calls.
        TechHandler::StatsHandler()->database->isUserInSampleRange = true;
    }
    // The callback keeps a reference to the Answer, which must therefore outlive the request. The
    // names pointer may be null, and en is then emptied rather than left at an earlier value.
    void Detect(Answer& a) {
        geoip_h_->DetectCountry(
            [&a](bool ok, const std::string& iso, const std::string& id, const GeoipDatabase::Names* names) {
                ++a.calls;
                a.ok = ok;
                a.iso = iso;
                a.id = id;
                a.en = names ? names->en : "";
            });
    }
    // Gives the live record, so a test can also write to it and plant a stored country before
    // asking.
    GeoipDatabase& db() { return *geoip_h_->m_db; }
    // Every text the run has made that a secret could leak into.
    std::string Everything() {
        std::string all;
        for (auto& e : log_.Entries()) all += e.message + "\n" + e.stackTrace + "\n";
        all += scene::StateDumpText(GameHandler::Instance());
        // Settings still held in memory have to reach their file before the folder is read, or the
        // search would miss them.
        engine().settings().Flush();
        for (auto& f : std::filesystem::recursive_directory_iterator(folder_.path()))
            if (f.is_regular_file()) {
                std::ifstream in(f.path(), std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                all += s.str();
            }
        return all;
    }

    bool geoip_, logs_;
    eng::LogRecorder log_;
    eng::FakeWebClient* web_ = nullptr;
    GeoipHandler* geoip_h_ = nullptr;
};

TEST_F(GeoipTest, ASuccessfulAnswerIsStoredAndAnswersLaterAsksWithoutARequest) {
    // Startup may already have made requests, so the test counts from here instead of from zero.
    const uint64_t before = web_->requestCount;
    Answer a;
    Detect(a);
    ASSERT_EQ(web_->requestCount, before + 1);
    const eng::WebRequest& req = web_->requests.back();
    EXPECT_EQ(req.url, ZulKey::GeoipUrl);
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    EXPECT_EQ(req.url.rfind("https://", 0), 0u);
    ASSERT_FALSE(req.headers.empty());
    EXPECT_EQ(req.headers[0].first, "Authorization");
    EXPECT_EQ(req.headers[0].second, "Basic " + Base64(std::string(kUser) + ":" + kKey));
    EXPECT_EQ(req.maxBodyBytes, GeoipHandler::kMaxAnswerBytes);

    // Nothing has been answered yet, so the callback has to stay silent however many frames pass.
    Frames(3);
    EXPECT_EQ(a.calls, 0) << "pending: frames go on";
    web_->Answer(200, kAnswer);
    Frames(2);
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.iso, "DE");
    EXPECT_EQ(a.id, "2921044");
    EXPECT_EQ(a.en, "Germany");
    const auto& n = db().country.names;
    EXPECT_EQ(std::vector<std::string>({n.ja, n.es, n.zh_CN, n.en, n.de, n.fr, n.pt_BR, n.ru}),
              (std::vector<std::string>{"ドイツ連邦共和国", "Alemania", "德国", "Germany", "Deutschland",
                                        "Allemagne", "Alemanha", "Германия"}));
    EXPECT_TRUE(db().isDetectSuccess);

    Answer again;
    // No frames run between this ask and the checks below: an answer from the record is delivered
    // inside the DetectCountry call itself.
    Detect(again);
    EXPECT_EQ(web_->requestCount, before + 1) << "answered from the record";
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.iso, "DE");
}

TEST_F(GeoipTest, GatesAndMissingSettings) {
    Answer off;
    ZulKey::EnableGeoip = false;
    // The switched-off lookup also answers within the call, with ok false and an empty code, so a
    // caller isn't left waiting.
    Detect(off);
    EXPECT_EQ(off.calls, 1);
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.iso, "");
    ZulKey::EnableGeoip = true;

    Answer outside;
    TechHandler::StatsHandler()->database->isUserInSampleRange = false;
    Detect(outside);
    Frames(2);
    EXPECT_EQ(outside.calls, 0) << "a user outside the sample gets no answer";
    TechHandler::StatsHandler()->database->isUserInSampleRange = true;

    struct Case {
        const char* user;
        const char* key;
    };
    // Either setting missing is enough to stop the request, and the third case shows that set but
    // empty counts as missing. Unlike a user outside the sample, the caller gets a failed answer.
    for (Case c : {Case{nullptr, kKey}, Case{kUser, nullptr}, Case{"", ""}}) {
        SetCredentials(c.user, c.key);
        const uint64_t before = web_->requestCount;
        Answer a;
        Detect(a);
        Frames(1);
        EXPECT_EQ(web_->requestCount, before) << "no request without both settings";
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.ok);
    }
    EXPECT_TRUE(log_.Contains("[Geoip] no request: the settings VOLTARO_GEOIP_USER_ID"));
}

TEST_F(GeoipTest, FailuresReportTheStoredCountryAndKeepIt) {
    // The country is planted by hand and isDetectSuccess stays false, so the record doesn't count
    // as an answer and each case below sends a request of its own.
    db().country.iso_code = "FR";
    db().country.geoname_id = "3017382";
    db().country.names.en = "France";
    struct Case {
        const char* what;
        std::function<void(eng::FakeWebClient&)> answer;
    };
    // Blanks before a JSON text are legal, so this padding plus kAnswer would parse. Only the size
    // limit, passed by at least one byte, can refuse it.
    const std::string big(GeoipHandler::kMaxAnswerBytes + 1, ' ');
    // The server error carries a valid body to show that the status alone is enough to refuse an
    // answer.
    const Case cases[] = {
        {"time-out", [](eng::FakeWebClient& w) { w.Fail("Timeout was reached"); }},
        {"refused certificate", [](eng::FakeWebClient& w) { w.Fail("SSL peer certificate was not OK"); }},
        {"server error", [](eng::FakeWebClient& w) { w.Answer(500, kAnswer); }},
        {"oversized", [&big](eng::FakeWebClient& w) { w.Answer(200, big + kAnswer); }},
        {"not JSON", [](eng::FakeWebClient& w) { w.Answer(200, "<html>hello</html>"); }},
        {"an array", [](eng::FakeWebClient& w) { w.Answer(200, "[1,2]"); }},
        {"empty iso code",
         [](eng::FakeWebClient& w) { w.Answer(200, R"({"country":{"iso_code":"","names":{"en":"X"}}})"); }},
        {"no country", [](eng::FakeWebClient& w) { w.Answer(200, R"({"continent":{}})"); }},
        {"country not an object", [](eng::FakeWebClient& w) { w.Answer(200, R"({"country":"DE"})"); }},
        {"huge code",
         [](eng::FakeWebClient& w) {
             // A code of 300 letters is well-formed JSON text but must not replace the stored
             // "FR".
             w.Answer(200, R"({"country":{"iso_code":")" + std::string(300, 'A') + "\"}}");
         }},
    };
    for (const Case& c : cases) {
        Answer a;
        Detect(a);
        c.answer(*web_);
        Frames(2);
        // A failed ask still calls back once and hands over the stored country with ok false. The
        // record itself has to come through every case unchanged.
        EXPECT_EQ(a.calls, 1) << c.what;
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_EQ(a.iso, "FR") << c.what;
        EXPECT_EQ(a.en, "France") << c.what;
        EXPECT_FALSE(db().isDetectSuccess) << c.what;
        EXPECT_EQ(db().country.geoname_id, "3017382") << c.what;
    }
    EXPECT_TRUE(log_.Contains("[Geoip] :: DetectCountry - www.error = \n\nTimeout was reached\n"));
}

TEST_F(GeoipTest, OnlyHttpsIsRequested) {
    eng::FakeWebClient web;
    for (const char* url : {"http://geoip.example.invalid/x", "ftp://h/x", "https:///x",
                            "geoip.example.invalid", "https://h/a b"}) {
        // Stays empty until the callback runs, which tells a refusal that was reported from one
        // that was swallowed.
        std::optional<eng::WebResponse> got;
        eng::WebRequest request;
        request.url = url;
        web.Get(request, [&got](const eng::WebResponse& r) { got = r; });
        web.Poll();
        ASSERT_TRUE(got) << url;
        EXPECT_FALSE(got->ok) << url;
        EXPECT_FALSE(got->error.empty()) << url;
    }
    EXPECT_EQ(web.Pending(), 0u);
    // An empty result means the URL is accepted; the upper-case scheme shows that letter case
    // doesn't matter.
    EXPECT_EQ(eng::CheckWebUrl("HTTPS://geoip.example.invalid/geoip"), "");
}

// A line break in a header would end it and start one of the sender's choosing: such headers are
// refused before anything is sent, as URLs with blanks are, and the reason holds no value.
TEST_F(GeoipTest, HeadersThatWouldStartAnotherHeaderAreRefused) {
    struct Case {
        const char* what;
        std::string name, value;
        bool sent;
    };
    // The NUL case gives its length explicitly, since a string built from the bare literal would
    // end at the NUL and lose the part under test.
    const Case cases[] = {
        {"CR LF in a value", "Authorization", "Basic c2VjcmV0\r\nX-Injected: 1", false},
        {"LF in a value", "Authorization", "Basic c2VjcmV0\nX-Injected: 1", false},
        {"CR in a value", "Authorization", "Basic c2VjcmV0\rX-Injected: 1", false},
        {"NUL in a value", "Authorization", std::string("Basic c2VjcmV0\0X-Injected", 26), false},
        {"DEL in a value", "Authorization", "Basic c2VjcmV0\x7F", false},
        {"CR LF in a name", "X-A\r\nX-Injected", "1", false},
        {"colon in a name", "X-Injected: 1\r\nX-A", "1", false},
        {"blank in a name", "X Injected", "1", false},
        {"empty name", "", "1", false},
        {"tab in a value", "Authorization", "Basic\tc2VjcmV0", true},
        {"plain", "Authorization", "Basic c2VjcmV0", true},
    };
    for (const Case& c : cases) {
        eng::FakeWebClient web;
        eng::WebRequest request;
        request.url = "https://geoip.example.invalid/geoip/v2.1/country/me";
        // The header under test comes second, behind a valid one, so a check that stopped at the
        // first header would fail here.
        request.headers = {{"Accept", "application/json"}, {c.name, c.value}};
        std::optional<eng::WebResponse> got;
        web.Get(request, [&got](const eng::WebResponse& r) { got = r; });
        EXPECT_EQ(web.Pending(), c.sent ? 1u : 0u) << c.what;
        // The stand-alone check has to give the same verdict as Get: an empty reason exactly when
        // the request is sent.
        EXPECT_EQ(eng::CheckWebRequest(request).empty(), c.sent) << c.what;
        if (c.sent) continue;
        web.Poll();
        ASSERT_TRUE(got) << c.what;
        EXPECT_FALSE(got->ok) << c.what;
        // Status 0 shows that no HTTP reply was involved; the refusal came from the client itself.
        EXPECT_EQ(got->status, 0) << c.what;
        EXPECT_NE(got->error.find("header"), std::string::npos) << c.what << ": " << got->error;
        EXPECT_EQ(got->error.find("c2VjcmV0"), std::string::npos) << c.what << ": " << got->error;
        EXPECT_EQ(got->error.find('\n'), std::string::npos) << c.what << ": " << got->error;
    }
}

TEST_F(GeoipTest, TheCredentialsAppearNowhere) {
    // One failure and one success, with the plug-in's logging on, so that the lines of both
    // outcomes are part of the search.
    Answer a;
    Detect(a);
    web_->Fail("Timeout was reached");
    Frames(2);
    Detect(a);
    web_->Answer(200, kAnswer);
    Frames(2);
    ASSERT_EQ(a.calls, 2);
    engine().ApplicationPause(true);  // everything stored
    const std::string all = Everything();
    // The joined and encoded form is searched for as well, because a logged header would show
    // neither setting in plain text.
    const std::string basic = Base64(std::string(kUser) + ":" + kKey);
    for (const std::string& secret : {std::string(kUser), std::string(kKey), basic})
        EXPECT_EQ(all.find(secret), std::string::npos) << "leaked: " << secret;
    EXPECT_NE(all.find("Germany"), std::string::npos) << "the search did look at the stored record";
}

TEST(Base64Test, Forms) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The cases cover each padding length. One byte, "f" (01100110), splits into 011001 and 10
    // filled up to 100000, which are 25 and 32, so "Zg" and two signs. Two bytes need one sign and
    // three need none.
    for (Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                   Case{"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}})
        EXPECT_EQ(Base64(c.in), c.out) << c.in;
}

}  // namespace
