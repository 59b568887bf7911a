// The one writer of whole files and the opening of logs: what stands at the path or at its
// temporary path is never written through, and a failure leaves the old file and no leftover.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ProcessSupport.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "engine/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a case puts at a path, and how to tell afterwards that it is still there untouched.
struct Thing {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& foreign)> make;
    std::function<bool(const fs::path& at, const fs::path& foreign)> untouched;
    const char* said;  // in the error
};

std::vector<Thing> ThingsNotOurs() {
    return {
        {"a symbolic link to someone else's file",
         [](const fs::path& at, const fs::path& foreign) { fs::create_symlink(foreign, at); },
         [](const fs::path& at, const fs::path& foreign) {
             return fs::is_symlink(fs::symlink_status(at)) && test::ReadFile(foreign) == "theirs";
         },
         "a symbolic link"},
        {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         [](const fs::path& at, const fs::path&) { return fs::is_fifo(fs::symlink_status(at)); }, "a FIFO"},
        {"a dangling symbolic link",
         [](const fs::path& at, const fs::path& foreign) {
             fs::create_symlink(foreign.string() + "-new", at);
         },
         [](const fs::path& at, const fs::path& foreign) {
             return fs::is_symlink(fs::symlink_status(at)) && !fs::exists(foreign.string() + "-new");
         },
         "a symbolic link"},
    };
}

TEST(AtomicFileTest, OnlyARegularFileIsEverReplaced) {
    for (const Thing& thing : ThingsNotOurs()) {
        SCOPED_TRACE(thing.name);
        test::TempFolder dir;
        const fs::path target = dir.path() / "shot.png", foreign = dir.path() / "foreign";
        test::WriteFile(foreign, "theirs");
        thing.make(target, foreign);
        const std::string error = eng::WriteFileAtomically(target, "ours");
        EXPECT_TRUE(Contains(error, std::string("it is ") + thing.said + ", not a regular file")) << error;
        EXPECT_TRUE(Contains(error, target.string())) << error;
        EXPECT_TRUE(thing.untouched(target, foreign));
        EXPECT_FALSE(fs::exists(fs::symlink_status(eng::TemporaryPathFor(target))));
    }
    // A folder is refused by the rename, with the system's reason.
    test::TempFolder dir;
    fs::create_directories(dir.path() / "shot.png" / "inside");
    EXPECT_TRUE(Contains(eng::WriteFileAtomically(dir.path() / "shot.png", "ours"), "Is a directory"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "shot.png" / "inside"));
    EXPECT_FALSE(fs::exists(eng::TemporaryPathFor(dir.path() / "shot.png")));
    // A regular file is replaced, whole.
    test::WriteFile(dir.path() / "plain", "old");
    EXPECT_EQ(eng::WriteFileAtomically(dir.path() / "plain", "new"), "");
    EXPECT_EQ(test::ReadFile(dir.path() / "plain"), "new");
}

TEST(AtomicFileTest, WhatStandsAtTheTemporaryPathIsNeverWrittenThrough) {
    for (const Thing& thing : ThingsNotOurs()) {
        SCOPED_TRACE(thing.name);
        test::TempFolder dir;
        const fs::path target = dir.path() / "shot.png", foreign = dir.path() / "foreign";
        test::WriteFile(foreign, "theirs");
        test::WriteFile(target, "old");
        thing.make(eng::TemporaryPathFor(target), foreign);
        const std::string error = eng::WriteFileAtomically(target, "ours");
        EXPECT_TRUE(Contains(error, eng::TemporaryPathFor(target).string())) << error;
        EXPECT_TRUE(Contains(error, thing.said)) << error;
        EXPECT_TRUE(thing.untouched(eng::TemporaryPathFor(target), foreign));
        EXPECT_EQ(test::ReadFile(target), "old");
    }
    // A regular file there is the remains of a write cut off: it goes, and the write is made.
    test::TempFolder dir;
    const fs::path target = dir.path() / "shot.png";
    test::WriteFile(eng::TemporaryPathFor(target), "half a pic");
    EXPECT_EQ(eng::WriteFileAtomically(target, "ours"), "");
    EXPECT_EQ(test::ReadFile(target), "ours");
    EXPECT_FALSE(fs::exists(eng::TemporaryPathFor(target)));
}

// Needs root: a device node of its own, and a small tmpfs to fill.
TEST(AtomicFileTest, ADeviceAndAFullDiskAreRefusedWithTheReasonAndLeaveNoTemporaryFile) {
    test::TempFolder dir;
    test::SmallDisk disk(dir.path() / "disk", 64);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root to make a device node and mount a small tmpfs";

    // The same device as /dev/full, made here so a fault cannot touch the machine's own.
    const fs::path device = dir.path() / "full";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    std::string error = eng::WriteFileAtomically(device, "ours");
    EXPECT_TRUE(Contains(error, "it is a character device, not a regular file")) << error;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
    EXPECT_FALSE(fs::exists(eng::TemporaryPathFor(device)));

    const fs::path target = disk.path() / "settings.json";
    ASSERT_EQ(eng::WriteFileAtomically(target, "old"), "");
    disk.Fill();
    error = eng::WriteFileAtomically(target, std::string(64 * 1024, 'n'));
    EXPECT_EQ(error, "cannot write " + eng::TemporaryPathFor(target).string() + ": No space left on device");
    EXPECT_EQ(test::ReadFile(target), "old");
    EXPECT_FALSE(fs::exists(eng::TemporaryPathFor(target)));
}

TEST(AtomicFileTest, ALogIsOpenedOnlyAsARegularFileAndNeverThroughALink) {
    for (const Thing& thing : ThingsNotOurs()) {
        SCOPED_TRACE(thing.name);
        test::TempFolder dir;
        const fs::path log = dir.path() / "memory.log", foreign = dir.path() / "foreign";
        test::WriteFile(foreign, "theirs");
        thing.make(log, foreign);
        std::string error;
        // A FIFO with nobody reading it would block an ordinary open for good.
        EXPECT_EQ(eng::OpenLogFile(log, eng::LogStart::Truncate, &error), -1);
        EXPECT_EQ(error, std::string("it is ") + thing.said + ", not a regular file; it is left as it is");
        EXPECT_TRUE(thing.untouched(log, foreign));
    }
    struct Start {
        eng::LogStart start;
        const char* after;
    } starts[] = {{eng::LogStart::Truncate, "new\n"}, {eng::LogStart::Append, "old\nnew\n"}};
    for (const Start& s : starts) {
        test::TempFolder dir;
        const fs::path log = dir.path() / "logs" / "frames.log";
        std::string error;
        if (s.start == eng::LogStart::Append) {
            fs::create_directories(log.parent_path());
            test::WriteFile(log, "old\n");
        }
        const int fd = eng::OpenLogFile(log, s.start, &error);
        ASSERT_GE(fd, 0) << error;
        EXPECT_EQ(::write(fd, "new\n", 4), 4);
        ::close(fd);
        EXPECT_EQ(test::ReadFile(log), s.after);
    }
}

}  // namespace
