/*
 * Turns requests for a screenshot into PNG files without holding up the frame. Capture queues a
 * request, Deliver starts one worker for each queued request, and Poll later reports the results;
 * Fail empties the queue without a picture. The two lists have no lock, so call these methods from
 * one thread.
 */
#include "desktop/FrameCapture.h"

#include <chrono>
#include <memory>

namespace desktop {

FrameCapture::~FrameCapture() {
    // A write still running owns a copy of its picture; let it finish rather than cut a file.
    for (auto& w : writing_)
        if (w.result.valid()) w.result.wait();
}

void FrameCapture::Capture(const std::filesystem::path& path, Done done) {
    waiting_.push_back({path, std::move(done)});
}

void FrameCapture::Deliver(const eng::FrameImage& image) {
    // One copy serves all the workers and lives until the last of them lets go.
    auto shared = std::make_shared<const eng::FrameImage>(image);
    for (auto& r : waiting_) {
        std::filesystem::path path = r.path;
        writing_.push_back(
            {std::async(std::launch::async, [shared, path] { return eng::WritePng(path, *shared); }),
             std::move(r.done)});
    }
    waiting_.clear();
}

void FrameCapture::Fail(const std::string& error) {
    // Moved out first, so a callback that asks for another capture does not change the list being
    // walked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& r : waiting)
        if (r.done) r.done(error);
}

void FrameCapture::Poll() {
    std::vector<Writing> finished;
    for (auto it = writing_.begin(); it != writing_.end();) {
        if (it->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            finished.push_back(std::move(*it));
            it = writing_.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks run only after the finished entries have left `writing_`, so one that calls back
    // into this object cannot upset the loop above.
    for (auto& w : finished) {
        std::string error = w.result.get();
        if (w.done) w.done(error);
    }
}

void FrameCapture::Finish() {
    for (auto& w : writing_) w.result.wait();
    Poll();
}

}  // namespace desktop
