#pragma once
// Chooses deals ahead of time, so that laying a level out never waits for its choice: a level's
// deal is asked for as soon as it is known to come (the level the player is on when the game
// starts, and during play both levels that may come next: the next one after a win, this one
// again after a loss). The work runs on a thread of its own, or, in a build without threads, a
// few milliseconds a frame (Advance). What a choice comes out as never depends on when or where
// it was made: the same seed, level and attempt always give the same deal.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "puzzle/LevelDeal.h"

namespace puzzle {

struct DealKey {
    int gameSeed = 1, level = 1, attempt = 0;
    bool operator==(const DealKey&) const = default;
};

class DealPlanner {
  public:
    DealPlanner() = default;
    ~DealPlanner();
    DealPlanner(const DealPlanner&) = delete;
    DealPlanner& operator=(const DealPlanner&) = delete;

    // Starts choosing the deal for `key` unless it is chosen or being chosen already.
    void Request(const DealKey& key, const LevelSpec& spec);
    // The deal for `key`: at once when it has been chosen; else it is chosen now (or the thread
    // choosing it is waited for).
    DealChoice Get(const DealKey& key, const LevelSpec& spec);
    // The deal for `key` if it has been chosen already; never waits.
    std::optional<DealChoice> Chosen(const DealKey& key) const;
    // Works on the requests for up to `seconds` of wall time. Only a build without threads needs
    // it; elsewhere it does nothing.
    void Advance(double seconds);

  private:
    struct Job {
        DealKey key;
        std::unique_ptr<DealSearch> search;
    };
    void Run();
    void Keep(const DealKey& key, const DealChoice& choice);  // under the lock
    const DealChoice* Find(const DealKey& key) const;         // under the lock

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::optional<DealKey> running_;                      // taken by the thread
    std::vector<std::pair<DealKey, DealChoice>> chosen_;  // the latest few, newest last
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

}  // namespace puzzle
