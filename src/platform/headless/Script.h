#pragma once
// The headless runner's input scripts: one command per line, '#' starts a comment.
//
//   wait SECONDS      run frames for that much game-clock time (at the runner's frame time)
//   frames N          run N frames
//   press X Y         pointer down at screen point (X, Y), then one frame
//   move X Y          pointer moves to (X, Y), then one frame
//   release           pointer up where it is, then one frame
//   tap X Y           press and release at (X, Y) within one frame
//   button NAME       press the active UI button whose scene object is NAME, then one frame
//   autoplay N        the built-in player plays N levels from here, up to the last one's result
//   pause / resume    the app goes to the background / comes back
//   dump FILE         write the state dump to FILE ('-' for standard output)
//   screenshot FILE   write a PNG of the screen as it is now (only where the front end can draw)
//
// Screen points are pixels with the origin at the bottom-left, y up.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

struct Command {
    enum class Kind { Wait, Frames, Press, Move, Release, Tap, Button, Pause, Resume, Dump, Screenshot, Autoplay };
    Kind kind;
    double seconds = 0;
    long frames = 0;  // frames to run, or levels to autoplay
    float x = 0, y = 0;
    std::string text;  // button name or file
    int line = 0;
};

struct ParseError {
    int line;
    std::string message;  // "line N: ..."
};

// What the front end running the script can do beyond input and frames.
struct ScriptFeatures {
    bool screenshots = false;  // `screenshot FILE` lines are accepted
};

// Parses a whole script; the first bad line stops it with a message naming the line.
std::optional<std::vector<Command>> ParseScript(std::string_view source, ParseError* error,
                                                const ScriptFeatures& features = {});

}  // namespace headless
