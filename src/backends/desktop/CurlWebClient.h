#pragma once
// Web requests through libcurl's multi interface, moved on once a frame by Poll, so a request
// never blocks a frame. https only (also for redirects, which are not followed: a 3xx is a
// failed answer), certificate and host name verified against the system's store (or the given
// bundle), connect and total time-outs, the answer cut off and refused past its size cap.

#include <memory>
#include <string>
#include <vector>

#include "engine/WebRequest.h"

namespace desktop {

class CurlWebClient : public eng::WebClient {
  public:
    // `caBundle`: a PEM file of the authorities to trust instead of the system's (tests).
    explicit CurlWebClient(std::string caBundle = {});
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    void Get(eng::WebRequest request, eng::WebDone done) override;
    void Poll() override;
    size_t Pending() const override { return transfers_.size(); }

  private:
    struct Transfer;
    void Finish(Transfer& t, int curlCode);

    std::string caBundle_;
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<eng::WebDone, eng::WebResponse>> ready_;
};

}  // namespace desktop
