// voltaro-headless.js: the headless runner compiled to WebAssembly and run under node. The same
// options, script language, trace and dump as the native runner, on the same simulated clock, so
// the web build's game code can be checked against the native build's byte for byte. It has no
// renderer, so screenshots are refused before anything runs.

#include <iostream>
#include <string>
#include <vector>

#include "frontend/Runner.h"

int main(int argc, char** argv) {
    headless::Program program;
    program.name = "voltaro-headless.js";
    program.description =
        "Runs Voltaro under node without a window on a simulated clock (60 frames per second), as\n"
        "voltaro-headless does. It draws nothing: --screenshot and script screenshots are refused.";

    auto parsed = headless::ParseOptions(program, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                         std::cerr);
    if (!parsed.options) return parsed.exitStatus;
    if (!parsed.options->screenshotPath.empty()) {
        std::cerr << program.name << ": --screenshot needs a renderer; this build has none\n";
        return 2;
    }
    auto script =
        headless::LoadScript(program, parsed.options->scriptPath, {.screenshots = false}, std::cerr);
    if (!script) return 2;
    headless::SimulatedClockFrontEnd frontEnd;
    return headless::RunGame(program, *parsed.options, *script, frontEnd);
}
