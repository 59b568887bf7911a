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
//   pause / resume    the app goes to the background / comes back
//   dump FILE         write the state dump to FILE ('-' for standard output)
//   screenshot FILE   write a PNG of the screen as it is now (only where the front end can draw)
//   type TEXT         type TEXT (the rest of the line) into the open text field, then one frame
//   key KEY           press enter, escape or backspace in the open text field, then one frame
//   bridge METHOD ARG the native side answers METHOD with ARG (the rest of the line), then one frame
//
// Screen points are pixels with the origin at the bottom-left, y up, on the 1125 x 2436 screen;
// a point may lie up to one screen beyond each edge (a drag that leaves the screen), no further.
//
// A script is checked whole before anything runs, so it is held in memory whole: a command is 16
// bytes, and the few texts (button names, file names) sit together in one pool.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace headless {

// The screen script points refer to, and how far beyond it they may lie.
constexpr float kScriptScreenWidth = 1125, kScriptScreenHeight = 2436;
constexpr float kMinScriptX = -kScriptScreenWidth, kMaxScriptX = 2 * kScriptScreenWidth;
constexpr float kMinScriptY = -kScriptScreenHeight, kMaxScriptY = 2 * kScriptScreenHeight;

struct Command {
    enum class Kind : uint8_t {
        Wait,
        Frames,
        Press,
        Move,
        Release,
        Tap,
        Button,
        Pause,
        Resume,
        Dump,
        Screenshot,
        Autoplay,
        Type,   // text: typed into the open text field
        Key,    // frames: 0 enter, 1 escape, 2 backspace
        Bridge  // text: "METHOD ARGUMENT", a native message to the native helpers' object
    };
    struct Point {
        float x, y;
    };
    // Where a command's text lies in its script's pool (Script::Text).
    struct TextRef {
        uint32_t offset, size;
    };

    Kind kind = Kind::Wait;
    int line = 0;
    // The one argument, by kind; the others are not set.
    union {
        double seconds = 0;  // Wait
        long frames;         // Frames; the levels of Autoplay
        Point point;         // Press, Move, Tap
        TextRef text;        // Button, Dump, Screenshot, Type, Bridge: the name, file or text
    };
};
static_assert(sizeof(Command) <= 16, "scripts of millions of lines are held whole; keep a command small");

// A parsed script: its commands in order, and the texts they name.
class Script {
  public:
    using const_iterator = std::deque<Command>::const_iterator;
    const_iterator begin() const { return commands_.begin(); }
    const_iterator end() const { return commands_.end(); }
    size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    const Command& operator[](size_t i) const { return commands_[i]; }

    // The button name, file or text of a Button, Dump, Screenshot, Type or Bridge command.
    std::string_view Text(const Command& c) const {
        return std::string_view(texts_).substr(c.text.offset, c.text.size);
    }

  private:
    friend class ScriptParser;
    // A deque grows without moving what it holds, so a long script never needs twice its room.
    std::deque<Command> commands_;
    std::string texts_;
};

struct ParseError {
    int line;
    std::string message;  // "line N: ..."
};

// What the front end running the script can do beyond input and frames.
struct ScriptFeatures {
    bool screenshots = false;  // `screenshot FILE` lines are accepted
};

// Reads a script one line at a time, so a file can be streamed through it.
class ScriptParser {
  public:
    explicit ScriptParser(const ScriptFeatures& features = {}) : features_(features) {}
    // One line without its newline. False on a bad line (see error()); later lines are ignored.
    bool AddLine(std::string_view line);
    const ParseError& error() const { return error_; }
    bool failed() const { return failed_; }
    // The script so far; the parser is spent afterwards.
    Script Take() { return std::move(script_); }

  private:
    bool Fail(const std::string& message);
    ScriptFeatures features_;
    Script script_;
    int lineNo_ = 0;
    bool failed_ = false;
    ParseError error_{0, {}};
};

// Parses a whole script; the first bad line stops it with a message naming the line.
std::optional<Script> ParseScript(std::string_view source, ParseError* error,
                                  const ScriptFeatures& features = {});

// Quoting input in messages (engine/Log.h), as the runner's own messages do.
using eng::Excerpt;

}  // namespace headless
