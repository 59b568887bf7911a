#include "engine/FileAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/Log.h"

namespace eng {

namespace {
// Milliseconds are plenty for a report's time, and keep the lines short.
double Millis(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}
}  // namespace

FileAnalytics::FileAnalytics(std::filesystem::path folder, std::function<double()> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)), warnings_(clock_) {}

FileAnalytics::~FileAnalytics() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileAnalytics::StillThere() const {
    // The file open is the one at the path: not removed (with its folder, say) or replaced since.
    struct stat open {
    }, named{};
    return ::fstat(fd_, &open) == 0 && open.st_nlink > 0 && ::stat(FilePath().c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void FileAnalytics::Append(const std::string& line) {
    const std::string path = FilePath().string();
    if (fd_ >= 0 && !StillThere()) {
        // Reports written on would go to a file nobody can find; a new one is started at the path.
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        // Tried again with every report: the folder or the space may be back.
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            // Reports are not worth stopping the game for; the warning says what went wrong.
            warnings_.Warning("[Analytics] cannot open " + path + ": " + std::strerror(errno));
            return;
        }
    }
    const std::string text = line + "\n";
    struct stat before {};
    const bool sized = ::fstat(fd_, &before) == 0;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // A line cut short would spoil the one after it as well; take it back.
            if (left < text.size() && sized && S_ISREG(before.st_mode)) {
                if (::ftruncate(fd_, before.st_size) != 0) {
                    // Should that fail too, there is nothing more to be done here.
                }
            }
            warnings_.Warning("[Analytics] cannot write " + path + ": " + std::strerror(error) +
                              "; the report is lost");
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    warnings_.ForgetAll();
}

void FileAnalytics::Report(const AnalyticsReport& report) {
    RecordingAnalytics::Report(report);
    nlohmann::ordered_json j = {{"event", report.event}};
    for (const AnalyticsReport::Field& f : report.fields)
        std::visit([&](const auto& v) { j[f.name] = v; }, f.value);
    j["time"] = Millis(clock_ ? clock_() : 0.0);
    Append(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace eng
