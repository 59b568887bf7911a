#pragma once
// Native platform helpers: alerts with numbered callbacks, the recommendation survey, the store
// page, detecting and opening other apps, screenshots and sharing, the keyboard and the device
// identifier. The device side is the engine's native bridge; its answers come back as messages to
// this plug-in's object ("~NativeHelperHandler") on the main thread.

#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/NativeServices.h"
#include "engine/Ui.h"
#include "tech/BasePlugin.h"

class NativeHelperHandler : public BasePlugin, public eng::BridgeReceiver {
    ENGINE_COMPONENT(NativeHelperHandler)
  public:
    using OnAlertDismissedDelegate = std::function<void(int buttonIndex)>;
    using OnKeyboardDoneEvent = std::function<void(const std::string& text)>;
    struct Alert {
        int AlertIdx = 0;
        OnAlertDismissedDelegate del;
        int ButtonIndex = 0;
    };

    // The sibling app the debug actions detect and open, and the sample share.
    static constexpr const char* kSiblingShortName = "Lumo";
    static constexpr const char* kSiblingUrlScheme = "comvoltarolumo://";
    static constexpr const char* kSiblingPackageName = "com.voltaro.lumo";
    static constexpr const char* kSampleShareMessage = "Sort the batteries, light them all! Play Voltaro:";
    static constexpr const char* kSampleShareLink = "https://voltaro.example.invalid/s/play";
    static constexpr const char* kDeepLinkTestPage = "https://voltaro.example.invalid/testdeeplink.html";
    static constexpr const char* kKeyboardRoutine = "OnOpenKeyboard";

    int alertIdx = 0;
    std::vector<Alert> Alerts;
    bool isAppStoreOpened = false;
    std::function<void()> onAppStoreCloseDelegate;

    void Init() override {}  // nothing to set up; plug-ins write no start-up line

    void ShowAlert(const std::string& title, const std::string& message,
                   const std::string& positiveButtonTitle, OnAlertDismissedDelegate onAlertDismissedDelegate);
    void ShowAlert(const std::string& title, const std::string& message,
                   const std::string& negativeButtonTitle, const std::string& positiveButtonTitle,
                   OnAlertDismissedDelegate onAlertDismissedDelegate);
    void ShowViralSurvey();
    void OpenDeviceAppStore(const std::string& appleAppId, const std::string& androidPackageName);
    bool DetectApp(const std::string& iOSDeepLink, const std::string& androidPackageName);
    void OpenApp(const std::string& iOSDeepLink, const std::string& androidPackageName);
    bool ExcludeFilePathFromICloudBackup(const std::string&) { return false; }  // nothing to do here
    void OpenKeyboard(const std::string& text, OnKeyboardDoneEvent onKeyboardDoneEvent,
                      bool multiline = false);
    // `done` (may be empty) runs once the file is written, with an error text or "" on success.
    void TakeScreenshot(std::function<void(const std::string& error)> done = {});
    void ShareWithLastScreenshot(const std::string& message, const std::string& link);
    void TakeScreenshotAndShare(const std::string& message, const std::string& link);
    // False (and nothing shared) when the file is missing; the bridge is called at the frame's end.
    // `report` goes to the debug menu's status log once the bridge has been called.
    bool ShareCustomImage(const std::string& message, const std::string& link,
                          const std::string& imageFilePath, const std::string& report = "Shared");
    std::string GetUniqueDeviceID() const;
    std::string screenshotFilePath() const;

    // The bridge's answers.
    void OnAlertDismissed(const std::string& callbackStr);
    void OnViralSurveyDismissed(const std::string& callbackStr);
    void OnAppStoreClose(const std::string& message);
    void OnBridgeMessage(const std::string& method, const std::string& argument) override;

    void _OnApplicationPause(bool pauseStatus) override;
    void _RegisterBackdoor() override;
    void _ToggleLogEnabled();
    void _ShowAlert();
    void __ShowViralSurvey();
    void _TakeScreenshot();
    void _Share();
    void _TakeScreenshotAndShare();
    void _OpenDeviceAppStore();
    void _DeepklinkTest();
    void _DetectAppInstalled();
    void _OpenApp();
    void _ShowKeyboard();
    void _PrintUniqueDeviceID();
    void _DetectURLSchemes0_99InIos();

    bool KeyboardWatchRunning() const { return IsRoutineRunning(kKeyboardRoutine); }

  private:
    std::string CallBridge(const std::string& operation, std::vector<std::string> args);
    void ShowSurveyNow();
    eng::Routine AtFrameEnd(std::function<void()> work);
    eng::Routine KeyboardWatch();
    eng::Routine ScreenshotThen(std::function<void(const std::string& error)> then);
    void TechLog(const std::string& message) const;

    // The text field on screen while the keyboard is open: a panel over the game showing the text.
    void ShowKeyboardField();
    void HideKeyboardField();
    eng::Handle<eng::GameObject> keyboardField_;
    eng::Handle<eng::Text> keyboardText_;

    OnKeyboardDoneEvent m_onKeyboardDoneEvent;
    bool m_keyboard = false;  // our field is the open one
    int routineCount_ = 0;
    // What the native side sends is input from outside: a bad message is quoted within bounds,
    // and one sent over and over is said once, then at most once a minute.
    eng::LogThrottle bridgeWarnings_;
};
