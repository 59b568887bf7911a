#pragma once
// The native bridge of the desktop and headless front ends. A phone shows alerts and the survey
// as system dialogs; here they are dialogs on the game's own canvas, the same in every front end,
// and pressing one of their buttons sends the answer back as the phone's native side would: a
// message to the asking object, delivered at the next frame. Sharing puts the message and link on
// the clipboard. No other app is ever installed. Every call is recorded as RecordingBridge does.
//
// Button objects: "Alert N Negative Button" (index 0) and "Alert N Positive Button" (index 1) for
// alert number N (no negative button when its title is empty); "Survey Button 1" to "Survey
// Button 5" (indices 0 to 4).

#include <string>
#include <vector>

#include "engine/NativeServices.h"
#include "engine/Object.h"

namespace eng {

class DialogBridge : public RecordingBridge {
  public:
    struct Dialog {
        std::string kind;  // "alert" or "survey"
        int number = 0;    // the alert's number; 0 for the survey
        std::string title, message;
        std::vector<std::string> buttons;  // labels, in index order (an alert's: negative, positive)
        std::string replyTo;
        Handle<GameObject> root;
    };

    std::string Call(const BridgeCall& call) override;
    // The dialogs on screen, oldest first.
    std::vector<const Dialog*> OpenDialogs() const;

  private:
    void Show(Dialog dialog, const std::vector<int>& indices);
    void Answer(GameObject* root, const std::string& method, const std::string& argument,
                const std::string& replyTo);

    std::vector<Dialog> dialogs_;
    int shown_ = 0;
};

}  // namespace eng
