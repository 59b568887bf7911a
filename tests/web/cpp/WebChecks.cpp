// Checks of the web build's own pieces that run under node (tests/web/checks.test.mjs runs it):
// the floating-point text conversions standing in for libc++'s missing ones, against what the
// native standard library gives, the page's screen mapping and frame pacing, and the browser
// storage's record generations (two tabs on a stand-in localStorage). Prints each failure and
// exits 1 on any.

#include <emscripten.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "frontend/WebApp.h"
#include "web/BrowserStorage.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
}

template <class F>
std::string Shortest(F value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("<error>");
}

void ShortestDigits() {
    struct Float {
        float value;
        const char* text;
    };
    // What libstdc++'s shortest round-trip form gives for the same values.
    const Float floats[] = {
        {0.1f, "1e-01"},       {3.14159274f, "3.1415927e+00"}, {1e38f, "1e+38"},
        {1e-45f, "1e-45"},     {16777216.f, "1.6777216e+07"},  {-2.5f, "-2.5e+00"},
        {0.f, "0e+00"},        {123456.789f, "1.2345679e+05"}, {1.17549435e-38f, "1.1754944e-38"},
        {15.65f, "1.565e+01"},
    };
    for (const Float& c : floats)
        Check(Shortest(c.value) == c.text, "float " + Shortest(c.value) + " != " + c.text);
    struct Double {
        double value;
        const char* text;
    };
    const Double doubles[] = {
        {0.1, "1e-01"},
        {1.0 / 3, "3.333333333333333e-01"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {24.680942949900928, "2.4680942949900928e+01"},
        {-0.0, "-0e+00"},
    };
    for (const Double& c : doubles)
        Check(Shortest(c.value) == c.text, "double " + Shortest(c.value) + " != " + c.text);
    char tiny[4];
    Check(std::to_chars(tiny, tiny + sizeof tiny, 3.14159274f, std::chars_format::scientific).ec ==
              std::errc::value_too_large,
          "a buffer too small is refused");
}

void Reading() {
    struct Case {
        const char* text;
        int used;  // characters taken
        std::errc ec;
        double value;  // when read
    };
    const Case cases[] = {
        {"1.5", 3, std::errc(), 1.5},
        {"-0", 2, std::errc(), -0.0},
        {"1e3", 3, std::errc(), 1000},
        {"1e", 1, std::errc(), 1},  // an exponent without digits is not part of the number
        {"abc", 0, std::errc::invalid_argument, 0},
        {"-", 0, std::errc::invalid_argument, 0},
        {".5", 2, std::errc(), 0.5},
        {"5.", 2, std::errc(), 5},
        {"1.5x", 3, std::errc(), 1.5},
        {"0x10", 1, std::errc(), 0},  // hexadecimal is not read: "0", then an "x"
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        float f = -7;
        auto rf = std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
        Check(rf.ptr - text.data() == c.used && rf.ec == c.ec, "float '" + text + "': used or error");
        Check(c.ec != std::errc()
                  ? f == -7
                  : f == static_cast<float>(c.value) && std::signbit(f) == std::signbit(c.value),
              "float '" + text + "': value");
        double d = -7;
        auto rd = std::from_chars(text.data(), text.data() + text.size(), d);
        Check(rd.ptr - text.data() == c.used && rd.ec == c.ec, "double '" + text + "': used or error");
        Check(c.ec != std::errc() ? d == -7 : d == c.value, "double '" + text + "': value");
    }
    // Beyond a float's range: out of range and untouched; a double takes them.
    for (const char* text : {"1e39", "1e-50"}) {
        const std::string t = text;
        float f = -7;
        auto r = std::from_chars(t.data(), t.data() + t.size(), f, std::chars_format::general);
        Check(r.ec == std::errc::result_out_of_range && f == -7 && r.ptr == t.data() + t.size(),
              "float '" + t + "' is out of range");
        double d = 0;
        Check(std::from_chars(t.data(), t.data() + t.size(), d).ec == std::errc() && d == std::stod(t),
              "double '" + t + "' is read");
    }
}

void ScreenMapping() {
    // A phone at three device pixels per CSS pixel, and a fractional ratio that must round.
    web::PageScreen phone = web::PageScreen::For(390, 844, 3);
    Check(phone.pixelW == 1170 && phone.pixelH == 2532, "the drawing buffer follows the pixel ratio");
    eng::Vec2 topLeft = phone.ToScreen(0, 0), bottomRight = phone.ToScreen(390, 844),
              mid = phone.ToScreen(100, 200);
    Check(topLeft.x == 0 && topLeft.y == 2532, "the page's top left is the screen's top left, y up");
    Check(bottomRight.x == 1170 && bottomRight.y == 0, "the page's bottom right is the screen's origin side");
    Check(mid.x == 300 && mid.y == 2532 - 600, "a point inside scales by the ratio");
    web::PageScreen odd = web::PageScreen::For(333, 500, 1.5);
    Check(odd.pixelW == 500 && odd.pixelH == 750, "a fractional ratio rounds");
    web::PageScreen none = web::PageScreen::For(0, 0, 0);
    Check(none.pixelW == 1 && none.pixelH == 1 && none.ToScreen(0, 0).y == 1, "a hidden canvas is one pixel");
}

void PixelRatioCap() {
    struct Case {
        double ratio, cap, drawn;
        const char* what;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {3, 2, 2, "a ratio over the cap is capped"},
        {1, 2, 1, "a ratio under the cap is kept"},
        {2.75, 3, 2.75, "a raised cap lets a fractional ratio through"},
        {3, 1.5, 1.5, "a lowered cap"},
        {3, 0, 2, "no cap means the default"},
        {3, 9, 2, "a cap over the range means the default"},
        {3, 0.25, 2, "a cap under the range means the default"},
        {3, nan, 2, "a cap that is not a number means the default"},
        {0, 2, 1, "a browser that reports no ratio draws at 1"},
        {nan, 2, 1, "nor one that reports nonsense"},
    };
    for (const Case& c : cases)
        Check(web::CappedPixelRatio(c.ratio, c.cap) == c.drawn, std::string("pixel ratio cap: ") + c.what);
}

void SafeInsetsOnScreen() {
    // Insets in CSS pixels come out in buffer pixels, y's and x's scale apart.
    web::PageScreen phone = web::PageScreen::For(390, 844, 2);
    eng::SafeInsets in = phone.ToScreenInsets(47, 10, 34, 5);
    Check(in.top == 94 && in.right == 20 && in.bottom == 68 && in.left == 10,
          "insets scale by the buffer's ratio");
    eng::SafeInsets bad = phone.ToScreenInsets(-3, std::nan(""), HUGE_VAL, 0);
    Check(bad.top == 0 && bad.right == 0 && bad.bottom == 0 && bad.left == 0,
          "negative, missing or endless insets count as none");
}

void FramePacing() {
    constexpr double kFrame = 1.0 / 60;
    struct Case {
        double elapsed;
        double carriedBefore;
        int frames;
    };
    const Case cases[] = {
        {kFrame, 0, 1},         // the display's own pace
        {kFrame * 0.98, 0, 1},  // the browser's jitter around it
        {kFrame / 2, 0, 0},     // a 120 Hz display: every other picture runs a frame
        {kFrame / 2, kFrame / 2, 1},
        {kFrame * 3, 0, 3},  // a slow machine catches up
        {5.0, 0, 6},         // a stall counts as a tenth of a second at most
        {-1.0, 0, 0},        // a clock that went back runs nothing
    };
    for (const Case& c : cases) {
        double carried = c.carriedBefore;
        int frames = web::FramesDue(c.elapsed, carried);
        Check(frames == c.frames, "after " + std::to_string(c.elapsed) + " s: " + std::to_string(frames) +
                                      " frames, not " + std::to_string(c.frames));
        Check(carried >= 0 && carried < kFrame, "the time carried over stays under a frame");
    }
    // Over a second at an uneven pace, the game gets a second's frames.
    double carried = 0;
    int total = 0;
    for (int i = 0; i < 100; ++i) total += web::FramesDue(i % 2 ? 0.004 : 0.016, carried);
    Check(total == 60, "a second of uneven pictures runs 60 frames, not " + std::to_string(total));
}

// clang-format off
// A stand-in for the browser's localStorage under node, shared by every BrowserStorage here as
// tabs share the real one. `mode`: "ok"; "full" (every write throws, as when the quota is used
// up); "blocked" (reaching localStorage throws, as with storage disabled); "none" (no storage).
EM_JS(void, JsFakeStorage, (const char* mode), {
    var how = UTF8ToString(mode);
    var items = (globalThis.window && globalThis.window.fakeItems) || new Map();
    var ls = {
        get length() { return items.size; },
        key: function(i) { return Array.from(items.keys())[i] === undefined ? null : Array.from(items.keys())[i]; },
        getItem: function(k) { return items.has(k) ? items.get(k) : null; },
        setItem: function(k, v) {
            if (how === "full") throw new Error("QuotaExceededError");
            items.set(k, String(v));
        },
        removeItem: function(k) { items.delete(k); },
    };
    var w = { fakeItems: items };
    if (how === "blocked") Object.defineProperty(w, "localStorage", { get: function() { throw new Error("SecurityError"); } });
    else if (how !== "none") w.localStorage = ls;
    globalThis.window = w;
});
EM_JS(void, JsFakeClear, (), { if (globalThis.window && globalThis.window.fakeItems) globalThis.window.fakeItems.clear(); });
EM_JS(void, JsFakeSet, (const char* key, const char* value), {
    globalThis.window.fakeItems.set(UTF8ToString(key), UTF8ToString(value));
});
// The stored text under `key` in `out`, or "<none>".
EM_JS(void, JsFakeGet, (const char* key, char* out, int size), {
    var v = globalThis.window.fakeItems.get(UTF8ToString(key));
    stringToUTF8(v === undefined ? "<none>" : v, out, size);
});
// clang-format on

std::string FakeGet(const std::string& key) {
    char out[256] = {};
    JsFakeGet(key.c_str(), out, static_cast<int>(sizeof out));
    return out;
}

const std::string kRecord = std::string(web::BrowserStorage::kKeyPrefix) + "settings.json";
const std::string kGeneration(web::BrowserStorage::kGenerationKey);

// A tab's data folder with its record holding `text`.
void WriteRecord(const std::filesystem::path& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.json", std::ios::binary) << text;
}

std::string ReadRecord(const std::filesystem::path& folder) {
    std::ifstream in(folder / "settings.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* Name(web::SaveResult r) {
    switch (r) {
        case web::SaveResult::Saved:
            return "Saved";
        case web::SaveResult::Stale:
            return "Stale";
        case web::SaveResult::Failed:
            return "Failed";
        case web::SaveResult::Stopped:
            return "Stopped";
    }
    return "?";
}

void Generations() {
    struct Parse {
        const char* text;
        std::uint64_t value;
    };
    // Only a plain decimal count is a generation; a damaged one counts as none.
    const Parse parses[] = {{"0", 0},
                            {"7", 7},
                            {"0012", 12},
                            {"123456789012345678", 123456789012345678ull},
                            {"", 0},
                            {"-3", 0},
                            {"+3", 0},
                            {"3 ", 0},
                            {"1e3", 0},
                            {"x", 0},
                            {"1234567890123456789", 0}};
    for (const Parse& c : parses)
        Check(web::ParseGeneration(c.text) == c.value, std::string("generation of '") + c.text + "' is " +
                                                           std::to_string(web::ParseGeneration(c.text)));
    struct Compare {
        std::uint64_t stored, mine;
        bool may;
    };
    const Compare compares[] = {{0, 0, true}, {4, 4, true}, {3, 4, true}, {5, 4, false}, {1, 0, false}};
    for (const Compare& c : compares)
        Check(web::MayWrite(c.stored, c.mine) == c.may, "a tab at " + std::to_string(c.mine) +
                                                            " over storage at " + std::to_string(c.stored) +
                                                            (c.may ? " may write" : " may not write"));
}

// Two tabs on one storage: the one that fell behind never writes its older record over the newer.
void TwoTabs() {
    JsFakeStorage("ok");
    JsFakeClear();
    const std::filesystem::path a = "/tabs/a", b = "/tabs/b";
    WriteRecord(a, "level 1");
    web::BrowserStorage first(a);
    Check(first.Restore(), "the first tab finds storage");
    Check(first.Save() == web::SaveResult::Saved, "a tab alone saves");
    Check(FakeGet(kGeneration) == "1", "the first copy is generation 1, not " + FakeGet(kGeneration));

    // The second tab opens on what the first stored, wins a level and stores it.
    std::filesystem::create_directories(b);
    web::BrowserStorage second(b);
    Check(second.Restore(), "the second tab finds storage");
    Check(ReadRecord(b) == "level 1", "the second tab reads the stored record, not '" + ReadRecord(b) + "'");
    Check(second.generation() == 1, "the second tab holds generation 1");
    WriteRecord(b, "level 2");
    Check(second.Save() == web::SaveResult::Saved, "the second tab saves");
    Check(FakeGet(kGeneration) == "2", "the second copy is generation 2");

    // The first tab, still on level 1, goes to the background and saves: refused, nothing written.
    WriteRecord(a, "level 1, later");
    const web::SaveResult stale = first.Save();
    Check(stale == web::SaveResult::Stale,
          std::string("the stale tab's save is refused, not ") + Name(stale));
    Check(FakeGet(kRecord) == "level 2", "the newer record stays, not '" + FakeGet(kRecord) + "'");
    Check(FakeGet(kGeneration) == "2", "the generation stays");
    Check(first.Save() == web::SaveResult::Stopped, "a refused tab writes no more");
    Check(FakeGet(kRecord) == "level 2", "the newer record still stays");

    // The second tab goes on saving, one generation a copy.
    WriteRecord(b, "level 3");
    Check(second.Save() == web::SaveResult::Saved, "the newer tab saves again");
    Check(FakeGet(kRecord) == "level 3" && FakeGet(kGeneration) == "3", "its copy is generation 3");
    // A tab handing the game over writes nothing more.
    second.Stop();
    WriteRecord(b, "level 4");
    Check(second.Save() == web::SaveResult::Stopped, "a stopped tab does not save");
    Check(FakeGet(kRecord) == "level 3", "a stopped tab's later state is not stored");

    // A damaged generation counts as none: a tab can still save, and mends it.
    JsFakeSet(kGeneration.c_str(), "banana");
    std::filesystem::create_directories("/tabs/c");
    web::BrowserStorage third("/tabs/c");
    Check(third.Restore() && third.generation() == 0, "a damaged generation reads as 0");
    Check(third.Save() == web::SaveResult::Saved && FakeGet(kGeneration) == "1", "and is written anew");
}

// Storage that refuses: a save says so, and nothing claims it went through.
void RefusingStorage() {
    struct Case {
        const char* mode;
        bool restores;
    };
    const Case cases[] = {{"full", true}, {"blocked", false}, {"none", false}};
    for (const Case& c : cases) {
        JsFakeStorage("ok");
        JsFakeClear();
        const std::filesystem::path folder = std::string("/refusing/") + c.mode;
        WriteRecord(folder, "level 5");
        JsFakeStorage(c.mode);
        web::BrowserStorage storage(folder);
        Check(storage.Restore() == c.restores,
              std::string(c.mode) + ": Restore says whether there is storage");
        const web::SaveResult r = storage.Save();
        Check(r == web::SaveResult::Failed, std::string(c.mode) + ": a save is Failed, not " + Name(r));
        Check(storage.Save() == web::SaveResult::Failed, std::string(c.mode) + ": and the next one too");
        Check(ReadRecord(folder) == "level 5", std::string(c.mode) + ": the record stays in memory");
        JsFakeStorage("ok");
        Check(FakeGet(kRecord) == "<none>", std::string(c.mode) + ": nothing was stored");
    }
}

}  // namespace

int main() {
    ShortestDigits();
    Reading();
    ScreenMapping();
    FramePacing();
    Generations();
    TwoTabs();
    RefusingStorage();
    PixelRatioCap();
    SafeInsetsOnScreen();
    std::printf("%s\n", failures ? "web checks failed" : "web checks passed");
    return failures ? 1 : 0;
}
