// The libcurl web client against a local HTTPS server started by the test, with a certificate
// authority of the test's own making.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "TestCredentials.h"
#include "TestSupport.h"
#include "desktop/CurlWebClient.h"
#include "tech/GeoipHandler.h"

namespace {

namespace fs = std::filesystem;

// True only when the shell ran and the command exited with 0. The redirection is appended last, so
// in a chain joined by && it silences only the final command.
bool Sh(const std::string& cmd) {
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Two authorities (ours and a stranger) and a server certificate for 127.0.0.1 signed by ours.
bool MakeCertificates(const fs::path& d) {
    // Single quotes keep a folder name with spaces as one word for the shell.
    const std::string q = "'" + d.string() + "'";
    // Each call starts a new shell, so each has to enter the folder again. Order matters: the last
    // step signs server.csr with ca.key, so both must exist by then, and && stops at the first
    // step that fails. The address is added at signing, from san.ext; the request itself carries
    // just the common name.
    return Sh("cd " + q +
              " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
              "-subj /CN=VoltaroTestCA") &&
           Sh("cd " + q +
              " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 "
              "-subj /CN=StrangerCA") &&
           Sh("cd " + q +
              " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
              "-subj /CN=127.0.0.1") &&
           Sh("cd " + q +
              " && printf 'subjectAltName=IP:127.0.0.1' > san.ext && openssl x509 -req -in server.csr "
              "-CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext");
}

// One server and one folder of certificates serve the whole suite, hence the static members. A
// failed setup leaves its reason in skip_, and each test is then skipped with it rather than
// failed.
class CurlWebClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempFolder();
        if (!MakeCertificates(dir_->path())) {
            skip_ = "openssl could not make the test certificates";
            return;
        }
        const fs::path script = fs::path(__FILE__).parent_path() / "fixtures" / "https_server.py";
        const fs::path portFile = dir_->path() / "port";
        // The child becomes the Python server, which gets the certificate, the key and the path of
        // the file where the parent looks for the port.
        pid_ = fork();
        if (pid_ == 0) {
            execlp("python3", "python3", script.c_str(), (dir_->path() / "server.pem").c_str(),
                   (dir_->path() / "server.key").c_str(), portFile.c_str(), static_cast<char*>(nullptr));
            // Reached only if python3 could not be started. _exit ends the child without running
            // the exit handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
        // Waits at most 200 × 25 ms = 5 s for the port file. If none appears, port_ stays 0 and
        // the suite is skipped.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(portFile) >> port_;
        if (port_ == 0) skip_ = "the test server did not start";
    }
    static void TearDownTestSuite() {
        // pid_ is still -1 when the certificates failed or fork did, and kill(-1, ...) would
        // signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        // Deleted only after waitpid, so the server has ended before its folder goes.
        delete dir_;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
    }
    static std::string Url(const std::string& path) {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls as a frame would until the answer comes; counts the polls made meanwhile.
    static eng::WebResponse Fetch(desktop::CurlWebClient& client, eng::WebRequest request,
                                  int* polls = nullptr) {
        std::optional<eng::WebResponse> got;
        client.Get(std::move(request), [&got](const eng::WebResponse& r) { got = r; });
        int n = 0;
        // Far above the longest total time-out used here (10 s), so "no answer at all" means the
        // client never called back, not that a request was slow.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!got && std::chrono::steady_clock::now() < give_up) {
            client.Poll();
            ++n;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (polls) *polls = n;
        return got.value_or(eng::WebResponse{false, 0, {}, "no answer at all"});
    }
    // The value of HTTP Basic authentication: account and key joined by a colon, then encoded.
    static std::string Basic() { return Base64(test::TestAccountId() + ":" + test::TestLicenceKey()); }
    static eng::WebRequest Request(const std::string& path) {
        eng::WebRequest r;
        r.url = Url(path);
        r.headers = {{"Authorization", "Basic " + Basic()}};
        r.connectTimeoutSeconds = 2;
        // Short, so that the silent path ends quickly; a test that needs longer raises it on its
        // own copy.
        r.totalTimeoutSeconds = 1;
        return r;
    }
    fs::path Ca() const { return dir_->path() / "ca.pem"; }

    static inline test::TempFolder* dir_ = nullptr;
    static inline pid_t pid_ = -1;
    static inline int port_ = 0;
    static inline std::string skip_;
};

TEST_F(CurlWebClientTest, OurAuthorityIsAcceptedAndAStrangerRefused) {
    desktop::CurlWebClient ours(Ca().string());
    eng::WebResponse r = Fetch(ours, Request("/ok"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    // The "yes" shows that the Authorization header arrived; the line-break test gets "no" without
    // it.
    EXPECT_EQ(r.body, R"({"country":{"iso_code":"DE"},"auth":"yes"})");

    for (const fs::path& ca : {dir_->path() / "other.pem", fs::path()}) {  // a stranger; the system's store
        desktop::CurlWebClient stranger(ca.string());
        r = Fetch(stranger, Request("/ok"));
        EXPECT_FALSE(r.ok) << ca;
        EXPECT_FALSE(r.error.empty()) << ca;
        EXPECT_TRUE(r.body.empty()) << ca;
    }
}

TEST_F(CurlWebClientTest, ASilentServerTimesOutWhileFramesGoOn) {
    desktop::CurlWebClient client(Ca().string());
    int polls = 0;
    eng::WebResponse r = Fetch(client, Request("/silent"), &polls);
    EXPECT_FALSE(r.ok);
    // The request's own time-out ended it (Fetch gives up much later, with another error).
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    // With 5 ms of sleep per poll, a one-second request leaves time for nearly 200 polls. A Poll
    // that blocked until the time-out would give one or two.
    EXPECT_GT(polls, 20) << "each poll returned at once while the request was pending";
}

// libcurl sends a header as it is given, so one holding a line break would add a header of the
// caller's choosing: it is refused before anything is sent, and a tab in a value is not.
TEST_F(CurlWebClientTest, AHeaderWithALineBreakIsNeverSent) {
    // The same client serves all the cases, so the last one also shows that a refusal does not
    // spoil later requests.
    desktop::CurlWebClient client(Ca().string());
    struct Case {
        const char* what;
        std::string name, value;
        bool sent;
    };
    const Case cases[] = {
        {"CR LF in a value", "X-Note", "a\r\nAuthorization: Basic " + Basic(), false},
        {"LF in a name", "X-Note\nAuthorization", "Basic " + Basic(), false},
        {"tab in a value", "X-Note", "a\tb", true},
    };
    for (const Case& c : cases) {
        eng::WebRequest request = Request("/ok");
        // Replaces the default headers, Authorization included, so the server can report
        // credentials only if a line break smuggled them in.
        request.headers = {{c.name, c.value}};
        eng::WebResponse r = Fetch(client, request);
        EXPECT_EQ(r.ok, c.sent) << c.what << ": " << r.error;
        if (c.sent) {
            EXPECT_EQ(r.body, R"({"country":{"iso_code":"DE"},"auth":"no"})") << c.what;
        } else {
            // Status 0 means there was no HTTP answer; a refusal by the server would carry its own
            // status.
            EXPECT_EQ(r.status, 0) << c.what << ": nothing reached the server";
            EXPECT_TRUE(r.body.empty()) << c.what;
            EXPECT_NE(r.error.find("header"), std::string::npos) << c.what << ": " << r.error;
        }
    }
}

TEST_F(CurlWebClientTest, OversizedRedirectedAndPlainAnswersAreRefused) {
    desktop::CurlWebClient client(Ca().string());
    eng::WebRequest big = Request("/big");
    big.maxBodyBytes = 64 * 1024;
    // Raised from 1 s so that the size limit, not the clock, ends the request.
    big.totalTimeoutSeconds = 10;
    eng::WebResponse r = Fetch(client, big);
    EXPECT_FALSE(r.ok);
    // 64 × 1024 = 65536, the limit set above.
    EXPECT_EQ(r.error, "answer larger than 65536 bytes");
    // What had arrived before the limit is not handed on.
    EXPECT_TRUE(r.body.empty());

    r = Fetch(client, Request("/redirect"));
    EXPECT_FALSE(r.ok) << "redirects are not followed";
    // The server's own status is still reported, though the answer counts as failed.
    EXPECT_EQ(r.status, 302);

    eng::WebRequest plain = Request("/ok");
    plain.url = "http://127.0.0.1:" + std::to_string(port_) + "/ok";
    r = Fetch(client, plain);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "only https URLs are requested");
}

TEST_F(CurlWebClientTest, TheCredentialsAppearInNoAnswerOrError) {
    desktop::CurlWebClient client(Ca().string());
    // A success, a time-out and a large body under the default limit, so that different ways of
    // ending are searched.
    for (const char* path : {"/ok", "/silent", "/big"}) {
        eng::WebResponse r = Fetch(client, Request(path));
        // The encoded form is looked for as well, since neither plain value would be found inside
        // it.
        for (const std::string& secret : {test::TestAccountId(), test::TestLicenceKey(), Basic()}) {
            EXPECT_EQ(r.error.find(secret), std::string::npos) << path;
            EXPECT_EQ(r.body.find(secret), std::string::npos) << path;
        }
    }
}

}  // namespace
