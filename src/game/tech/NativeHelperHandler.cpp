/*
 * Connects the game to the device's native side: alerts, a survey, the store page, other apps,
 * text entry, screenshots and sharing. Requests go out as named operations through CallBridge, and
 * later answers come back as text through OnBridgeMessage, which passes them to the matching
 * handler. Work that must wait runs in routines, many of them started under a name made unique by
 * routineCount_. Alerts are matched to their callbacks by number, while the keyboard and the store
 * page each keep one pending callback and a flag. The debug page at the end exercises these paths
 * by hand.
 */
#include "tech/NativeHelperHandler.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/StatsHandler.h"
#include "tech/TechLibrary.h"
#include "tech/TechPlugins.h"
#include "tech/ZulKey.h"

namespace {

constexpr const char* kCallbackMark = "<<<<<";

// "a,b" or "{a,b}": exactly two decimal integers, blanks around them allowed. Anything else is
// bad text from the native side and reads as nothing.
std::optional<std::pair<int, int>> ParseIndexPair(std::string_view s) {
    // The casts to unsigned char are needed because isspace is undefined for negative char values.
    auto trim = [](std::string_view v) {
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
        return v;
    };
    s = trim(s);
    // Braces are removed only as a pair. "{1,3" keeps its brace, and the number parser then
    // refuses "{1".
    if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto number = [&](std::string_view v) -> std::optional<int> {
        v = trim(v);
        int out = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        // The number must use up the whole piece, so "1x" and values too large for int are
        // refused. This also rejects a third number: "1,2,3" is split at the first comma, and
        // parsing "2,3" stops before its end.
        if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
        return out;
    };
    auto a = number(s.substr(0, comma)), b = number(s.substr(comma + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

// The same strict reading for a single integer: " 3 " gives 3, while "", "3x" and an overflowing
// number give nothing.
std::optional<int> ParseInt(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    int out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

}  // namespace

void NativeHelperHandler::TechLog(const std::string& message) const {
    if (LogEnabled()) eng::Log::Info(message);
}

// Sends the operation with its arguments and the name of this game object. The returned text is
// the bridge's immediate answer; what the user later does with an alert or survey arrives through
// OnBridgeMessage.
std::string NativeHelperHandler::CallBridge(const std::string& operation, std::vector<std::string> args) {
    return eng::Engine::Current().bridge().Call({operation, std::move(args), gameObject()->name()});
}

// The function is taken by value so that the coroutine frame owns it, since the caller has usually
// returned by the time it runs. Whatever the function captures must still be valid at the end of
// the frame.
eng::Routine NativeHelperHandler::AtFrameEnd(std::function<void()> work) {
    co_await eng::EndOfFrame();
    work();
}

// ---- alerts ----

void NativeHelperHandler::ShowAlert(const std::string& title, const std::string& message,
                                    const std::string& positiveButtonTitle, OnAlertDismissedDelegate del) {
    // The one-button form is the two-button form with an empty negative title.
    ShowAlert(title, message, "", positiveButtonTitle, std::move(del));
}

void NativeHelperHandler::ShowAlert(const std::string& title, const std::string& message,
                                    const std::string& negativeButtonTitle,
                                    const std::string& positiveButtonTitle, OnAlertDismissedDelegate del) {
    // The number goes out as the last bridge argument and comes back as the second half of the
    // answer, which is how OnAlertDismissed finds the entry.
    ++alertIdx;
    // Stored before the bridge call, so an answer that came during the call would already find its
    // alert.
    Alerts.push_back({alertIdx, std::move(del), 0});
    eng::Log::Info("ShowAlert alertIdx " + std::to_string(alertIdx));
    CallBridge("ShowAlert",
               {title, message, negativeButtonTitle, positiveButtonTitle, std::to_string(alertIdx)});
}

// The text holds the button index and then the alert number: "1,3" means button 1 of alert 3.
// Unreadable text and unknown numbers only produce a warning.
void NativeHelperHandler::OnAlertDismissed(const std::string& callbackStr) {
    auto pair = ParseIndexPair(callbackStr);
    if (!pair) {
        bridgeWarnings_.Write(eng::LogType::Warning, "alert answer",
                              "OnAlertDismissed: not a button index and an alert number: \"" +
                                  eng::Excerpt(callbackStr) + "\"");
        return;
    }
    eng::Log::Info("OnAlertDismissed " + eng::Excerpt(callbackStr));
    const int button = pair->first, number = pair->second;
    for (size_t i = 0; i < Alerts.size(); ++i) {
        if (Alerts[i].AlertIdx != number) continue;
        // An alert shown without a callback is a normal case, so its answer ends here without the
        // "no alert" warning below.
        if (!Alerts[i].del) return;
        Alerts[i].ButtonIndex = button;
        // The callback runs at the frame's end; it may show further alerts, so it is copied out of
        // the list it would grow.
        auto del = Alerts[i].del;
        // The counter gives each answer its own routine name, so two alerts dismissed in the same
        // frame do not share one.
        StartRoutine("OnAlertDismissed " + std::to_string(++routineCount_),
                     AtFrameEnd([del, button] { del(button); }));
        return;
    }
    bridgeWarnings_.Write(eng::LogType::Warning, "no alert",
                          "OnAlertDismissed: no alert number " + std::to_string(number));
}

// ---- survey ----

void NativeHelperHandler::ShowSurveyNow() {
    // The first string is the question and the other five are the buttons, in the order of their
    // scores. No condition is checked here, which lets the debug page show the survey at any time.
    CallBridge("ShowViralSurvey", {"Quick Survey : Will you recommend to your friend?", "1 - Least likely",
                                   "2", "3", "4", "5 - Most likely"});
}

void NativeHelperHandler::ShowViralSurvey() {
    ::DatastoreHandler* ds = TechPlugins::Datastore();
    ::StatsHandler* stats = TechPlugins::Stats();
    if (!ds || !stats) return;
    if (ds->GameDatabase().FixedViralSurveyScore != -1) return;  // answered once: never again
    // Exactly 600 seconds of accumulated app time is still too early; the survey needs more than
    // that.
    if (stats->AccumAppTimeInSeconds() <= 600) return;
    ShowSurveyNow();
}

// Takes a zero-based button index and stores it as a score from 1 to 5, so "0" becomes 1 and "4"
// becomes 5.
void NativeHelperHandler::OnViralSurveyDismissed(const std::string& callbackStr) {
    auto index = ParseInt(callbackStr);
    // The survey has five buttons; anything else is not an answer and must not become a score.
    if (!index || *index < 0 || *index > 4) {
        bridgeWarnings_.Write(
            eng::LogType::Warning, "survey answer",
            "OnViralSurveyDismissed: not a button from 0 to 4: \"" + eng::Excerpt(callbackStr) + "\"");
        return;
    }
    ::DatastoreHandler* ds = TechPlugins::Datastore();
    if (!ds) return;
    // Replacing the initial -1 is what stops ShowViralSurvey from asking again. The record is
    // changed in place, and this method does not itself request a write to disk.
    ds->GameDatabase().FixedViralSurveyScore = *index + 1;
    TechLog("viralSurveyScore : " + std::to_string(*index + 1));
}

// ---- store page ----

void NativeHelperHandler::OpenDeviceAppStore(const std::string&, const std::string& androidPackageName) {
    // Marks that a store visit is pending, so that the next return to the app can be told from an
    // ordinary resume.
    isAppStoreOpened = true;
    eng::Engine::Current().urls().Open("market://details?id=" + androidPackageName);
}

// Reached both from a bridge message and from the app resuming. The flag lets only the first of
// them through for each opening, so the delegate is not called twice for one visit.
void NativeHelperHandler::OnAppStoreClose(const std::string&) {
    if (!isAppStoreOpened) return;
    TechLog(std::string(kCallbackMark) +
            "[CALLBACK] NativeAppStoreHandler.OnInAppAppStoreClosed() called received");
    // Cleared before the delegate runs, so a delegate that opens the store again does not have its
    // new flag wiped afterwards.
    isAppStoreOpened = false;
    if (onAppStoreCloseDelegate) onAppStoreCloseDelegate();
}

void NativeHelperHandler::_OnApplicationPause(bool pauseStatus) {
    // Coming back from a pause is taken as the store page having closed; when no store was opened,
    // OnAppStoreClose ignores it.
    if (!pauseStatus) OnAppStoreClose("");
}

// ---- other apps ----

bool NativeHelperHandler::DetectApp(const std::string& iOSDeepLink, const std::string& androidPackageName) {
    // Both identifiers must be given, although only the package name is sent to the bridge.
    if (iOSDeepLink.empty() || androidPackageName.empty()) {
        TechLog(
            "[ DeepLink ] DetectApp() :: Unable to detect game. iOSDeepLink or androidPackageName is null.");
        return false;
    }
    // Only the exact text "true" counts as installed; an empty or different answer reads as not
    // installed.
    return CallBridge("DetectGame", {androidPackageName}) == "true";
}

void NativeHelperHandler::OpenApp(const std::string&, const std::string& androidPackageName) {
    // Strings here are never null, so every call reaches the bridge (empty ones included).
    CallBridge("OpenGame", {androidPackageName});
}

// ---- keyboard ----

void NativeHelperHandler::OpenKeyboard(const std::string& text, OnKeyboardDoneEvent onKeyboardDoneEvent,
                                       bool multiline) {
    // A new call replaces the pending callback, so the callback of a field that was still open is
    // dropped without being called.
    m_onKeyboardDoneEvent = std::move(onKeyboardDoneEvent);
    eng::Engine::Current().textEntry().Open(text, multiline);
    m_keyboard = true;
    // The old watch is stopped first, so that two of them never follow the same text entry.
    StopRoutine(kKeyboardRoutine);
    StartRoutine(kKeyboardRoutine, KeyboardWatch());
}

void NativeHelperHandler::ShowKeyboardField() {
    // A watch stopped by OpenKeyboard leaves its field on screen, and the next watch takes that
    // one over instead of stacking a second canvas on it.
    if (keyboardField_) return;
    eng::Scene& s = eng::Engine::Current().scene();
    eng::GameObject* root = s.CreateObject("Keyboard Field Canvas");
    root->AddComponent<eng::Canvas>()->sortingOrder = 600;  // over the dialogs, under the statistics
    root->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;
    eng::GameObject* panel = s.CreateObject("Keyboard Field", root);
    auto* prt = panel->AddComponent<eng::RectTransform>();
    prt->sizeDelta = {1000, 220};
    prt->SetAnchoredPosition({0, 300});
    panel->AddComponent<eng::Image>()->color = {0.97f, 0.97f, 0.95f, 1};
    eng::GameObject* label = s.CreateObject("Keyboard Field Text", panel);
    auto* lrt = label->AddComponent<eng::RectTransform>();
    lrt->sizeDelta = {940, 180};
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 48;
    text->color = {0.08f, 0.08f, 0.1f, 1};
    text->alignment = eng::TextAnchor::MiddleLeft;
    // Only the root and the text are remembered: destroying the root is how HideKeyboardField
    // removes the field, and the text is what the watch refreshes each frame.
    keyboardField_ = root;
    keyboardText_ = text;
}

// May be called when nothing is shown; the handles are reset either way, so that ShowKeyboardField
// can build a new field.
void NativeHelperHandler::HideKeyboardField() {
    if (eng::GameObject* root = keyboardField_.Get()) eng::Engine::Current().scene().Destroy(root);
    keyboardField_ = {};
    keyboardText_ = {};
}

// Mirrors the typed text into the field once per frame until the entry leaves its Open state or
// m_keyboard is cleared. A finished entry passes its text to the callback, while a cancelled or
// closed one drops the callback.
eng::Routine NativeHelperHandler::KeyboardWatch() {
    eng::TextEntry& entry = eng::Engine::Current().textEntry();
    ShowKeyboardField();
    for (;;) {
        if (eng::Text* t = keyboardText_.Get()) t->text = entry.text() + "|";  // the caret at the end
        co_await eng::EndOfFrame();
        // The field is removed before the outcome is handled, so it is already gone when the
        // callback runs.
        if (!m_keyboard || entry.state() != eng::TextEntry::State::Open) HideKeyboardField();
        // With the flag cleared from outside, the watch ends without closing the entry or calling
        // the callback.
        if (!m_keyboard) co_return;
        if (entry.state() == eng::TextEntry::State::Cancelled ||
            entry.state() == eng::TextEntry::State::Closed) {
            // A cancelled field never reports done: forget it and its callback, and stop watching.
            m_keyboard = false;
            m_onKeyboardDoneEvent = nullptr;
            entry.Close();
            co_return;
        }
        if (entry.state() == eng::TextEntry::State::Done) {
            // Copied before Close, so the callback's text does not depend on what the entry holds
            // afterwards.
            const std::string text = entry.text();
            entry.Close();
            m_keyboard = false;
            if (auto done = std::move(m_onKeyboardDoneEvent)) {
                // The member is emptied before the call. If the callback opens the keyboard again,
                // the callback set there is not erased on return. The explicit null is needed
                // because a moved-from std::function has an unspecified value.
                m_onKeyboardDoneEvent = nullptr;
                done(text);
            }
            co_return;
        }
    }
}

// ---- screenshots and sharing ----

std::string NativeHelperHandler::screenshotFilePath() const {
    // There is one fixed file name, so each new screenshot goes to the same path as the last.
    return (eng::Engine::Current().dataFolder() / "Screenshot.png").string();
}

// Captures at the end of a frame, waits until the capture has reported, and calls then one frame
// later. It is called after a failure too, with the error text; an empty string means success.
eng::Routine NativeHelperHandler::ScreenshotThen(std::function<void(const std::string& error)> then) {
    co_await eng::EndOfFrame();
    // An unset optional means no report yet, while a set but empty string means success. Testing
    // the string alone could not tell the two apart.
    auto result = std::make_shared<std::optional<std::string>>();
    const std::string path = screenshotFilePath();
    eng::Engine::Current().screenCapture().Capture(path,
                                                   [result](const std::string& error) { *result = error; });
    // The wait holds a plain pointer: the frame keeps `result` alive, and a shared_ptr copied into
    // the condition was released once too often under g++ 12's coroutines (AddressSanitizer saw it).
    const std::optional<std::string>* written = result.get();
    co_await eng::WaitUntil([written] { return written->has_value(); });
    if (result->value().empty())
        TechLog("NativeHelperHandler TakeScreenshotImplement screenshotFilePath " + path);
    else
        eng::Log::Error("Screenshot not written to " + path + ": " + result->value());
    co_await eng::NextFrame();
    if (then) then(result->value());
}

void NativeHelperHandler::TakeScreenshot(std::function<void(const std::string& error)> done) {
    StartRoutine("TakeScreenshot " + std::to_string(++routineCount_), ScreenshotThen(std::move(done)));
}

// A screenshot file that already exists is shared as it is, even one from an earlier run. A new
// one is taken only when there is none.
void NativeHelperHandler::ShareWithLastScreenshot(const std::string& message, const std::string& link) {
    if (std::filesystem::exists(screenshotFilePath())) {
        StartRoutine("Share " + std::to_string(++routineCount_), AtFrameEnd([this, message, link] {
                         ShareCustomImage(message, link, screenshotFilePath());
                     }));
        return;
    }
    TakeScreenshotAndShare(message, link);
}

void NativeHelperHandler::TakeScreenshotAndShare(const std::string& message, const std::string& link) {
    // The error text is not looked at here; ShareCustomImage makes its own check that the file
    // exists.
    TakeScreenshot(
        [this, message, link](const std::string&) { ShareCustomImage(message, link, screenshotFilePath()); });
}

// Returns true once the sharing has been scheduled, not when it is finished, because the bridge
// call waits for the end of the frame. A missing file is reported and returns false at once.
bool NativeHelperHandler::ShareCustomImage(const std::string& message, const std::string& link,
                                           const std::string& imageFilePath, const std::string& report) {
    std::error_code ec;
    // With an error_code, a path that cannot be examined counts as not found instead of throwing.
    if (!std::filesystem::is_regular_file(imageFilePath, ec)) {
        const std::string error = "Image file not found: " + imageFilePath + ", Share Terminated";
        if (LogEnabled()) eng::Log::Error(error);
        ReportStatus(error);
        return false;
    }
    StartRoutine("ShareCustomImage " + std::to_string(++routineCount_),
                 AtFrameEnd([this, message, link, imageFilePath, report] {
                     CallBridge("ShareCustomImage", {message, link, imageFilePath});
                     if (!report.empty()) ReportStatus(report);
                 }));
    return true;
}

std::string NativeHelperHandler::GetUniqueDeviceID() const {
    return eng::Engine::Current().device().deviceId;
}

// ---- bridge messages ----

void NativeHelperHandler::OnBridgeMessage(const std::string& method, const std::string& argument) {
    // Method names are compared exactly. A handler added for a new native message needs its own
    // branch here, or the message ends in the warning.
    if (method == "OnAlertDismissed")
        OnAlertDismissed(argument);
    else if (method == "OnViralSurveyDismissed")
        OnViralSurveyDismissed(argument);
    else if (method == "OnAppStoreClose")
        OnAppStoreClose(argument);
    else
        bridgeWarnings_.Write(
            eng::LogType::Warning, "no method",
            "NativeHelperHandler: no method \"" + eng::Excerpt(method) + "\" for the bridge");
}

// ---- debug page ----

void NativeHelperHandler::_ToggleLogEnabled() {
    ToggleLogEnabled("NativeHelper");
}

// Chains three alerts to try the callback path: each answer opens the next alert from inside the
// previous callback. Button index 0 is taken as the negative button and any other as the positive
// one. The last alert has no callback, so its answer ends the chain.
void NativeHelperHandler::_ShowAlert() {
    const std::string negative = "No, thanks", positive = "★Let's do it!★";
    ShowAlert(
        "Title", "This is a sample message ★", negative, positive, [this, negative, positive](int first) {
            const std::string pressed = first != 0 ? positive : negative;
            ShowAlert("Alert Callback 1", "You tap the [ " + pressed + " ] button", "No", "Yes",
                      [this](int second) {
                          ShowAlert(
                              "Alert Callback 2",
                              std::string("You tap the [ ") + (second != 0 ? "Yes" : "No") + " ] button",
                              "OK", nullptr);
                      });
        });
}

// Skips the checks in ShowViralSurvey, so the survey appears even when it has been answered. A new
// answer then overwrites the stored score.
void NativeHelperHandler::__ShowViralSurvey() {
    ShowSurveyNow();
}

void NativeHelperHandler::_TakeScreenshot() {
    // Reported once the file is there, not when it has only been asked for.
    TakeScreenshot([](const std::string& error) {
        ReportStatus(error.empty() ? "Screenshot Taken" : "Screenshot failed: " + error);
    });
}

void NativeHelperHandler::_Share() {
    ShareWithLastScreenshot(kSampleShareMessage, kSampleShareLink);
}

// Unlike TakeScreenshotAndShare, this stops and reports when the capture fails. The final status
// text is passed along as report, so it appears only after the bridge has been called.
void NativeHelperHandler::_TakeScreenshotAndShare() {
    TakeScreenshot([this](const std::string& error) {
        if (!error.empty()) {
            ReportStatus("Screenshot failed: " + error);
            return;
        }
        ShareCustomImage(kSampleShareMessage, kSampleShareLink, screenshotFilePath(),
                         "Screenshot Taken and Shared");
    });
}

void NativeHelperHandler::_OpenDeviceAppStore() {
    // An app still at 1.0 has no store page of its own yet: show the sibling's.
    OpenDeviceAppStore(ZulKey::IOSAppID,
                       ZulKey::AppVersion == "1.0" ? kSiblingPackageName : ZulKey::BundleID);
}

void NativeHelperHandler::_DeepklinkTest() {
    eng::Engine::Current().urls().Open(std::string(kDeepLinkTestPage) +
                                       "?deeplink=" + ZulKey::DeepLinkScheme);
}

void NativeHelperHandler::_DetectAppInstalled() {
    const bool installed = DetectApp(kSiblingUrlScheme, kSiblingPackageName);
    ReportStatus(std::string(kSiblingShortName) + " installed: [ " + (installed ? "Yes" : "No") + " ]");
}

void NativeHelperHandler::_OpenApp() {
    OpenApp(kSiblingUrlScheme, kSiblingPackageName);
}

void NativeHelperHandler::_ShowKeyboard() {
    OpenKeyboard("Prefilled Text", [this](const std::string& text) {
        TechLog(std::string(kCallbackMark) +
                "[CALLBACK] NativeHelperSample :: OnKeyboardDone callback received\nText=[" + text + "]\n\n");
    });
}

void NativeHelperHandler::_PrintUniqueDeviceID() {
    eng::Log::Info("Unique Device ID = " + GetUniqueDeviceID());
}

// Tries 100 numbered schemes, with one bridge call each. The results go only to the log, so
// nothing is asked while logging is off. The scheme is passed in both places because DetectApp
// refuses an empty identifier.
void NativeHelperHandler::_DetectURLSchemes0_99InIos() {
    if (!LogEnabled()) return;
    for (int i = 0; i < 100; ++i) {
        const std::string scheme = std::string("comvoltaro") + TechLibrary::PadZero(i, 4);
        eng::Log::Info("detect " + scheme + " = " + (DetectApp(scheme, scheme) ? "True" : "False"));
    }
}

void NativeHelperHandler::_RegisterBackdoor() {
    BackdoorHandler* menu = Backdoor();
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ NativeHelper ]");
    // Binds a member function without parameters to a button. The buttons are added in the order
    // of the calls below, with spacing between groups.
    auto add = [&](const std::string& text, void (NativeHelperHandler::*fn)()) {
        menu->DoAddButton(page, text, BackdoorHandler::Bind(this, fn));
    };
    const std::string sibling = kSiblingShortName;
    add("Enable/Disable Logs", &NativeHelperHandler::_ToggleLogEnabled);
    menu->DoAddSpacing(page);
    add("Show Alert", &NativeHelperHandler::_ShowAlert);
    add("Show Viral Alert", &NativeHelperHandler::__ShowViralSurvey);
    menu->DoAddSpacing(page);
    add("Take Screenshot", &NativeHelperHandler::_TakeScreenshot);
    add("Share", &NativeHelperHandler::_Share);
    add("Take Screenshot & Share", &NativeHelperHandler::_TakeScreenshotAndShare);
    menu->DoAddSpacing(page);
    add("Open Device AppStore", &NativeHelperHandler::_OpenDeviceAppStore);
    add("Deeplink Test", &NativeHelperHandler::_DeepklinkTest);
    add("Detect App Installed (" + sibling + ")", &NativeHelperHandler::_DetectAppInstalled);
    add("Open App (" + sibling + ")", &NativeHelperHandler::_OpenApp);
    menu->DoAddSpacing(page);
    add("Show Keyboard", &NativeHelperHandler::_ShowKeyboard);
    menu->DoAddSpacing(page);
    add("Print Unique Device ID", &NativeHelperHandler::_PrintUniqueDeviceID);
    menu->DoAddSpacing(page);
}
