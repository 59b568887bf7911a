/*
 * Checks a store of text settings that lives in memory and is written to one JSON file, mostly by
 * writing with one store and reading the folder back with another, so the result comes from the
 * disk and not from the writer's memory. Where messages matter, a log recorder is made before the
 * step that may log. Damage is staged by putting bytes or folders at the store's path before it is
 * opened or flushed. Beside the store, the atomic file writer and the choice of the default data
 * folder are checked, and a forked child is killed while it stores.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// Texts that a JSON writer cannot take as they are, or that look like our own encoding.
const Entries kAwkwardEntries = {
    {"plain", "hello"},
    {"empty", ""},
    {"unicode",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9A\xA1 \xF0\x9F\x94\x8B"},
    {"controls", "tab\tnl\ncr\r nul\0 bell\a esc\x1B quote\" backslash\\"s},
    {"lone byte", "abc\xFFxyz"},
    {"continuation without lead", "\x80\x81"},
    {"cut sequence", "euro \xE2\x82"},
    {"overlong slash", "\xC0\xAF"},
    {"surrogate", "\xED\xA0\x80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"looks encoded", "\x01hex:4142"},
    {"looks encoded but is not", "\x01hex:zz"},
    {std::string("key \xFE with bad byte"), "value"},
    {"record", R"({"GamingFinalLevel":7,"name":"x\"y"})"},
};

TEST(SettingsStoreTest, FlushedValuesComeBackExactlyInANewStore) {
    test::TempFolder folder;
    {
        eng::SettingsStore store(folder.path());
        for (const auto& [k, v] : kAwkwardEntries) store.SetString(k, v);
        ASSERT_TRUE(store.Flush());
    }
    // Made before the second store, because loading happens in its constructor and a complaint
    // about any awkward entry would be logged there.
    eng::LogRecorder log;
    eng::SettingsStore reloaded(folder.path());
    EXPECT_EQ(reloaded.Entries(), kAwkwardEntries);
    EXPECT_FALSE(reloaded.DamagedCopy());
    EXPECT_TRUE(log.Entries().empty());

    // The file is strict JSON that any tool reads, with ordinary texts stored as they are.
    nlohmann::json doc = nlohmann::json::parse(test::ReadFile(reloaded.FilePath()));
    ASSERT_TRUE(doc.is_object());
    // Equal sizes show that each entry became one member of the object, even the one whose key
    // holds a byte that is not valid UTF-8.
    EXPECT_EQ(doc.size(), kAwkwardEntries.size());
    EXPECT_EQ(doc.at("plain"), "hello");
    EXPECT_EQ(doc.at("controls"), kAwkwardEntries.at("controls"));
    EXPECT_EQ(doc.at("unicode"), kAwkwardEntries.at("unicode"));
}

TEST(SettingsStoreTest, OnlyFlushedChangesReachTheDisk) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    store.SetString("a", "1");
    EXPECT_FALSE(fs::exists(store.FilePath()));
    // A second store on the same folder reads the file, which does not exist yet, so the key set
    // in the first is unknown to it.
    EXPECT_FALSE(eng::SettingsStore(folder.path()).HasKey("a"));

    ASSERT_TRUE(store.Flush());
    store.SetString("a", "2");
    store.SetString("b", "3");
    // Opened while the first store holds a = 2 and b = 3 unflushed, it must see just the a = 1 of
    // the earlier flush.
    eng::SettingsStore other(folder.path());
    EXPECT_EQ(other.Entries(), (Entries{{"a", "1"}}));
    // The writer's memory keeps its own unflushed changes.
    EXPECT_EQ(store.GetString("a"), "2");
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(store.FlushCount(), 1);
}

TEST(SettingsStoreTest, DeletionsAreFlushedLikeAnyChange) {
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    store.SetString("keep", "k");
    store.SetString("drop", "d");
    ASSERT_TRUE(store.Flush());

    store.DeleteKey("drop");
    // Deleting a key that was never set must do no harm to the other entries or to the flush.
    store.DeleteKey("never there");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(eng::SettingsStore(folder.path()).Entries(), (Entries{{"keep", "k"}}));

    // An emptied store still has to leave a valid object on disk. A file of no bytes would count
    // as damage on the next load, which the check on DamagedCopy below would catch.
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("keep"));
    ASSERT_TRUE(store.Flush());
    eng::SettingsStore reloaded(folder.path());
    EXPECT_TRUE(reloaded.Entries().empty());
    EXPECT_FALSE(reloaded.DamagedCopy());
}

TEST(SettingsStoreTest, MissingFileIsAFirstRunNotAnError) {
    test::TempFolder folder;
    eng::LogRecorder log;
    eng::SettingsStore store(folder.path() / "not yet created");
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_FALSE(store.DamagedCopy());
    EXPECT_TRUE(log.Entries().empty());
    // The first flush creates the folder.
    store.SetString("k", "v");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(eng::SettingsStore(folder.path() / "not yet created").GetString("k"), "v");
}

TEST(SettingsStoreTest, LeftoverTemporaryFileIsIgnoredAndRemoved) {
    test::TempFolder folder;
    {
        eng::SettingsStore store(folder.path());
        store.SetString("k", "old");
        ASSERT_TRUE(store.Flush());
    }
    const fs::path tmp = folder.path() / "settings.json.tmp";
    // Looks like a write cut off halfway. Its text is not valid JSON, so a store that loaded it in
    // place of the real file would lose "old", and one that treated it as damage would log an
    // error.
    test::WriteFile(tmp, R"({"k":"half wr)");
    eng::LogRecorder log;
    eng::SettingsStore store(folder.path());
    EXPECT_EQ(store.GetString("k"), "old");
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_TRUE(log.Entries().empty());
}

struct DamageCase {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedStoreTest : public ::testing::TestWithParam<DamageCase> {};

// Damages the file twice. The first time the store must start empty, move the file aside under a
// numbered name and log one error that names both paths; the second time it must pick the next
// number and leave the first copy as it was.
TEST_P(DamagedStoreTest, IsKeptAsideLoggedAndNeverOverwritten) {
    test::TempFolder folder;
    const fs::path file = folder.path() / eng::SettingsStore::kFileName;
    const fs::path aside1 = folder.path() / "settings.json.damaged-1";
    const fs::path aside2 = folder.path() / "settings.json.damaged-2";
    const std::string& bytes = GetParam().bytes;

    test::WriteFile(file, bytes);
    {
        eng::LogRecorder log;
        eng::SettingsStore store(folder.path());
        EXPECT_TRUE(store.Entries().empty());
        ASSERT_EQ(store.DamagedCopy(), aside1);
        EXPECT_EQ(test::ReadFile(aside1), bytes);
        // The damaged file is moved, not copied, so nothing stands at the store's path until the
        // next flush.
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
        EXPECT_NE(log.Entries()[0].message.find(file.string()), std::string::npos)
            << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find(aside1.string()), std::string::npos)
            << log.Entries()[0].message;

        // Going on with the empty store writes a fresh file and leaves the copy alone.
        store.SetString("fresh", "yes");
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(test::ReadFile(aside1), bytes);
    }
    EXPECT_EQ(eng::SettingsStore(folder.path()).GetString("fresh"), "yes");

    // The same damage again goes to the next free name.
    const std::string second = bytes + " (second)";
    // Replaces the good file written by the flush above. The added words keep the content
    // unreadable in each case, even the empty one, and make it differ from the first copy, so the
    // checks can tell which bytes went to which name.
    test::WriteFile(file, second);
    eng::LogRecorder log;
    eng::SettingsStore store(folder.path());
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_EQ(store.DamagedCopy(), aside2);
    EXPECT_EQ(test::ReadFile(aside1), bytes);
    EXPECT_EQ(test::ReadFile(aside2), second);
    EXPECT_TRUE(log.Contains(aside2.string()));
}

// Some cases are not JSON at all, while others parse but are not an object holding only strings,
// such as the array or the number for Volume. The malformed encoding is valid JSON whose text
// starts with the store's own marker but carries a single hex digit, which cannot make up a byte.
// The last argument turns the names into test names, which is why they use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoreTest,
    ::testing::Values(DamageCase{"garbage", "this is not JSON \xFF\xFE at all"},
                      DamageCase{"truncated", R"({"GameDatabase":"{\"GamingFinalLevel\":3,)"},
                      DamageCase{"array", R"(["GameDatabase","StatsDatabase"])"},
                      DamageCase{"number_value", R"({"GameDatabase":"{}","Volume":1})"},
                      DamageCase{"object_value", R"({"GameDatabase":{"GamingFinalLevel":3}})"},
                      DamageCase{"empty", ""}, DamageCase{"malformed_encoding", "{\"k\":\"\\u0001hex:4\"}"},
                      DamageCase{"invalid_utf8_in_json", "{\"k\":\"\xFF\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder at the file's path is treated as damage too: it is renamed whole, with what is in it,
// and the path is then free for the flush at the end.
TEST(SettingsStoreTest, FolderInPlaceOfTheFileIsKeptAside) {
    test::TempFolder folder;
    const fs::path file = folder.path() / eng::SettingsStore::kFileName;
    fs::create_directories(file / "inside");
    eng::LogRecorder log;
    eng::SettingsStore store(folder.path());
    ASSERT_EQ(store.DamagedCopy(), folder.path() / "settings.json.damaged-1");
    EXPECT_TRUE(fs::is_directory(*store.DamagedCopy() / "inside"));
    EXPECT_TRUE(log.Contains("settings.json.damaged-1"));
    store.SetString("k", "v");
    EXPECT_TRUE(store.Flush());
}

TEST(SettingsStoreTest, FailedFlushIsLoggedAndKeepsMemory) {
    test::TempFolder folder;
    const fs::path blocker = folder.path() / "a file";
    test::WriteFile(blocker, "x");
    eng::SettingsStore store(blocker / "data");  // the folder cannot be created under a file
    store.SetString("k", "v");
    // Recording starts after the store is made, so the single entry expected below comes from the
    // flush and not from opening a folder that cannot exist.
    eng::LogRecorder log;
    EXPECT_FALSE(store.Flush());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, eng::LogType::Error);
    EXPECT_TRUE(log.Contains(store.FilePath().string()));
    EXPECT_EQ(store.GetString("k"), "v");
    EXPECT_EQ(test::ReadFile(blocker), "x");
}

TEST(SettingsStoreTest, RepeatedFailedFlushIsSaidOnceThenAtMostOnceAMinute) {
    test::TempFolder folder;
    eng::Engine::Config config;
    config.dataFolder = folder.path() / "data";
    // The store is taken from an engine because the once-a-minute limit is tested by advancing the
    // engine's frames instead of waiting.
    eng::Engine engine(config);
    eng::SettingsStore& store = engine.settings();
    // A folder where the store's file belongs: every flush fails the same way.
    fs::create_directories(store.FilePath() / "in the way");
    store.SetString("k", "v");
    eng::LogRecorder log;
    // Five failures in a row, of which the first is logged and the other four are only counted.
    // The count shows up in the next message as "4 more times".
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(store.Flush());
    // The temporary file can be written, but a file cannot be renamed onto a folder, so the step
    // that fails is the rename and the system's text for it ends the message.
    const std::string said = "Settings: cannot write the store file " + store.FilePath().string() +
                             ": cannot rename " + store.FilePath().string() + ".tmp: Is a directory";
    EXPECT_EQ(store.LastFlushError(), said.substr(std::string("Settings: ").size()));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{said});
    // Moves 61 seconds on, past the minute, so the sixth failure is said again with the number
    // held back since the first.
    engine.Frame(61);
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{said, said + " (4 more times since it was last said)"}));

    // Once a flush works the trouble is over: its return is said at once.
    fs::remove_all(store.FilePath());
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(store.LastFlushError().empty());
    // The good flush left a regular file here, and create_directories cannot make a folder where a
    // file stands, so it has to go first.
    fs::remove(store.FilePath());
    fs::create_directories(store.FilePath() / "in the way");
    log.Clear();
    // No setting has changed since the good flush, yet this one must fail, so a flush may not be
    // skipped for having nothing new. The message comes without a count, as the success in between
    // ended the earlier series.
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{said});
}

TEST(SettingsStoreTest, FileIsTheIndentedJsonObjectOfItsEntries) {
    // Texts that need no encoding are stored as they are, in the layout of a JSON library's
    // indented dump, so people and tools read the file as they always did.
    const Entries entries = {
        {"plain", "hello"},
        {"empty", ""},
        {"unicode",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9A\xA1"},
        {"controls", "tab\tnl\ncr\r nul\0 bell\a quote\" backslash\\"s},
        {"record", R"({"GamingFinalLevel":7,"name":"x\"y"})"},
    };
    test::TempFolder folder;
    eng::SettingsStore store(folder.path());
    // Flushing a store that was never given a value still writes a file, holding an empty object
    // and a newline.
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(test::ReadFile(store.FilePath()), "{}\n");
    // The ordered variant keeps members as they are inserted, and the loop inserts them in the
    // sorted order of the map. The text comparison below therefore fixes the order of keys in the
    // file as well as the indent of one tab a level.
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    for (const auto& [k, v] : entries) {
        store.SetString(k, v);
        expected[k] = v;
    }
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(test::ReadFile(store.FilePath()), expected.dump(1, '\t') + "\n");
}

TEST(SettingsStoreTest, AHundredThousandKeysAreCommittedAndReadBack) {
    // Committing used to search the keys written so far for every key; this many took minutes.
    test::TempFolder folder;
    constexpr int kKeys = 100000;
    {
        eng::SettingsStore store(folder.path());
        for (int i = 0; i < kKeys; ++i) store.SetString("key " + std::to_string(i), std::to_string(i * 7));
        ASSERT_TRUE(store.Flush());
    }
    eng::SettingsStore again(folder.path());
    ASSERT_EQ(again.Entries().size(), static_cast<size_t>(kKeys));
    EXPECT_EQ(again.GetString("key 0"), "0");
    EXPECT_EQ(again.GetString("key 99999"), std::to_string(99999 * 7));
    EXPECT_FALSE(again.DamagedCopy());
}

TEST(WriteFileAtomicallyTest, CreatesFoldersReplacesContentsAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const fs::path path = folder.path() / "a" / "b" / "file.txt";
    ASSERT_EQ(eng::WriteFileAtomically(path, "first"), "");
    // The explicit length of 7 keeps the zero byte and the three letters after it; built from the
    // bare literal, the string would end at "sec".
    ASSERT_EQ(eng::WriteFileAtomically(path, std::string("sec\0ond", 7)), "");
    EXPECT_EQ(test::ReadFile(path), std::string("sec\0ond", 7));
    // One entry in the folder means that the file itself is there and no temporary one was left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    // An empty result means success and any other text is the error. Here the parent is a regular
    // file, so no folder can be made for the target.
    EXPECT_NE(eng::WriteFileAtomically(path / "under a file", "x"), "");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
  public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name saves its value, so setting it twice in one test still
        // restores what was there before the test and not the value of the first Set.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value removes the variable, which is not the same as setting it to an empty text;
        // the tests below need both.
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    // The old value by name, where nullopt means that the variable was not set and has to be unset
    // again at the end.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DefaultDataFolderTest, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/srv/xdg", "/home/p", "/srv/xdg/voltaro"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/voltaro"},  // a relative value is invalid
        {"", "/home/p", "/home/p/.local/share/voltaro"},
        {nullptr, "/home/p", "/home/p/.local/share/voltaro"},
        {nullptr, nullptr, "voltaro-data"},
        {"/srv/xdg", nullptr, "/srv/xdg/voltaro"},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so the environment is put back after each case and the next one
        // does not start from what this one set.
        ScopedEnv env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(eng::DefaultDataFolder(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// A child process stores two large versions of the store in turn and is killed at random moments;
// every time, what is on disk must load cleanly and be wholly one version. With `handOver` the child
// commits without waiting, as the frame does, so the kill finds the writer thread at any point of
// a write while newer texts keep replacing the queued one; else each flush waits for its write.
void KillWhileStoring(bool handOver) {
    constexpr int kKeys = 16;
    constexpr size_t kValueSize = 24 * 1024;  // about 400 KB a version
    constexpr int kIterations = 30;
    test::TempFolder folder;

    // Each version is one letter repeated through all keys, so a single value of the other letter
    // or of a shorter length gives away a mixed or cut file.
    auto fill = [&](eng::SettingsStore& store, char c) {
        for (int i = 0; i < kKeys; ++i)
            store.SetString("key" + std::to_string(i), std::string(kValueSize, c));
    };
    {
        // Puts a whole version on disk before the first child starts, so even a kill before its
        // first write finds something to load.
        eng::SettingsStore store(folder.path());
        fill(store, 'A');
        ASSERT_TRUE(store.Flush());
    }

    // The fixed seed gives the same delays on each run, though the point of the write they hit
    // still depends on how the child is scheduled.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 12000);
    std::map<char, int> seen;
    int tempLeftovers = 0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // Loading is done before the ready byte is sent, so the parent's delay of 0 to 12 ms
            // counts from the start of the storing loop and not from the fork.
            eng::SettingsStore store(folder.path());
            const char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(2);
            // Enough rounds that the kill should come long before the end. Should the loop finish,
            // _exit(0) makes the WIFSIGNALED check fail instead of passing a run in which nothing
            // was interrupted. _exit also keeps the child from running the exit handlers of the
            // test program it was forked from.
            for (int i = 0; i < 100000; ++i) {
                fill(store, i % 2 == 0 ? 'B' : 'A');
                if (handOver)
                    store.Commit();
                else
                    store.Flush();
            }
            _exit(0);
        }
        // The parent has to give up its own writing end before it reads. Otherwise a child that
        // died before sending its byte would leave the read waiting for good, as the pipe would
        // still have a writer.
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        // SIGKILL cannot be caught, so no destructor or handler in the child gets to finish the
        // write or tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone; only then is the folder looked at, with nobody
        // writing to it any more.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";

        // Has to come before the store is opened, since opening it removes a leftover temporary
        // file.
        if (fs::exists(folder.path() / "settings.json.tmp")) ++tempLeftovers;
        eng::LogRecorder log;
        eng::SettingsStore store(folder.path());
        ASSERT_FALSE(store.DamagedCopy()) << "iteration " << iteration;
        ASSERT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        ASSERT_EQ(store.Entries().size(), static_cast<size_t>(kKeys)) << "iteration " << iteration;
        // Either version is right, depending on when the kill came. The first value's letter says
        // which one this is, and the other values must then match it in full.
        const char version = store.Entries().begin()->second.at(0);
        for (const auto& [key, value] : store.Entries())
            ASSERT_EQ(value, std::string(kValueSize, version)) << key << ", iteration " << iteration;
        ++seen[version];
    }
    // These counts depend on timing, so they are recorded with the test's result and not asserted.
    // They show whether the kills did hit writes and whether both versions turned up.
    testing::Test::RecordProperty("version_A_loads", seen['A']);
    testing::Test::RecordProperty("version_B_loads", seen['B']);
    testing::Test::RecordProperty("kills_during_a_write", tempLeftovers);
}

TEST(SettingsStoreCrashTest, KilledWriterLeavesOneWholeVersion) {
    KillWhileStoring(/*handOver=*/false);
}

TEST(SettingsStoreCrashTest, KilledWhileTheWriterThreadWritesLeavesOneWholeVersion) {
    KillWhileStoring(/*handOver=*/true);
}

}  // namespace
