// The settings store's writer thread: commits leave the frame at once, reach the disk in order
// with the newest text winning, and going to the background or ending the store waits for them.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Holds the writer before each write until the test lets it go.
class WriterGate {
  public:
    WriterGate() = default;
    explicit WriterGate(eng::SettingsStore& store) { Attach(store); }
    void Attach(eng::SettingsStore& store) {
        store.beforeEachWrite = [this] {
            std::unique_lock lock(mutex_);
            ++arrived_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        };
    }
    ~WriterGate() { Open(); }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Blocks until the writer has taken `n` writes in all (and is held at the last).
    void AwaitWrites(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= n; });
    }
    // Opens the gate from another thread after `delay`, while this one waits for something.
    std::thread OpenLater(std::chrono::milliseconds delay) {
        return std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            Open();
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

std::string OnDisk(const fs::path& folder, const std::string& key) {
    return eng::SettingsStore(folder).GetString(key, "<none>");
}

TEST(SettingsWriterTest, CommitReturnsBeforeTheWriteAndTheNewestTextWins) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    WriterGate gate(store);
    store.SetString("level", "1");
    ASSERT_TRUE(store.Commit());
    gate.AwaitWrites(1);  // the writer holds the first commit
    // Nothing on disk yet, and the frame did not wait.
    EXPECT_EQ(OnDisk(folder.path(), "level"), "<none>");
    // Two more while the first is being written: the second is replaced by the third, unwritten.
    store.SetString("level", "2");
    ASSERT_TRUE(store.Commit());
    store.SetString("level", "3");
    ASSERT_TRUE(store.Commit());
    gate.Open();
    ASSERT_TRUE(store.WaitForWriter(10s));
    EXPECT_EQ(OnDisk(folder.path(), "level"), "3");
    EXPECT_EQ(store.WriteCount(), 2);
    EXPECT_EQ(store.FlushCount(), 3);
}

TEST(SettingsWriterTest, OnlyAChangeOfContentIsWrittenAgain) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    store.SetString("k", "v");
    struct Step {
        const char* what;
        std::function<void()> before;
        int writes;  // in all, after the commit
    };
    const Step steps[] = {
        {"first commit", [] {}, 1},
        {"same text", [] {}, 1},
        {"a value changed", [&] { store.SetString("k", "w"); }, 2},
        {"set to what it was", [&] { store.SetString("k", "w"); }, 2},
        {"the file removed behind the store", [&] { fs::remove(store.FilePath()); }, 3},
        {"the file changed behind the store", [&] { std::ofstream(store.FilePath()) << "{}\n"; }, 4},
        {"a key deleted", [&] { store.DeleteKey("k"); }, 5},
    };
    for (const Step& s : steps) {
        s.before();
        ASSERT_TRUE(store.Commit()) << s.what;
        ASSERT_TRUE(store.WaitForWriter(10s)) << s.what;
        EXPECT_EQ(store.WriteCount(), s.writes) << s.what;
        EXPECT_EQ(eng::SettingsStore(folder.path()).Entries(), store.Entries()) << s.what;
    }
}

TEST(SettingsWriterTest, GoingToTheBackgroundWaitsForThePendingCommit) {
    test::TempFolder folder;
    eng::Engine::Config config;
    config.dataFolder = folder.path();
    eng::Engine engine(config);
    WriterGate gate(engine.settings());
    engine.settings().SetString("level", "9");
    ASSERT_TRUE(engine.settings().Commit());
    gate.AwaitWrites(1);
    std::thread opener = gate.OpenLater(100ms);
    engine.ApplicationPause(true);
    // Back from the pause: the commit is on disk, as the system may end the app now.
    EXPECT_EQ(OnDisk(folder.path(), "level"), "9");
    opener.join();
}

TEST(SettingsWriterTest, TheStoresEndWritesWhatIsQueued) {
    test::TempFolder folder;
    WriterGate gate;  // outlives the store, whose writer it holds
    std::optional<eng::SettingsStore> store(std::in_place, folder.path());
    gate.Attach(*store);
    store->SetString("level", "4");
    ASSERT_TRUE(store->Commit());
    gate.AwaitWrites(1);
    store->SetString("level", "5");  // queued behind the held write
    ASSERT_TRUE(store->Commit());
    std::thread opener = gate.OpenLater(100ms);
    store.reset();  // an orderly exit
    opener.join();
    EXPECT_EQ(OnDisk(folder.path(), "level"), "5");
}

TEST(SettingsWriterTest, AWaitThatRunsOutIsLoggedAndTheWriteStillLands) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    WriterGate gate(store);
    eng::LogRecorder log;
    store.SetString("k", "v");
    ASSERT_TRUE(store.Commit());
    gate.AwaitWrites(1);
    EXPECT_FALSE(store.WaitForWriter(30ms));
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Settings: the store file " + store.FilePath().string() +
                                       " was still being written after 30 ms; the write goes "
                                       "on in the background"});
    gate.Open();
    EXPECT_TRUE(store.WaitForWriter(10s));
    EXPECT_EQ(OnDisk(folder.path(), "k"), "v");
}

TEST(SettingsWriterTest, AFailedWriteIsToldAndTheSameTextIsTriedAgain) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    std::vector<bool> told;
    store.onWriteFinished = [&](bool written) { told.push_back(written); };
    fs::create_directories(store.FilePath() / "in the way");
    store.SetString("k", "v");
    eng::LogRecorder log;
    ASSERT_TRUE(store.Commit());  // handed over: the failure is only known later
    EXPECT_FALSE(store.WaitForWriter(10s));
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(store.LastFlushError().empty());
    EXPECT_EQ(log.Messages().size(), 1u);
    // Cleared up: the same text is written now rather than taken as already there.
    fs::remove_all(store.FilePath());
    ASSERT_TRUE(store.Commit());
    EXPECT_TRUE(store.WaitForWriter(10s));
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(store.LastFlushError().empty());
    EXPECT_EQ(OnDisk(folder.path(), "k"), "v");
}

}  // namespace
