/*
 * Writes each game report as one line of JSON to a file, after the base class has recorded it in
 * memory. The file is opened on the first report and stays open until destruction. One failed open
 * is final for this object: later reports are then only recorded in memory.
 */
#include "platform/FileAnalytics.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace eng {

namespace {
// Milliseconds are plenty for a report's time, and keep the lines short.
double Millis(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }
}  // namespace

FileAnalytics::FileAnalytics(std::filesystem::path folder, std::function<double()> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

FileAnalytics::~FileAnalytics() {
    if (file_) std::fclose(file_);
}

void FileAnalytics::Append(const std::string& line) {
    if (!file_ && !failed_) {
        std::error_code ec;
        // The error code is not checked here: a folder that could not be made shows up as the
        // failed open below.
        std::filesystem::create_directories(folder_, ec);
        file_ = std::fopen(FilePath().c_str(), "ab");
        if (!file_) {
            // Reports are not worth stopping the game for; say so once.
            failed_ = true;
            Log::Warning("[Analytics] cannot write " + FilePath().string() + ": " + std::strerror(errno));
        }
    }
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed per report, so lines already written survive a crash of the game.
    std::fflush(file_);
}

void FileAnalytics::GameStarted(const std::string& level) {
    RecordingAnalytics::GameStarted(level);
    nlohmann::ordered_json j = {{"event", "game_started"}, {"level", level}, {"time", Millis(clock_ ? clock_() : 0.0)}};
    // Indent -1 keeps the report on one line; invalid UTF-8 in the level name is replaced, where
    // the default handler would throw.
    Append(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void FileAnalytics::GameFinished(bool won, double score, const std::string& level) {
    RecordingAnalytics::GameFinished(won, score, level);
    nlohmann::ordered_json j = {{"event", "game_finished"}, {"level", level}, {"won", won},
                                {"score", score},           {"time", Millis(clock_ ? clock_() : 0.0)}};
    Append(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace eng
