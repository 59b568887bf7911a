#pragma once
// Web requests: GET with headers, answered on the main thread through a callback, never blocking
// a frame (the engine polls the client once a frame). Only https is allowed, answers are capped
// in size, and a request has connect and total time-outs. The headless runner and the tests use
// FakeWebClient (no network, answers chosen by the test); the desktop uses libcurl.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct WebRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    double connectTimeoutSeconds = 10;
    double totalTimeoutSeconds = 30;
    size_t maxBodyBytes = 64 * 1024;
};

struct WebResponse {
    bool ok = false;  // a whole answer with a 2xx status
    long status = 0;  // the HTTP status, 0 when there was none
    std::string body;
    std::string error;  // why it failed; never holds a header's value
};

using WebDone = std::function<void(const WebResponse&)>;

// Why `url` may not be requested, or "" when it may: https only, with a host.
std::string CheckWebUrl(const std::string& url);
// Why `request` may not be sent, or "" when it may: its URL as above, and headers whose names are
// HTTP tokens and whose values hold no line break or other control character but tabs (a line
// break would end the header and start another of the sender's choosing). The reason never holds
// a header's value.
std::string CheckWebRequest(const WebRequest& request);

class WebClient {
  public:
    virtual ~WebClient() = default;
    // Starts the request; `done` runs once, on the main thread, from a later Poll.
    virtual void Get(WebRequest request, WebDone done) = 0;
    // Moves pending requests on and runs the callbacks of those that ended. Called once a frame.
    virtual void Poll() = 0;
    virtual size_t Pending() const = 0;
};

// No network: each request waits for the test (or the runner) to answer it. Unanswered requests
// stay pending; the headless runner's default answer is a plain "no network" error.
class FakeWebClient : public WebClient {
  public:
    struct Pending {
        WebRequest request;
        WebDone done;
    };
    // With `autoFail` every request fails at the next poll with "no network in this run".
    explicit FakeWebClient(bool autoFail = false) : autoFail_(autoFail) {}
    void Get(WebRequest request, WebDone done) override;
    void Poll() override;
    size_t Pending() const override { return pending_.size(); }

    // Answers the oldest pending request at the next poll, as a server would (the size cap and
    // status rules apply as for a real answer).
    void Answer(long status, std::string body);
    // Ends the oldest pending request with a transport error (a time-out, a refused certificate).
    void Fail(std::string error);

    uint64_t requestCount = 0;
    std::vector<WebRequest> requests;  // what was asked, the latest last (tests look at headers)

  private:
    std::deque<struct Pending> pending_;
    std::vector<std::pair<WebDone, WebResponse>> ready_;
    bool autoFail_ = false;
};

}  // namespace eng
