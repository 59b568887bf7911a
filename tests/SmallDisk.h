#pragma once
// A small tmpfs of its own, for what a full disk does. Mounting needs root: Mounted() is false
// otherwise (or where the system refuses the mount), and the tests that need it skip.

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace test {

class SmallDisk {
  public:
    // A tmpfs of `kib` KiB at `where` (made when missing).
    SmallDisk(const std::filesystem::path& where, int kib) : where_(where) {
        std::filesystem::create_directories(where_);
        if (::geteuid() != 0) return;
        const std::string options = "size=" + std::to_string(kib) + "k";
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return where_; }
    // Takes every byte left with a file of its own ("filler"), so the next write finds no room.
    void Fill() const {
        std::ofstream out(where_ / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace test
