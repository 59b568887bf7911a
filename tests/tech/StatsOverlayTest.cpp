/*
 * Checks the memory figures read from the system and the on-screen overlay that shows frame rate
 * and memory. The parser tests feed in text for the machine's and the process's figures; a figure
 * without a matching line or a usable number stays empty. The overlay tests build the start-up
 * scene over a memory monitor with fixed figures, press items of the debug page and read the
 * resulting label, style or state dump. FormatFixed, which shapes the numbers, has a table of its
 * own at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/MemoryInfo.h"
#include "scene/StartupScene.h"
#include "scene/StateDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/StatsGUIHandler.h"
#include "tech/StatsHandler.h"
#include "tech/TechHandler.h"

namespace {

// Names must match as a whole: Active(anon) with 7 may not replace the 4096000 of Active, and
// Inactive or MemTotalX count for nothing. A number of twenty digits does not fit int64_t and
// leaves the figure empty instead of wrapping round.
TEST(MeminfoTest, ReadsTotalAndActiveOnly) {
    struct Case {
        const char* text;
        std::optional<int64_t> total, active;
    };
    const Case cases[] = {
        {"MemTotal:       16384000 kB\nMemFree: 1 kB\nActive:          4096000 kB\nActive(anon): 7 kB\n",
         16384000, 4096000},
        {"memtotal: 2000 kB\nACTIVE: 500", 2000, 500},                 // any case, no unit, no final newline
        {"  MemTotal:\t123 kB\n", 123, std::nullopt},                  // leading blanks, a tab
        {"MemTotal: kB\nActive: none\n", std::nullopt, std::nullopt},  // no digits: no figure
        {"MemTotal: 99999999999999999999 kB\n", std::nullopt, std::nullopt},  // too long to be memory
        {"", std::nullopt, std::nullopt},
        {"Inactive: 5 kB\nMemTotalX: 6 kB\n", std::nullopt, std::nullopt},  // other names
    };
    for (const Case& c : cases) {
        eng::MemoryFigures f;
        eng::ParseMeminfo(c.text, f);
        EXPECT_EQ(f.memTotalKb, c.total) << c.text;
        EXPECT_EQ(f.activeKb, c.active) << c.text;
    }
}

TEST(MeminfoTest, AMissingFileGivesNoDeviceFigures) {
    test::TempFolder folder;
    eng::SystemMemoryMonitor monitor((folder.path() / "no-such-meminfo").string());
    eng::MemoryFigures f = monitor.Read();
    EXPECT_FALSE(f.memTotalKb);
    EXPECT_FALSE(f.activeKb);

    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the next monitor reads it.
    std::ofstream(folder.path() / "meminfo") << "MemTotal: 8000 kB\nActive: 2000 kB\n";
    eng::SystemMemoryMonitor real((folder.path() / "meminfo").string());
    f = real.Read();
    EXPECT_EQ(f.memTotalKb, 8000);
    EXPECT_EQ(f.activeKb, 2000);
    ASSERT_TRUE(f.residentMb);  // this process is resident somewhere
    EXPECT_GT(*f.residentMb, 0);
}

// VmHWM comes before VmRSS with 9000 and must not be taken for the resident figure of 8752.
TEST(ProcessMemoryTest, ReadsResidentAnonymousAndFileLines) {
    struct Case {
        const char* text;
        std::optional<int64_t> resident, anonymous, file;
    };
    const Case cases[] = {
        {"Name:\tvoltaro\nVmHWM:\t  9000 kB\nVmRSS:\t  8752 kB\nRssAnon:\t    2532 kB\nRssFile:\t    6220 "
         "kB\n"
         "RssShmem:\t       0 kB\n",
         8752, 2532, 6220},
        {"rssanon: 5", std::nullopt, 5, std::nullopt},  // any case, no unit, no final newline
        {"VmRSS: kB\nRssFile: none\n", std::nullopt, std::nullopt, std::nullopt},  // no digits: no figure
        {"VmRSS: 99999999999999999999 kB\n", std::nullopt, std::nullopt,
         std::nullopt},  // too long to be memory
        {"VmRSSX: 1 kB\nRssShmem: 2 kB\nVmHWM: 3 kB\n", std::nullopt, std::nullopt,
         std::nullopt},  // other names
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        eng::ProcessMemory m;
        eng::ParseProcessStatus(c.text, m);
        EXPECT_EQ(m.residentKiB, c.resident) << c.text;
        EXPECT_EQ(m.anonymousKiB, c.anonymous) << c.text;
        EXPECT_EQ(m.fileKiB, c.file) << c.text;
        EXPECT_FALSE(m.heapKiB) << c.text;  // the status file never gives the heap
    }
}

TEST(ProcessMemoryTest, ThisProcessHasItsFiguresAndTheHeapFollowsAnAllocation) {
    const eng::ProcessMemory before = eng::ReadProcessMemory();
    ASSERT_TRUE(before.residentKiB && before.anonymousKiB && before.fileKiB);
    EXPECT_GT(*before.residentKiB, 0);
    EXPECT_LE(*before.anonymousKiB, *before.residentKiB);
    // Under AddressSanitizer too: the figure is then the sanitizer's allocator's own count.
    ASSERT_TRUE(before.heapKiB);
    // Eight MiB held: the allocator's count goes up by about that much.
    std::vector<char> block(8u << 20, 1);
    const eng::ProcessMemory after = eng::ReadProcessMemory();
    ASSERT_TRUE(after.heapKiB);
    EXPECT_GE(*after.heapKiB - *before.heapKiB, 8 * 1024 - 64) << block[block.size() / 2];
}

class StatsOverlayTest : public test::EngineTest {
  protected:
    void SetUp() override {
        auto monitor =
            std::make_unique<eng::FixedMemoryMonitor>(eng::MemoryFigures{8000000, 2000000, 12.345, 100.5});
        // The move below hands the monitor to the engine. This pointer, taken before it, lets
        // tests change the figures and count the reads, and is good only as long as the engine
        // keeps the monitor.
        monitor_ = monitor.get();
        engine().SetMemory(std::move(monitor));
        GameHandler* game = scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        stats_ = TechHandler::StatsHandler();
        menu_ = game->GetGameSaver()->GetBackdoorHandler();
        page_ = menu_->FindPage("[ Stats ]");
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use page_
        // without checking it.
        ASSERT_NE(page_, nullptr);
    }
    void Press(const std::string& item) {
        menu_->DoChoosePage(page_->PageIndex);
        engine().input().QueueButtonPress(item + " Button");
        Frames(1);
        ASSERT_TRUE(engine().missingButtons().empty()) << item;
    }
    StatsGUIHandler* overlay() { return stats_->Overlay(); }
    bool Visible() {
        return overlay()->enabled() && overlay()->Canvas() && overlay()->Canvas()->activeInHierarchy();
    }
    eng::FixedMemoryMonitor* monitor_ = nullptr;
    StatsHandler* stats_ = nullptr;
    BackdoorHandler* menu_ = nullptr;
    BackdoorPageController* page_ = nullptr;
};

TEST_F(StatsOverlayTest, SwitchesShowAndHideTheOverlay) {
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->enabled());  // off until asked for

    Press("Show/Hide FPS");
    EXPECT_TRUE(Visible());
    RunSeconds(1);
    EXPECT_EQ(overlay()->Label()->text, "             FPS: 60.0\n");
    // The screen is 1125 pixels wide: a fortieth of it.
    EXPECT_EQ(overlay()->guiStyle.fontSize, 28);

    Press("Show/Hide Memory");
    Press("Show/Hide FPS");
    EXPECT_TRUE(Visible()) << "memory still shown";
    EXPECT_EQ(overlay()->Label()->text.find("FPS"), std::string::npos);
    Press("Show/Hide Memory");
    EXPECT_FALSE(Visible());
    // Visible() would be false for a disabled component alone; this makes sure the canvas is
    // inactive too.
    EXPECT_FALSE(overlay()->Canvas()->activeInHierarchy());
}

TEST_F(StatsOverlayTest, FpsReadsTheUnscaledClock) {
    engine().time().timeScale = 0.25;  // a slowed game still draws 60 frames a second
    Press("Show/Hide FPS");
    // Reading the scaled clock would see frames of 1/240 s and give 240.0 instead of 60.0.
    RunSeconds(0.5);
    EXPECT_EQ(FormatFixed(overlay()->m_FPS, 2, 1), "60.0");
    // Frames of 1/30 s read 30.
    Frames(12, 1.0 / 30.0);
    EXPECT_EQ(FormatFixed(overlay()->m_FPS, 2, 1), "30.0");
}

TEST_F(StatsOverlayTest, MemoryLinesAndTheirRefresh) {
    Press("Show/Hide Memory");
    EXPECT_EQ(monitor_->reads, 1);  // at once
    // The kB figures are divided by 1000, so 8000000 gives 8000 MB. The third line is the
    // difference, 8000 - 2000 = 6000, and the fourth the share, 2000 / 8000 = 25.0 %. Heap and
    // resident size are in MB already and get two decimals.
    EXPECT_EQ(overlay()->Label()->text,
              "全部記憶體：8000 MB\n已用記憶體：2000 MB\n可用記憶體：6000 MB\n記憶體使用率：25.0 %\n"
              "\nMemory Usage :\n - Heap : 12.35 MB\n - Resident : 100.50 MB\n");
    // The readings fall at about 0, 1 and 2 s; the extra 0.05 s puts the end clearly past the one
    // at 2 s.
    RunSeconds(2.05);
    EXPECT_EQ(monitor_->reads, 3);  // then every second
    Press("Show/Hide Memory");
    const int reads = monitor_->reads;
    RunSeconds(3);
    EXPECT_EQ(monitor_->reads, reads) << "no refresh while hidden";
}

TEST_F(StatsOverlayTest, MissingOrZeroFiguresReadNotAvailable) {
    // Zero is a figure and prints as 0 MB, but a share of a total of 0 cannot be worked out and
    // reads n/a.
    monitor_->figures = eng::MemoryFigures{0, 0, std::nullopt, std::nullopt};
    Press("Show/Hide Memory");
    EXPECT_EQ(overlay()->Label()->text,
              "全部記憶體：0 MB\n已用記憶體：0 MB\n可用記憶體：0 MB\n記憶體使用率：n/a\n"
              "\nMemory Usage :\n - Heap : n/a\n - Resident : n/a\n");
    monitor_->figures = eng::MemoryFigures{};
    // The label takes up the changed figures only at its next refresh, so more than a second has
    // to pass.
    RunSeconds(1.05);
    EXPECT_EQ(overlay()->Label()->text,
              "全部記憶體：n/a\n已用記憶體：n/a\n可用記憶體：n/a\n記憶體使用率：n/a\n"
              "\nMemory Usage :\n - Heap : n/a\n - Resident : n/a\n");
}

TEST_F(StatsOverlayTest, ChangeColorFlipsBetweenBlackAndWhite) {
    Press("Show/Hide FPS");
    const eng::Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // The text starts black, so the first press gives white. The change must reach both the style
    // and the label.
    for (eng::Rgba expected : {white, black, white}) {
        Press("Change Color");
        EXPECT_EQ(overlay()->guiStyle.textColor.r, expected.r);
        EXPECT_EQ(overlay()->Label()->color.r, expected.r);
        EXPECT_EQ(overlay()->Label()->color.a, 1);
    }
    // A colour set elsewhere that is not black turns black.
    overlay()->guiStyle.textColor = {0.2f, 0.2f, 0.2f, 1};
    Press("Change Color");
    EXPECT_EQ(overlay()->guiStyle.textColor.r, 0);
}

TEST_F(StatsOverlayTest, TheDumpNamesTheSwitchesAndTheFps) {
    Press("Show/Hide FPS");
    RunSeconds(0.5);
    auto dump = nlohmann::json::parse(scene::StateDumpText(GameHandler::Instance()));
    EXPECT_EQ(dump["statsOverlay"]["enabled"], true);
    EXPECT_EQ(dump["statsOverlay"]["canShowFps"], true);
    EXPECT_EQ(dump["statsOverlay"]["fps"], "60.0");
    EXPECT_EQ(dump["statsOverlay"]["textColor"], "black");
}

TEST(FormatFixedTest, Forms) {
    struct Case {
        double value;
        int whole, decimals;
        const char* expected;
    };
    // The second argument is the least number of whole digits: 5.25 with 2 gives 05.2, and 123.456
    // keeps all three. 5.25 lies exactly between 5.2 and 5.3 and goes to the even digit.
    for (Case c : {Case{60, 2, 1, "60.0"}, Case{5.25, 2, 1, "05.2"}, Case{123.456, 2, 1, "123.5"},
                   Case{0.004, 1, 2, "0.00"}, Case{25, 1, 1, "25.0"}})
        EXPECT_EQ(FormatFixed(c.value, c.whole, c.decimals), c.expected) << c.value;
}

}  // namespace
