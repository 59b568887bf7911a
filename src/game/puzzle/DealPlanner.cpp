/*
 * Runs deal searches in the background and keeps their latest results. Request queues a search;
 * Run, on the worker thread, takes one job at a time and steps it, while Get either waits for that
 * job or finishes the search on the caller's thread. The queue, the running key and the kept
 * choices are shared under one mutex, which Run and Get release while they step a search. The
 * condition variable announces new requests, finished jobs and the stop.
 */
#include "puzzle/DealPlanner.h"

#include <algorithm>
#include <chrono>

namespace puzzle {

namespace {
// Enough for the level being played and the two that may follow it.
constexpr size_t kKeptChoices = 8;
}  // namespace

DealPlanner::~DealPlanner() {
    {
        // Setting the flag under the lock keeps it from falling between Run's test and its sleep,
        // where the notification would be missed and the join would hang.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The pointer is good only while the lock is held, since Keep may move or erase the entries;
// callers copy the choice out.
const DealChoice* DealPlanner::Find(const DealKey& key) const {
    for (const auto& [k, choice] : chosen_)
        if (k == key) return &choice;
    return nullptr;
}

void DealPlanner::Keep(const DealKey& key, const DealChoice& choice) {
    if (Find(key)) return;
    chosen_.emplace_back(key, choice);
    if (chosen_.size() > kKeptChoices) chosen_.erase(chosen_.begin());
}

void DealPlanner::Request(const DealKey& key, const LevelSpec& spec) {
    {
        std::lock_guard lock(mutex_);
        if (Find(key) || running_ == key) return;
        for (const Job& j : queue_)
            if (j.key == key) return;
        queue_.push_back({key, std::make_unique<DealSearch>(spec, key.gameSeed, key.level, key.attempt)});
#ifndef VOLTARO_SINGLE_THREADED
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
#endif
    }
    changed_.notify_all();
}

std::optional<DealChoice> DealPlanner::Chosen(const DealKey& key) const {
    std::lock_guard lock(mutex_);
    if (const DealChoice* c = Find(key)) return *c;
    return std::nullopt;
}

DealChoice DealPlanner::Get(const DealKey& key, const LevelSpec& spec) {
    std::unique_ptr<DealSearch> search;
    {
        std::unique_lock lock(mutex_);
        // Being chosen on the thread: wait for it.
        changed_.wait(lock, [&] { return Find(key) || running_ != key; });
        if (const DealChoice* c = Find(key)) return *c;
        // Still queued, or never asked for: chosen here and now.
        auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.key == key; });
        if (it != queue_.end()) {
            // Taking the search out of the queue stops the thread from starting it too, and keeps
            // the steps Advance has already made on it.
            search = std::move(it->search);
            queue_.erase(it);
        }
    }
    if (!search) search = std::make_unique<DealSearch>(spec, key.gameSeed, key.level, key.attempt);
    while (search->Step()) {
    }
    std::lock_guard lock(mutex_);
    Keep(key, search->Result());
    return search->Result();
}

void DealPlanner::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = job.key;
        lock.unlock();
        bool stopped = false;
        // A planner going away does not wait for a whole choice.
        while (!(stopped = stop_) && job.search->Step()) {
        }
        lock.lock();
        running_.reset();
        // A search cut short has no final result, so it is dropped.
        if (!stopped) Keep(job.key, job.search->Result());
        changed_.notify_all();
        if (stopped) return;
    }
}

void DealPlanner::Advance(double seconds) {
#ifdef VOLTARO_SINGLE_THREADED
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        Job& job = queue_.front();
        // The time is checked only between steps, so the last step may run past the limit.
        if (!job.search->Step()) {
            Keep(job.key, job.search->Result());
            queue_.pop_front();
        }
    }
#else
    (void)seconds;
#endif
}

}  // namespace puzzle
