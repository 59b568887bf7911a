#pragma once
// The analytics reports as a file: one JSON line per report appended to analytics.jsonl in the
// data folder and flushed at once, so a crash loses at most the report being written. A line is
// the event's name, its fields in their order, and the time, e.g.
//
//   {"event":"game_started","level":"3","time":12.5}
//   {"event":"game_finished","level":"4","won":true,"score":120.0,"time":80.25}
//
// "time" is the app's running time in seconds (real time since start). The reports are also kept
// in memory, like the recording backend's.
//
// A report that cannot be written (a full disk, a folder in the way) is lost, never half-written:
// a partly written line is cut off again, so the file stays one whole report per line. The
// failure is logged as a warning with the path and the reason, once, then at most once a minute.
//
// A file removed or replaced while the game runs (the data folder deleted, say) is not written on
// unseen: the next report opens the file at the path again, making the folder when it is gone.
// The file is only ever appended to, and it lives in the player's own data folder, so a link the
// player put there is followed (unlike the files the game replaces whole, see AtomicFile.h).

#include <filesystem>
#include <functional>

#include "engine/Log.h"
#include "engine/Services.h"

namespace eng {

class FileAnalytics : public RecordingAnalytics {
  public:
    // `clock` gives the app's running time for each report, and spaces out repeated warnings.
    FileAnalytics(std::filesystem::path folder, std::function<double()> clock);
    ~FileAnalytics() override;
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    void Report(const AnalyticsReport& report) override;
    std::filesystem::path FilePath() const { return folder_ / "analytics.jsonl"; }

  private:
    void Append(const std::string& line);
    // Whether the open file is still the one at FilePath().
    bool StillThere() const;
    std::filesystem::path folder_;
    std::function<double()> clock_;
    int fd_ = -1;
    LogThrottle warnings_;
};

}  // namespace eng
