#pragma once
// What the game asks of the device beyond drawing, sound and input: the native bridge (calls by
// operation name, answers by object name and method, on the main thread), opening a URL, the
// clipboard and a picture of the screen taken from game code. Each has a recording backend, the
// headless runner's and the tests'; the desktop front end installs real ones.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Services.h"

namespace eng {

// One call of the native side: the operation and its arguments in order.
struct BridgeCall {
    std::string operation;
    std::vector<std::string> args;
    std::string replyTo;  // the scene object the answers go to
};

// A message the native side sends back: the scene object it is for, the method and one string.
struct BridgeMessage {
    std::string objectName;
    std::string method;
    std::string argument;
};

// Implemented by a component that takes the native side's messages for its object.
class BridgeReceiver {
  public:
    virtual ~BridgeReceiver() = default;
    virtual void OnBridgeMessage(const std::string& method, const std::string& argument) = 0;
};

class NativeBridge {
  public:
    virtual ~NativeBridge() = default;
    // Runs one operation; the answer of those that answer at once ("true"/"false"), else "".
    virtual std::string Call(const BridgeCall& call) = 0;
};

// Answers every operation as this build's front ends do: no other app is ever installed, and
// everything asked is kept.
class RecordingBridge : public NativeBridge {
  public:
    std::string Call(const BridgeCall& call) override {
        ++total_;
        KeepRecent(calls, call);
        return call.operation == "DetectGame" ? "false" : "";
    }
    uint64_t Total() const { return total_; }
    std::vector<BridgeCall> calls;  // the latest, oldest first

  private:
    uint64_t total_ = 0;
};

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void Open(const std::string& url) = 0;
};

class RecordingUrlOpener : public UrlOpener {
  public:
    void Open(const std::string& url) override { KeepRecent(opened, url); }
    std::vector<std::string> opened;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;
};

class RecordingClipboard : public Clipboard {
  public:
    void SetText(const std::string& text) override {
        this->text = text;
        ++sets;
    }
    std::string GetText() override { return text; }
    std::string text;
    uint64_t sets = 0;
};

// A picture of the screen as drawn at the end of the frame, written as PNG to a file. The
// writer puts it beside the file first and renames it over, so a reader never sees half a file.
class ScreenCapture {
  public:
    using Done = std::function<void(const std::string& error)>;  // empty error: written
    virtual ~ScreenCapture() = default;
    // Asks for the picture; `done` runs on the main thread once the file is in place (or failed).
    virtual void Capture(const std::filesystem::path& path, Done done) = 0;
    // Called by the front end once a frame, after the frame has been drawn.
    virtual void Poll() {}
};

// No renderer: every capture fails, said plainly.
class NoScreenCapture : public ScreenCapture {
  public:
    void Capture(const std::filesystem::path&, Done done) override {
        if (done) done("no renderer to take a picture with");
    }
};

// Text entry: the engine's keyboard field. Game code opens it; key and text events (a window's
// text input, the runner's `type` and `key` lines) edit it; enter ends it done, escape cancels.
class TextEntry {
  public:
    enum class Key { Enter, Escape, Backspace };
    enum class State { Closed, Open, Done, Cancelled };

    void Open(std::string text, bool multiline = false) {
        text_ = std::move(text);
        multiline_ = multiline;
        state_ = State::Open;
        ++opened_;
    }
    void Close() { state_ = State::Closed; }
    // Typed text goes in at the end; nothing happens while no field is open.
    void Type(std::string_view typed) {
        if (state_ != State::Open) return;
        for (char c : typed)
            if (c != '\n' || multiline_) text_ += c;
    }
    void Press(Key key) {
        if (state_ != State::Open) return;
        if (key == Key::Enter) {
            state_ = State::Done;  // the field's done key, one line or several
        } else if (key == Key::Escape) {
            state_ = State::Cancelled;
        } else if (!text_.empty()) {
            // Back over one whole UTF-8 character.
            size_t end = text_.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
            text_.erase(end);
        }
    }
    State state() const { return state_; }
    const std::string& text() const { return text_; }
    uint64_t openedCount() const { return opened_; }

  private:
    std::string text_;
    bool multiline_ = false;
    State state_ = State::Closed;
    uint64_t opened_ = 0;
};

}  // namespace eng
