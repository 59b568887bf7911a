// `voltaro` as a player and CI see it: the window under a virtual display (Xvfb, Mesa's software
// GL), its screenshots, and the fall-back to the headless runner when there is no display.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ProcessSupport.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "desktop/StbImage.h"
#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "frontend/SdlApp.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/LevelSaver.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"

namespace {

using test::Quote;
using test::ReadFile;
using test::WriteFile;

struct Result {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line; standard error is kept apart in `errFile`.
Result Shell(const std::string& command, const std::filesystem::path& errFile) {
    test::ProcessResult run = test::RunCommand(command + " 2>" + Quote(errFile.string()));
    return {run.status, std::move(run.out), ReadFile(errFile)};
}

constexpr int kXvfbWidth = 1280, kXvfbHeight = 1024;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // top row first

    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

Picture Load(const std::filesystem::path& p) {
    Picture pic;
    int channels = 0;
    stbi_uc* data = stbi_load(p.string().c_str(), &pic.w, &pic.h, &channels, 4);
    if (!data) return {};
    pic.rgba.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 4);
    stbi_image_free(data);
    return pic;
}

// A picture that is one flat colour (or nearly) is what a broken renderer or a black window
// gives; a game screen has shapes, text and their edges.
void ExpectNotBlank(const Picture& pic) {
    ASSERT_GT(pic.w, 0);
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i < pic.rgba.size(); i += 4)
        ++counts[pic.rgba[i] | pic.rgba[i + 1] << 8 | pic.rgba[i + 2] << 16];
    size_t commonest = 0;
    for (auto& [colour, n] : counts) commonest = std::max(commonest, n);
    EXPECT_GE(counts.size(), 64u) << "too few distinct colours";
    EXPECT_LT(static_cast<double>(commonest) / (pic.w * pic.h), 0.97)
        << "one colour covers nearly everything";
}

// A rectangle of the picture in pixels, top row first.
struct PixelRect {
    int x0, y0, x1, y1;  // inclusive-exclusive
};

// The canvas rectangle of a scene object as pixels of a `w` × `h` screenshot.
PixelRect ToPixels(const eng::Rect& r, float w, float h) {
    eng::CanvasScaler scaler;
    scaler.screenW = w;
    scaler.screenH = h;
    eng::Vec2 lo = scaler.CanvasToScreen({r.x, r.y});
    eng::Vec2 hi = scaler.CanvasToScreen({r.x + r.w, r.y + r.h});
    // The screen's origin is at the bottom-left; the picture's first row is the top one.
    int x0 = static_cast<int>(std::ceil(lo.x)), x1 = static_cast<int>(std::floor(hi.x));
    int y0 = static_cast<int>(std::ceil(h - hi.y)), y1 = static_cast<int>(std::floor(h - lo.y));
    return {std::max(0, x0), std::max(0, y0), std::min(static_cast<int>(w), x1),
            std::min(static_cast<int>(h), y1)};
}

struct Census {
    size_t total = 0, face = 0, dark = 0;
};

// The commonest colour of a picture: what shows behind everything.
std::array<int, 3> Background(const Picture& pic) {
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i < pic.rgba.size(); i += 4)
        ++counts[pic.rgba[i] | pic.rgba[i + 1] << 8 | pic.rgba[i + 2] << 16];
    auto top =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    uint32_t c = top->first;
    return {static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255)};
}

// How many pixels of `r` are the button face's colour, and how many are dark like its label
// (text is anti-aliased, so "dark" is a grey well below the face that is not the background).
Census Count(const Picture& pic, PixelRect r, eng::Rgba face, std::array<int, 3> background) {
    Census c;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t* p = pic.At(x, y);
            ++c.total;
            bool isFace = std::abs(p[0] - face.r * 255) < 40 && std::abs(p[1] - face.g * 255) < 40 &&
                          std::abs(p[2] - face.b * 255) < 40;
            int dr = p[0] - background[0], dg = p[1] - background[1], db = p[2] - background[2];
            bool isBackground = dr * dr + dg * dg + db * db < 60 * 60;
            int luminance = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            if (isFace)
                ++c.face;
            else if (luminance < 170 && !isBackground)
                ++c.dark;
        }
    return c;
}

// The share of the pixels of `r` that differ clearly between two pictures of the same size.
double Changed(const Picture& a, const Picture& b, PixelRect r) {
    size_t total = 0, changed = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            ++total;
            changed += d > 45;
        }
    return total ? static_cast<double>(changed) / static_cast<double>(total) : 0;
}

// Where the layout puts the first page's button once the menu has slid open, for a screen of
// w × h: the same scene, built and run in this process the way the script runs it.
struct Expected {
    eng::Rect rect;
    eng::Rgba face;
};

Expected FirstPageButtonWhenOpen(int w, int h) {
    test::TempFolder folder;
    eng::Engine::Config config;
    config.dataFolder = folder.path();
    eng::Engine engine(config);
    engine.SetScreenSize(w, h);
    scene::BuildStartupScene(engine, {.debugMenu = true});
    engine.RunStarts();
    for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60.0);
    engine.input().QueueButtonPress("Backdoor Menu Button");
    for (int i = 0; i < 31; ++i) engine.Frame(1.0 / 60.0);
    eng::GameObject* button = engine.scene().Find("[ Game Handler ] Button");
    if (!button) return {};
    return {button->GetComponent<eng::RectTransform>()->CanvasRect(),
            button->GetComponent<eng::Image>()->color};
}

class DesktopAppTest : public ::testing::Test {
  protected:
    std::filesystem::path At(const char* name) const { return dir_.path() / name; }
    std::string Data(const char* name) const { return " --data-dir " + Quote(At(name).string()); }
    test::TempFolder dir_;
};

TEST_F(DesktopAppTest, DebugMenuPageListShowsWhereTheLayoutSays) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is missing: run scripts/setup";
    WriteFile(At("menu.txt"),
              "wait 0.5\n"
              "screenshot " +
                  At("closed.png").string() +
                  "\n"
                  "button Backdoor Menu Button\n"
                  "wait 0.5\n");
    std::string cmd = "xvfb-run -a -s '-screen 0 " + std::to_string(kXvfbWidth) + "x" +
                      std::to_string(kXvfbHeight) + "x24' " + Quote(VOLTARO_DESKTOP_BIN) +
                      " --test-mode --script " + Quote(At("menu.txt").string()) + " --screenshot " +
                      Quote(At("open.png").string()) + Data("data");
    Result r = Shell(cmd, At("err.txt"));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // It really was the window, not the fall-back.
    EXPECT_NE(r.err.find("voltaro: window through x11"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;

    Picture open = Load(At("open.png")), closed = Load(At("closed.png"));
    // The window opened at the size that fits the display (no window manager: all of it is usable).
    headless::WindowSize fit = desktop::FitWindow(kXvfbWidth, kXvfbHeight);
    ASSERT_EQ(open.w, fit.width);
    ASSERT_EQ(open.h, fit.height);
    ASSERT_EQ(closed.w, fit.width);
    ExpectNotBlank(open);
    std::array<int, 3> background = Background(closed);

    Expected e = FirstPageButtonWhenOpen(open.w, open.h);
    ASSERT_GT(e.rect.w, 0) << "no first page button in the scene";
    PixelRect px = ToPixels(e.rect, static_cast<float>(open.w), static_cast<float>(open.h));
    // Away from the rounded corners and the anti-aliased edge.
    PixelRect inner{px.x0 + 4, px.y0 + 3, px.x1 - 4, px.y1 - 3};
    ASSERT_GT(inner.x1 - inner.x0, 20);
    ASSERT_GT(inner.y1 - inner.y0, 6);

    Census shown = Count(open, inner, e.face, background);
    EXPECT_GT(shown.face, shown.total * 6 / 10) << "the button's face is not where the layout puts it";
    EXPECT_GE(shown.dark, 20u) << "no label on the button";
    // Just left of the button the screen is as it was before the menu opened, so the face really
    // starts where computed; inside, opening the menu changed nearly everything.
    EXPECT_LT(Changed(closed, open, {px.x0 - 14, inner.y0, px.x0 - 4, inner.y1}), 0.1);
    EXPECT_GT(Changed(closed, open, inner), 0.6);
}

TEST_F(DesktopAppTest, WithoutADisplayItFallsBackToTheHeadlessRunner) {
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    WriteFile(At("s.txt"),
              "wait 0.6\npress 500 600\nmove 520 640\nrelease\nbutton Backdoor Menu Button\nwait 0.2\n");
    std::string args = " --debug-menu --frames 70 --script " + Quote(At("s.txt").string()) + " --dump -";
    Result desktop = Shell(noDisplay + Quote(VOLTARO_DESKTOP_BIN) + args + Data("a"), At("err.txt"));
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_NE(desktop.err.find("voltaro: no display"), std::string::npos) << desktop.err;
    EXPECT_NE(desktop.err.find("running headless instead"), std::string::npos) << desktop.err;
    // The same game on the same simulated clock: the dump matches the headless runner's exactly.
    Result headless = Shell(Quote(VOLTARO_HEADLESS_BIN) + args + Data("b"), At("err2.txt"));
    ASSERT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(desktop.out, headless.out);
    auto dump = nlohmann::json::parse(desktop.out);
    EXPECT_EQ(dump["frame"], 70);
    EXPECT_EQ(dump["debugMenu"]["isMenuOut"], true);
    EXPECT_TRUE(std::filesystem::exists(At("a") / "settings.json"));

    // The runner's checks hold too: a bad line stops it before anything is written.
    WriteFile(At("bad.txt"), "wait 1\nscreenshot\n");
    Result bad = Shell(
        noDisplay + Quote(VOLTARO_DESKTOP_BIN) + " --script " + Quote(At("bad.txt").string()) + Data("c"),
        At("err3.txt"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("line 2: screenshot takes one file name"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(At("c")));
}

TEST_F(DesktopAppTest, HeadlessScreenshotsAreDrawnOffscreenAtTheDeviceSize) {
    // Mid-run from a script line and at the end from the option, with no display at all.
    WriteFile(At("s.txt"),
              "wait 0.5\nbutton Backdoor Menu Button\nwait 0.5\nscreenshot " + At("mid.png").string() + "\n");
    Result r =
        Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(VOLTARO_DESKTOP_BIN) + " --test-mode --script " +
                  Quote(At("s.txt").string()) + " --screenshot " + Quote(At("end.png").string()) + Data("d"),
              At("err.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("screenshots through EGL"), std::string::npos) << r.err;
    for (const char* name : {"mid.png", "end.png"}) {
        SCOPED_TRACE(name);
        Picture pic = Load(At(name));
        EXPECT_EQ(pic.w, 1125);
        EXPECT_EQ(pic.h, 2436);
        ExpectNotBlank(pic);
        // The page list is open in both.
        Expected e = FirstPageButtonWhenOpen(pic.w, pic.h);
        PixelRect px = ToPixels(e.rect, static_cast<float>(pic.w), static_cast<float>(pic.h));
        Census c = Count(pic, {px.x0 + 10, px.y0 + 8, px.x1 - 10, px.y1 - 8}, e.face, Background(pic));
        EXPECT_GT(c.face, c.total / 2);
        EXPECT_GE(c.dark, 50u);
    }
    // A screenshot that cannot be written is a problem while running, named by its line.
    std::filesystem::create_directories(At("blocker"));
    WriteFile(At("t.txt"), "frames 2\nscreenshot " + At("blocker").string() + "\n");
    Result bad = Shell(Quote(VOLTARO_HEADLESS_BIN) + " --script " + Quote(At("t.txt").string()) + Data("e"),
                       At("err2.txt"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 2: cannot take screenshot"), std::string::npos) << bad.err;
}

// A screenshot replaces a regular file or nothing: a FIFO, a device or a link at its path, or
// anything at its temporary path, is left as it was, and a full disk leaves no part of a file. Each
// is a problem while running, said with the reason.
TEST_F(DesktopAppTest, AScreenshotNeverWritesThroughWhatStandsAtItsPath) {
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot;
        // Puts the thing at `shot` (on `disk` when it needs a small one); says how to check it after.
        std::function<std::function<bool()>(const fs::path& shot, const fs::path& foreign)> make;
        const char* said;
    } cases[] = {
        {"a FIFO", false,
         [](const fs::path& shot, const fs::path&) {
             EXPECT_EQ(::mkfifo(shot.c_str(), 0644), 0);
             return std::function<bool()>([shot] { return fs::is_fifo(fs::symlink_status(shot)); });
         },
         "it is a FIFO, not a regular file"},
        {"a link to another file", false,
         [](const fs::path& shot, const fs::path& foreign) {
             fs::create_symlink(foreign, shot);
             return std::function<bool()>([foreign] { return ReadFile(foreign) == "theirs"; });
         },
         "it is a symbolic link, not a regular file"},
        {"a link planted at the temporary path", false,
         [](const fs::path& shot, const fs::path& foreign) {
             fs::create_symlink(foreign, shot.string() + ".tmp");
             return std::function<bool()>([shot, foreign] {
                 return ReadFile(foreign) == "theirs" && !fs::exists(fs::symlink_status(shot));
             });
         },
         "a symbolic link stands there; it is left as it is"},
        {"a device, as /dev/full", true,
         [](const fs::path& shot, const fs::path&) {
             EXPECT_EQ(::mknod(shot.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
             return std::function<bool()>([shot] { return fs::is_character_file(fs::symlink_status(shot)); });
         },
         "it is a character device, not a regular file"},
        {"a full disk", true,
         [](const fs::path& shot, const fs::path&) {
             auto disk = std::make_shared<test::SmallDisk>(shot.parent_path(), 64);
             EXPECT_TRUE(disk->Mounted());
             disk->Fill();
             return std::function<bool()>(
                 [shot, disk] { return !fs::exists(shot) && !fs::exists(shot.string() + ".tmp"); });
         },
         "No space left on device"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;  // a device node and a mount need root
        const fs::path folder = dir_.path() / ("case" + std::to_string(++n));
        fs::create_directories(folder);
        const fs::path shot = folder / "disk" / "shot.png", foreign = folder / "foreign";
        fs::create_directories(shot.parent_path());
        WriteFile(foreign, "theirs");
        std::function<bool()> untouched = c.make(shot, foreign);
        Result r = Shell(Quote(VOLTARO_HEADLESS_BIN) + " --frames 1 --screenshot " + Quote(shot.string()) +
                             " --data-dir " + Quote((folder / "data").string()),
                         folder / "err.txt");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot take screenshot '" + shot.string() + "': "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(untouched());
        untouched = nullptr;  // unmounts the small disk, if there was one
    }
    if (!root) GTEST_SKIP() << "the device and full-disk cases need root";
}

// ---- Taps on the drawn batteries ------------------------------------------------------------

// The start of a level as a player goes through it: the home screen's tap, the start animation,
// the tap that puts the level's hint away. The first covers have shut long before.
constexpr const char* kPlayFromTheStart = "wait 0.5\ntap 562 2330\nwait 4.2\ntap 562 2330\nwait 0.3\n";

struct DrawnBattery {
    std::string base;  // "x,y#i", as the dump names bases
    eng::Vec2 canvas;  // the middle of the battery on the canvas
};

// Every battery of `level` and where its middle is drawn, from the same scene built and run in
// this process the way the window runs it (same seed and timeline: the layout does not depend on
// the screen).
std::vector<DrawnBattery> DrawnBatteries(int level) {
    test::TempFolder folder;
    eng::Engine::Config config;
    config.dataFolder = folder.path();
    config.seed = 1;  // the runner's default
    eng::Engine engine(config);
    GameHandler* game = scene::BuildStartupScene(engine, {false, level});
    engine.RunStarts();
    for (int i = 0; i < 60 * 5; ++i) engine.Frame(1.0 / 60.0);
    eng::Camera* camera = nullptr;
    for (eng::Camera* c : engine.scene().FindObjectsOfType<eng::Camera>())
        if (c->enabled() && c->gameObject()->tag() == "MainCamera") camera = c;
    std::vector<DrawnBattery> out;
    if (!camera) return out;
    for (auto& g : game->GetGameSaver()->GetLevelSaver()->NowTotalLevelGroupList) {
        const auto& bases = g->batteryBaseControllersList;
        for (size_t i = 0; i < bases.size(); ++i) {
            BatteryController* battery = bases[i]->NowConnectedBatteryController.Get();
            if (!battery) continue;
            eng::Vec3 vp = eng::WorldToViewportPoint(*camera, battery->gameObject()->position());
            out.push_back(
                {std::to_string(g->PositionX) + "," + std::to_string(g->PositionY) + "#" + std::to_string(i),
                 {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y}});
        }
    }
    return out;
}

// A base of a dump by its name, or null.
const nlohmann::json* DumpedBase(const nlohmann::json& dump, const std::string& name,
                                 const nlohmann::json** group) {
    for (const auto& g : dump["board"]["groups"]) {
        const std::string prefix =
            std::to_string(g["x"].get<int>()) + "," + std::to_string(g["y"].get<int>()) + "#";
        if (name.rfind(prefix, 0) != 0) continue;
        size_t i = std::stoul(name.substr(prefix.size()));
        if (i >= g["bases"].size()) return nullptr;
        *group = &g;
        return &g["bases"][i];
    }
    return nullptr;
}

struct WindowTapCase {
    int level;
    int width, height;
};

void PrintTo(const WindowTapCase& c, std::ostream* os) {
    *os << "level " << c.level << " at " << c.width << "x" << c.height;
}

class WindowTapTest : public DesktopAppTest, public ::testing::WithParamInterface<WindowTapCase> {};

// In the window, at its size, a quick click (press and release in one frame, given in canvas
// points) on the middle of every battery chooses that battery's base, unless the base is shut,
// boxed or busy; a click over nothing puts it back. The dump's press point of each base is where
// its battery is drawn.
TEST_P(WindowTapTest, AClickOnEachDrawnBatteryChoosesItsBase) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is missing: run scripts/setup";
    const WindowTapCase& c = GetParam();
    const std::vector<DrawnBattery> batteries = DrawnBatteries(c.level);
    ASSERT_GE(batteries.size(), 8u);
    std::string script = kPlayFromTheStart;
    for (size_t k = 0; k < batteries.size(); ++k) {
        script += "tap " + std::to_string(batteries[k].canvas.x) + " " +
                  std::to_string(batteries[k].canvas.y) + "\nframes 3\ndump " +
                  At(("tap" + std::to_string(k) + ".json").c_str()).string() + "\ntap 562 2330\nframes 3\n";
    }
    WriteFile(At("taps.txt"), script);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::string cmd = "xvfb-run -a -s '-screen 0 " + std::to_string(kXvfbWidth) + "x" +
                      std::to_string(kXvfbHeight) + "x24' " + Quote(VOLTARO_DESKTOP_BIN) + " --level " +
                      std::to_string(c.level) + " --window-size " + size + " --script " +
                      Quote(At("taps.txt").string()) + " --screenshot " + Quote(At("end.png").string()) +
                      Data("data");
    Result r = Shell(cmd, At("err.txt"));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    // Without a sound device (as under Xvfb here) the sound stack's own complaints stay out of
    // sight: the game's one warning says it all.
    for (const char* noise : {"ALSA lib", "AL lib:", "jack", "pulse"})
        EXPECT_EQ(r.err.find(noise), std::string::npos) << r.err;
    const size_t warning = r.err.find("no sound device");
    if (warning != std::string::npos) {
        EXPECT_EQ(r.err.find("no sound device", warning + 1), std::string::npos) << r.err;
    }
    Picture end = Load(At("end.png"));
    EXPECT_EQ(end.w, c.width);
    EXPECT_EQ(end.h, c.height);

    int chosen = 0;
    for (size_t k = 0; k < batteries.size(); ++k) {
        const DrawnBattery& b = batteries[k];
        SCOPED_TRACE("tap on " + b.base);
        nlohmann::json dump = nlohmann::json::parse(
            ReadFile(At(("tap" + std::to_string(k) + ".json").c_str())), nullptr, false);
        ASSERT_TRUE(dump.is_object());
        const nlohmann::json* group = nullptr;
        const nlohmann::json* base = DumpedBase(dump, b.base, &group);
        ASSERT_NE(base, nullptr);
        ASSERT_NE((*base)["battery"], "-") << "the window's board differs from the one built here";
        const bool locked = (*base)["covered"] == true || (*group)["boxed"] == true ||
                            (*group)["fitted"] == true || (*group)["changing"] == true ||
                            (*group)["completed"] == true;
        // A tap on a locked base shakes it, so its press point is only where it was drawn once it
        // settles; the others are dumped at rest.
        if (!locked) {
            EXPECT_NEAR((*base)["screen"][0].get<double>(), b.canvas.x, 1.0);
            EXPECT_NEAR((*base)["screen"][1].get<double>(), b.canvas.y, 1.0);
        }
        EXPECT_EQ(dump["board"]["chosenBase"], locked ? nlohmann::json(nullptr) : nlohmann::json(b.base));
        chosen += !locked;
    }
    EXPECT_GE(chosen, 5);
}

INSTANTIATE_TEST_SUITE_P(LevelsAndSizes, WindowTapTest,
                         // 425 x 921 is the size the window takes on the README's virtual
                         // screen; 700 x 1000 is wider than the game, with bars at the sides.
                         ::testing::Values(WindowTapCase{1, 425, 921}, WindowTapCase{1, 700, 1000},
                                           WindowTapCase{9, 425, 921}, WindowTapCase{9, 700, 1000},
                                           WindowTapCase{13, 425, 921}, WindowTapCase{13, 700, 1000}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "At" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// In the window, a drag: pressed on one battery, moved across the board in a few steps and lifted
// over another base, the two batteries change places for one move.
TEST_F(DesktopAppTest, ADragFromOneBatteryToAnotherExchangesThemForOneMove) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is missing: run scripts/setup";
    const std::vector<DrawnBattery> batteries = DrawnBatteries(1);
    auto find = [&](const std::string& name) {
        for (const DrawnBattery& b : batteries)
            if (b.base == name) return b.canvas;
        ADD_FAILURE() << "no battery at " << name;
        return eng::Vec2{};
    };
    // Level 1: red in 0,0#0 and green in 0,1#0; exchanged, neither group is of one colour.
    const eng::Vec2 from = find("0,0#0"), to = find("0,1#0");
    auto point = [](eng::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    std::string script = kPlayFromTheStart;
    script += "dump " + At("before.json").string() + "\npress " + point(from) + "\nframes 2\n";
    for (int step = 1; step <= 4; ++step) {
        const float t = static_cast<float>(step) / 4;
        script +=
            "move " + point({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}) + "\nframes 2\n";
    }
    script += "screenshot " + At("dragging.png").string() + "\nrelease\nframes 3\ndump " +
              At("after.json").string() + "\n";
    WriteFile(At("drag.txt"), script);
    std::string cmd = "xvfb-run -a -s '-screen 0 " + std::to_string(kXvfbWidth) + "x" +
                      std::to_string(kXvfbHeight) + "x24' " + Quote(VOLTARO_DESKTOP_BIN) +
                      " --level 1 --window-size 425x921 --script " + Quote(At("drag.txt").string()) +
                      Data("data");
    Result r = Shell(cmd, At("err.txt"));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    nlohmann::json before = nlohmann::json::parse(ReadFile(At("before.json")), nullptr, false);
    nlohmann::json after = nlohmann::json::parse(ReadFile(At("after.json")), nullptr, false);
    ASSERT_TRUE(before.is_object() && after.is_object());
    const nlohmann::json* group = nullptr;
    auto battery = [&](const nlohmann::json& dump, const char* name) {
        const nlohmann::json* base = DumpedBase(dump, name, &group);
        return base ? (*base)["battery"].get<std::string>() : std::string("?");
    };
    ASSERT_EQ(battery(before, "0,0#0"), "red");
    ASSERT_EQ(battery(before, "0,1#0"), "green");
    EXPECT_EQ(battery(after, "0,0#0"), "green");
    EXPECT_EQ(battery(after, "0,1#0"), "red");
    EXPECT_EQ(after["level"]["NowMoveSteps"].get<int>(), before["level"]["NowMoveSteps"].get<int>() - 1);
    EXPECT_EQ(after["board"]["chosenBase"], nullptr);
    EXPECT_EQ(Load(At("dragging.png")).w, 425);
}

}  // namespace
