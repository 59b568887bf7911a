#pragma once
// Screenshots asked for by game code. The front end reads the picture back after it has drawn a
// frame (on the main thread, where GL lives); the PNG is encoded and written on a worker thread,
// through a temporary file renamed over the target, and the asker hears of it on the main thread
// at a later frame's Poll.

#include <future>
#include <string>
#include <vector>

#include "engine/NativeServices.h"
#include "engine/Renderer.h"

namespace desktop {

class FrameCapture : public eng::ScreenCapture {
  public:
    ~FrameCapture() override;
    void Capture(const std::filesystem::path& path, Done done) override;
    // Runs the callbacks of the writes that have finished.
    void Poll() override;

    // Whether a picture is waiting to be read back.
    bool Pending() const { return !waiting_.empty(); }
    // The frame's picture, for every waiting request.
    void Deliver(const eng::FrameImage& image);
    // No picture can be had: every waiting request fails with `error`.
    void Fail(const std::string& error);
    // Waits for every write and runs its callback (the end of the run).
    void Finish();

  private:
    struct Request {
        std::filesystem::path path;
        Done done;
    };
    struct Writing {
        std::future<std::string> result;
        Done done;
    };
    std::vector<Request> waiting_;
    std::vector<Writing> writing_;
};

}  // namespace desktop
