#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// What stands at `path` and is not to be written over, in words; empty for a regular file or
// nothing. A folder is left to the rename, which refuses it with the system's own reason.
std::string Refusal(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return {};
    return "not writing " + path.string() + ": it is " + KindOf(st.st_mode) +
           ", not a regular file; it is left as it is";
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// One write at a time per target within this process: two screenshots to one path (the script's
// and a worker's) would otherwise share one temporary file.
class TargetLocks {
  public:
    void Lock(const std::string& key) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return !busy_.count(key); });
        busy_.insert(key);
    }
    void Unlock(const std::string& key) {
        {
            std::lock_guard lock(mutex_);
            busy_.erase(key);
        }
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

TargetLocks& Locks() {
    static TargetLocks locks;
    return locks;
}

class TargetLock {
  public:
    explicit TargetLock(std::string key) : key_(std::move(key)) { Locks().Lock(key_); }
    ~TargetLock() { Locks().Unlock(key_); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

  private:
    std::string key_;
};

// Creates the temporary file for this write alone; -1 with the reason in *error otherwise.
int CreateTemporary(const fs::path& tmp, std::string* error) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // A regular file is what a write cut off by a crash leaves; anything else was put there.
        struct stat st {};
        if (::lstat(tmp.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            *error = "cannot create " + tmp.string() + ": " + KindOf(st.st_mode) +
                     " stands there; it is left as it is";
            return -1;
        }
        ::unlink(tmp.c_str());
        fd = ::open(tmp.c_str(), kFlags, 0644);
    }
    if (fd < 0) *error = ErrnoText("cannot create", tmp, errno);
    return fd;
}

}  // namespace

fs::path TemporaryPathFor(const fs::path& path) {
    fs::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

std::string NotARegularFile(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return KindOf(st.st_mode);
}

std::string WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "cannot make the folder '" + folder.string() + "': " + ec.message();

    const TargetLock lock(path.lexically_normal().string());
    if (std::string refused = Refusal(path); !refused.empty()) return refused;

    const fs::path tmp = TemporaryPathFor(path);
    std::string error;
    const int fd = CreateTemporary(tmp, &error);
    if (fd < 0) return error;
    if (!WriteAll(fd, bytes)) {
        error = ErrnoText("cannot write", tmp, errno);
    } else if (::fsync(fd) != 0) {
        error = ErrnoText("cannot sync", tmp, errno);
    }
    if (::close(fd) != 0 && error.empty()) error = ErrnoText("cannot close", tmp, errno);
    // Looked at again just before the rename, so the window for something to appear there is small.
    if (error.empty()) error = Refusal(path);
    if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
        error = ErrnoText("cannot rename", tmp, errno);
    if (!error.empty()) {
        ::unlink(tmp.c_str());
        return error;
    }

    // The rename is only durable once the folder's entry is on disk too.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return ErrnoText("cannot open the folder", folder, errno);
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced, so accept that.
    if (::fsync(dirFd) != 0 && errno != EINVAL) error = ErrnoText("cannot sync the folder", folder, errno);
    ::close(dirFd);
    return error;
}

int OpenLogFile(const fs::path& path, LogStart start, std::string* error) {
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            *error = "cannot make the folder '" + path.parent_path().string() + "': " + ec.message();
            return -1;
        }
    }
    // Opened without waiting (a FIFO with no reader would block here) and without truncating,
    // both only once it is known to be a regular file.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (start == LogStart::Append) flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        const int failure = errno;
        const std::string kind = NotARegularFile(path);
        *error = kind.empty() ? std::string(std::strerror(failure))
                              : "it is " + kind + ", not a regular file; it is left as it is";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = std::string("it is ") + KindOf(st.st_mode) + ", not a regular file; it is left as it is";
        ::close(fd);
        return -1;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if ((now >= 0 && ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) ||
        (start == LogStart::Truncate && ::ftruncate(fd, 0) != 0)) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace eng
