// voltaro.html: the game in the browser. The page turns its address's options (?autoplay=3,
// ?debug-menu, and with ?debug=1 ?level=7 and ?seed=5) into the runner's options; main() checks
// them, starts the app on the page's canvas and returns, leaving the browser to call each
// animation frame.

#include <emscripten.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "frontend/Runner.h"
#include "frontend/WebApp.h"

namespace {

std::unique_ptr<web::WebApp> gApp;
std::string gDump;

// clang-format off
EM_JS(void, JsShowProblem, (const char* text), {
    var el = document.getElementById('problem');
    if (el) { el.textContent = UTF8ToString(text); el.hidden = false; }
});

// Whether this tab is the one that plays: the page's tab guard may have handed the game to
// another tab while this one was still loading.
EM_JS(int, JsMayStart, (), {
    return !(window.voltaroTabs && window.voltaroTabs.mayStart) || window.voltaroTabs.mayStart() ? 1 : 0;
});
// clang-format on

void ShowProblem(const std::string& text) {
    std::cerr << text << "\n";
    JsShowProblem(text.c_str());
}

}  // namespace

extern "C" {

// How many pictures the page has drawn; a test waits for the first.
EMSCRIPTEN_KEEPALIVE long VoltaroFramesDrawn() {
    return gApp ? gApp->framesDrawn() : 0;
}

// The state dump as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* VoltaroDump() {
    gDump = gApp ? gApp->Dump() : std::string("null");
    return gDump.c_str();
}

// The game goes to another tab (the page's tab guard asks): with `save`, the store is copied to
// storage once more; then this tab stops. 0: stored; 1: another tab had stored newer progress,
// nothing written; 2: storage refused it; 3: nothing written (already stopped, no game, or not
// asked to save).
EMSCRIPTEN_KEEPALIVE int VoltaroStop(int save) {
    if (!gApp) return 3;
    return static_cast<int>(gApp->Stop(save != 0));
}

// What the page's storage has come to, as JSON text valid until the next call: whether the tab
// has stopped, the record generation it holds and how many times the player was told that
// progress cannot be saved.
EMSCRIPTEN_KEEPALIVE const char* VoltaroStorageState() {
    gDump = gApp ? "{\"stopped\":" + std::string(gApp->stopped() ? "true" : "false") +
                       ",\"generation\":" + std::to_string(gApp->storedGeneration()) +
                       ",\"saveWarnings\":" + std::to_string(gApp->saveWarnings()) + "}"
                 : std::string("null");
    return gDump.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    headless::Program program;
    program.name = "voltaro";
    program.description = "Plays Voltaro in the browser.";
    program.pictureOptions = true;
    std::ostringstream out, err;
    auto parsed = headless::ParseOptions(program, std::vector<std::string>(argv + 1, argv + argc), out, err);
    if (!parsed.options) {
        // The runner's message, without its pointer to --help: the page has no command line.
        std::string message = err.str().empty() ? out.str() : err.str();
        if (auto hint = message.find("(try --help)"); hint != std::string::npos) message.erase(hint);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        ShowProblem(message);
        return 0;
    }
    // The browser's console gets what a terminal would: warnings and errors, and in test mode the
    // game's trace too.
    const bool testMode = parsed.options->testMode;
    eng::Log::AddListener([testMode](const std::string& m, const std::string&, eng::LogType t) {
        if (t == eng::LogType::Log) {
            if (testMode) std::cout << m << std::endl;
        } else {
            std::cerr << '[' << eng::LogTypeName(t) << "] " << m << std::endl;
        }
    });
    if (!JsMayStart()) return 0;
    std::string error;
    gApp = web::WebApp::Start(*parsed.options, &error);
    if (!gApp) ShowProblem("Voltaro cannot start: " + error);
    return 0;
}
