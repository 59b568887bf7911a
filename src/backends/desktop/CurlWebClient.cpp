/*
 * Runs HTTPS GET requests side by side on one libcurl multi handle, without blocking the caller.
 * Get checks a request and either queues a failed answer or starts a Transfer. Poll moves the
 * transfers on, has Finish turn each ended one into a queued answer, then calls the callbacks.
 * Answers of both sorts go through ready_, so callbacks run from Poll, not from inside Get, and
 * nothing advances unless Poll is called regularly.
 */
#include "desktop/CurlWebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace desktop {

namespace {

// Clients may be built more than once, but libcurl's global setup should run once, before its
// other calls.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Millis(double seconds) {
    return static_cast<long>(std::max(1.0, seconds * 1000.0));
}

}  // namespace

// libcurl keeps raw pointers to this object, its error buffer and its header list, so it must stay
// at one address until the handle is gone. That is why transfers_ holds pointers.
struct CurlWebClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    eng::WebRequest request;
    eng::WebDone done;
    std::string body;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // With a limit of 100 bytes and 90 held, a piece of 20 is refused whole, while one of 10
        // still fits. The flag tells Finish why the write failed.
        if (t->body.size() + n > t->request.maxBodyBytes) {
            t->tooLarge = true;
            return 0;  // curl stops the transfer
        }
        t->body.append(data, n);
        return n;
    }
    ~Transfer() {
        // The handle goes before the list it still points to, and must already be out of the multi
        // handle.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

CurlWebClient::CurlWebClient(std::string caBundle) : caBundle_(std::move(caBundle)) {
    GlobalInit();
    multi_ = curl_multi_init();
}

CurlWebClient::~CurlWebClient() {
    // libcurl wants this order: easy handles removed, then cleaned up, then the multi handle.
    // Callbacks still waiting are dropped uncalled.
    for (auto& t : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlWebClient::Get(eng::WebRequest request, eng::WebDone done) {
    // libcurl sends a header as given: a line break in one would add headers of its own.
    if (std::string why = eng::CheckWebRequest(request); !why.empty()) {
        ready_.push_back({std::move(done), eng::WebResponse{false, 0, {}, why}});
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    t->easy = curl_easy_init();
    if (!t->easy || !multi_) {
        ready_.push_back(
            {std::move(t->done), eng::WebResponse{false, 0, {}, "the web layer could not start"}});
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect is not followed, so a 301 ends in Finish as an error status.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle_.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(t->request.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(t->request.totalTimeoutSeconds));
    // This stops a body whose announced size is too large; Transfer::Write catches one that grows
    // past the limit unannounced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->request.maxBodyBytes));
    // Keeps libcurl from using signals for timeouts, which would disturb other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    for (const auto& [name, value] : t->request.headers)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    transfers_.push_back(std::move(t));
}

void CurlWebClient::Finish(Transfer& t, int code) {
    eng::WebResponse r;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    // Tested first, since a stop by Transfer::Write arrives as a plain write error.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "answer larger than " + std::to_string(t.request.maxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
        // The error buffer names the host or the certificate problem, never a header.
        r.error = t.error[0] ? std::string(t.error) : curl_easy_strerror(static_cast<CURLcode>(code));
    } else if (status < 200 || status > 299) {
        r.error = "HTTP status " + std::to_string(status);
        // The body is kept, as a server may explain the error in it.
        r.body = std::move(t.body);
    } else {
        r.ok = true;
        r.body = std::move(t.body);
    }
    ready_.push_back({std::move(t.done), std::move(r)});
}

void CurlWebClient::Poll() {
    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(multi_), &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied now, because the message does not outlive the removal of its handle.
            const int code = m->data.result;
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), m->easy_handle);
            auto it =
                std::find_if(transfers_.begin(), transfers_.end(), [t](auto& p) { return p.get() == t; });
            if (it == transfers_.end()) continue;
            Finish(**it, code);
            transfers_.erase(it);
        }
    }
    // Callbacks may call Get, which can append to ready_. Looping over a separate list keeps that
    // harmless, and such answers wait for the next Poll.
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [done, response] : ready)
        if (done) done(response);
}

}  // namespace desktop
