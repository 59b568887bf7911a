#pragma once
// A data folder of a benchmark's own: made fresh under the system's temp folder with a name no other
// run can have (so two runs of the benchmarks at once never share one), and removed with the
// object. Declare it before the engine that writes into it, so the engine (and the store's writer
// thread it joins) is gone before the folder is.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

class Folder {
  public:
    explicit Folder(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("voltaro-bench-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace bench
