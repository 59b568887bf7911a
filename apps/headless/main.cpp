// voltaro-headless: the game without a window. A simulated clock, scripted input and a JSON state
// dump, for tests, bots, benchmarks and replays; screenshots are drawn offscreen when asked for.

#include <iostream>
#include <string>
#include <vector>

#include "frontend/OffscreenFrontEnd.h"
#include "frontend/Runner.h"

int main(int argc, char** argv) {
    headless::Program program;
    program.name = "voltaro-headless";
    program.description =
        "Runs Voltaro without a window on a simulated clock (60 frames per second). Screenshots are\n"
        "drawn by the game's renderer into an offscreen OpenGL ES context (EGL), so no display is needed.";

    auto parsed = headless::ParseOptions(program, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                         std::cerr);
    if (!parsed.options) return parsed.exitStatus;
    // The whole script is read and checked before anything runs or is written.
    auto script = headless::LoadScript(program, parsed.options->scriptPath, {.screenshots = true}, std::cerr);
    if (!script) return 2;
    return desktop::RunHeadless(program, *parsed.options, *script);
}
