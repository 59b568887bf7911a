#pragma once
// Shared fixtures: a fresh engine on a temporary data folder, and helpers to run it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/Engine.h"

namespace test {

// A folder under the system's temp folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("voltaro-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// An engine configuration that keeps its data in `folder`.
inline eng::Engine::Config ConfigFor(const TempFolder& folder) {
    eng::Engine::Config c;
    c.dataFolder = folder.path();
    return c;
}

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : engine_(std::make_unique<eng::Engine>(MakeConfig())) {}
    eng::Engine::Config MakeConfig() {
        eng::Engine::Config c;
        c.dataFolder = folder_.path();
        return c;
    }
    eng::Engine& engine() { return *engine_; }
    eng::Scene& scene() { return engine_->scene(); }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine_->Frame(dt);
    }
    // Runs frames until `seconds` of game time have gone by at 60 frames a second.
    void RunSeconds(double seconds) { Frames(static_cast<int>(std::llround(seconds * 60.0))); }

    TempFolder folder_;
    std::unique_ptr<eng::Engine> engine_;
};

}  // namespace test
