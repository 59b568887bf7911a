/*
 * Checks web requests and plays the network for runs that have none. A request that Get refuses or
 * fails at once goes straight to ready_; the others wait in pending_, oldest first, until Answer
 * or Fail moves the front one to ready_. Callbacks run from Poll alone, so a caller sees the same
 * later-frame timing for a refusal as for an answer.
 */
#include "engine/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/Log.h"
#include "engine/Services.h"

namespace eng {

std::string CheckWebUrl(const std::string& url) {
    std::string scheme;
    const size_t colon = url.find("://");
    if (colon != std::string::npos)
        for (char c : url.substr(0, colon))
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "https") return "only https URLs are requested";
    const size_t hostStart = colon + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == hostStart || hostStart >= url.size()) return "the URL names no host";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return "the URL holds blanks or control characters";
    return {};
}

namespace {

// The characters of an HTTP token (RFC 9110): a header's name.
bool IsTokenChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string CheckWebRequest(const WebRequest& request) {
    if (std::string why = CheckWebUrl(request.url); !why.empty()) return why;
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
            return "a header name holds a character a name may not (a blank, a colon, a line break)";
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                return "the value of header " + Excerpt(name) + " holds a line break or control character";
    }
    return {};
}

void FakeWebClient::Get(WebRequest request, WebDone done) {
    ++requestCount;
    // Ahead of the check, so refused requests are recorded too, and ahead of the move into
    // pending_, which empties the request.
    KeepRecent(requests, request, 64);
    if (std::string why = CheckWebRequest(request); !why.empty()) {
        ready_.push_back({std::move(done), WebResponse{false, 0, {}, why}});
        return;
    }
    if (autoFail_) {
        ready_.push_back({std::move(done), WebResponse{false, 0, {}, "no network in this run"}});
        return;
    }
    pending_.push_back({std::move(request), std::move(done)});
}

void FakeWebClient::Answer(long status, std::string body) {
    if (pending_.empty()) return;
    // The word struct is needed: the method Pending() hides the type's name here.
    struct Pending p = std::move(pending_.front());
    pending_.pop_front();
    WebResponse r;
    r.status = status;
    // Size is judged before status, so an oversized 404 reports its size and loses its body. A
    // body of exactly the cap passes.
    if (body.size() > p.request.maxBodyBytes) {
        r.error = "answer larger than " + std::to_string(p.request.maxBodyBytes) + " bytes";
    } else if (status < 200 || status > 299) {
        r.error = "HTTP status " + std::to_string(status);
        r.body = std::move(body);
    } else {
        r.ok = true;
        r.body = std::move(body);
    }
    ready_.push_back({std::move(p.done), std::move(r)});
}

void FakeWebClient::Fail(std::string error) {
    if (pending_.empty()) return;
    struct Pending p = std::move(pending_.front());
    pending_.pop_front();
    ready_.push_back({std::move(p.done), WebResponse{false, 0, {}, std::move(error)}});
}

void FakeWebClient::Poll() {
    // Taken out first because a callback may call Get, which can append to ready_ and would upset
    // the loop; such results wait for the next Poll.
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [done, response] : ready)
        if (done) done(response);
}

}  // namespace eng
