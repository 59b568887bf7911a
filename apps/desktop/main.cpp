// voltaro: the game in a window. Without a display it says so and runs as the headless runner
// with the same options, so one command works on a desktop and on a server alike.

#include <iostream>
#include <string>
#include <vector>

#include "frontend/OffscreenFrontEnd.h"
#include "frontend/Runner.h"
#include "frontend/SdlApp.h"

int main(int argc, char** argv) {
    headless::Program program;
    program.name = "voltaro";
    program.description =
        "Plays Voltaro in a window (portrait, resizable, 60 frames a second). With --script, --seconds or\n"
        "--frames it runs that much and quits. Without a display it runs as voltaro-headless instead.";
    program.windowOptions = true;
    program.pictureOptions = true;
    program.runsUntilClosed = true;

    auto parsed = headless::ParseOptions(program, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                         std::cerr);
    if (!parsed.options) return parsed.exitStatus;
    const headless::Options& options = *parsed.options;
    // The whole script is read and checked before a window opens or anything is written.
    auto script = headless::LoadScript(program, options.scriptPath, {.screenshots = true}, std::cerr);
    if (!script) return 2;

    auto opened = desktop::SdlApp::Open(options);
    if (!opened.app) {
        std::cerr << program.name << ": " << opened.error << "; running headless instead\n";
        headless::Program fallback = program;
        fallback.runsUntilClosed = false;  // nobody can close a window that is not there
        return desktop::RunHeadless(fallback, options, *script);
    }
    if (options.testMode)
        std::cerr << program.name << ": window through " << opened.app->Description() << "\n";
    return headless::RunGame(program, options, *script, *opened.app);
}
