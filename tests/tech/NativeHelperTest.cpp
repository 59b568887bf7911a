/*
 * Exercises the helper that takes alerts, the survey, sharing, other apps and the keyboard to the
 * platform, with recording doubles in the platform's place. Input comes in two ways: PressItem
 * presses a button on the helper's backdoor page, and Answer posts a message as the native side
 * would. Both are queued, so a frame has to run before their effect shows. Results are read from
 * the bridge's recorded calls and open dialogs, from the log and from the stored game record. Each
 * test builds its own startup scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/DialogBridge.h"
#include "engine/Log.h"
#include "scene/StartupScene.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/NativeHelperHandler.h"
#include "tech/StatsHandler.h"
#include "tech/TechHandler.h"
#include "tech/ZulKey.h"

namespace {

// Writes a small file where the picture goes and answers at once, as a front end would a frame later.
class FileCapture : public eng::ScreenCapture {
  public:
    void Capture(const std::filesystem::path& path, Done done) override {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before done runs. An empty text given to done means success; otherwise it is
        // the reason, such as "no renderer".
        std::ofstream(path, std::ios::binary) << "picture";
        ++captures;
        done("");
    }
    // Lets a test tell a shared picture that was reused from one that was taken anew.
    int captures = 0;
};

class NativeHelperTest : public test::EngineTest {
  protected:
    // The switch is process-wide, so its old value is kept and put back by the destructor. The log
    // lines these tests look for appear with it off.
    NativeHelperTest() : logs_(ZulKey::EnableTechLogs) { ZulKey::EnableTechLogs = false; }
    ~NativeHelperTest() override { ZulKey::EnableTechLogs = logs_; }
    // The helper exists only after the scene is built and its starts have run. The cast demands a
    // DialogBridge because the tests rely on its list of calls and its open dialogs.
    void SetUp() override {
        GameHandler* game = scene::BuildStartupScene(engine(), {true});
        engine().RunStarts();
        helper_ = TechHandler::NativeHelperHandler();
        menu_ = game->GetGameSaver()->GetBackdoorHandler();
        page_ = menu_->FindPage("[ NativeHelper ]");
        ASSERT_NE(page_, nullptr);
        bridge_ = dynamic_cast<eng::DialogBridge*>(&engine().bridge());
        ASSERT_NE(bridge_, nullptr);
    }
    // A press is only queued; the following frame looks the button up and lists it in
    // missingButtons if it isn't there. A failed ASSERT leaves just this function, not the calling
    // test.
    void Press(const std::string& name) {
        engine().input().QueueButtonPress(name);
        Frames(1);
        ASSERT_TRUE(engine().missingButtons().empty()) << name;
    }
    // Turns to the helper's page first, so the item's button can be found whichever page an
    // earlier step left showing.
    void PressItem(const std::string& item) {
        menu_->DoChoosePage(page_->PageIndex);
        Press(item + " Button");
    }
    // Keeps the names alone, in call order, so one comparison shows both which calls were made and
    // that there were no others.
    std::vector<std::string> Operations() const {
        std::vector<std::string> out;
        for (auto& c : bridge_->calls) out.push_back(c.operation);
        return out;
    }
    // The target object is found by its name and the method by its text, as for a real bridge
    // message. The argument is always text and the handler has to parse it.
    void Answer(const std::string& method, const std::string& argument) {
        engine().PostBridgeMessage({"~NativeHelperHandler", method, argument});
        Frames(1);
    }
    // Returns the live record by reference, so a test can set a score as well as read it.
    GameDatabase& game() { return TechHandler::DatastoreHandler()->GameDatabase(); }

    bool logs_;
    eng::LogRecorder log_;
    NativeHelperHandler* helper_ = nullptr;
    BackdoorHandler* menu_ = nullptr;
    BackdoorPageController* page_ = nullptr;
    eng::DialogBridge* bridge_ = nullptr;
};

TEST_F(NativeHelperTest, PageHasItsEighteenItems) {
    std::vector<std::string> labels;
    for (auto& h : page_->ButtonObjsList) {
        // Separator buttons have no text below them and appear as "-", which pins their places in
        // the list too.
        auto* label = h->GetComponentInChildren<eng::Text>(true);
        labels.push_back(label ? label->text : "-");
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Enable/Disable Logs", "-", "Show Alert", "Show Viral Alert",
                                                "-", "Take Screenshot", "Share", "Take Screenshot & Share",
                                                "-", "Open Device AppStore", "Deeplink Test",
                                                "Detect App Installed (Lumo)", "Open App (Lumo)", "-",
                                                "Show Keyboard", "-", "Print Unique Device ID", "-"}));
}

// Each answer opens the next alert, so the chain is followed by pressing one button at a time.
// Buttons are listed negative first: index 0 is "No, thanks" and index 1 the positive one.
TEST_F(NativeHelperTest, TheSampleAlertChainRunsToItsEnd) {
    PressItem("Show Alert");
    auto open = bridge_->OpenDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->title, "Title");
    EXPECT_EQ(open[0]->message, "This is a sample message ★");
    EXPECT_EQ(open[0]->buttons, (std::vector<std::string>{"No, thanks", "★Let's do it!★"}));

    struct Step {
        const char* press;
        const char* nextTitle;
        const char* nextMessage;
    };
    // Alert 1 is answered positively and alert 2 negatively, so both button positions are seen to
    // reach the callback with their own label.
    for (Step s :
         {Step{"Alert 1 Positive Button", "Alert Callback 1", "You tap the [ ★Let's do it!★ ] button"},
          Step{"Alert 2 Negative Button", "Alert Callback 2", "You tap the [ No ] button"}}) {
        Press(s.press);
        Frames(1);  // the answer arrives, and its callback runs at that frame's end
        open = bridge_->OpenDialogs();
        ASSERT_EQ(open.size(), 1u) << s.press;
        EXPECT_EQ(open[0]->title, s.nextTitle);
        EXPECT_EQ(open[0]->message, s.nextMessage);
    }
    // An alert with a single button leaves the negative label empty and puts its text in the
    // positive place.
    EXPECT_EQ(open[0]->buttons, (std::vector<std::string>{"", "OK"}));
    // Queued directly because this press is meant to miss, and Press would report a missing button
    // as a failure.
    engine().input().QueueButtonPress("Alert 3 Negative Button");  // a single-button alert has none
    Frames(1);
    EXPECT_FALSE(engine().missingButtons().empty());
    Press("Alert 3 Positive Button");
    Frames(2);
    EXPECT_TRUE(bridge_->OpenDialogs().empty());
    // The index counts the alerts shown: three were opened, and closing the last one opened no
    // fourth.
    EXPECT_EQ(helper_->alertIdx, 3);
}

TEST_F(NativeHelperTest, AlertAnswersCallTheirAlertAtTheFrameEnd) {
    std::vector<std::pair<int, int>> called;  // (alert, button)
    // Each callback captures n by value and so reports its own alert number, starting from 1 as
    // the helper's numbering does.
    for (int n = 1; n <= 3; ++n)
        helper_->ShowAlert("t", "m", "no", "yes", [&called, n](int b) { called.push_back({n, b}); });
    helper_->ShowAlert("t", "m", "ok", nullptr);  // alert 4: no callback

    struct Case {
        const char* text;
        bool calls;
    };
    // The text is "button,alert": "1,3" means button 1 of alert 3 and is recorded as the pair {3,
    // 1}. Braces and blanks are accepted if the braces match. Alert 9 doesn't exist, alert 4 has
    // no callback, and 99999999999 doesn't fit a 32-bit integer. The first three cases all reach
    // alert 3, so its callback must remain registered after it has run.
    const Case cases[] = {
        {"1,3", true},  {"{1,3}", true}, {" { 1 , 3 } ", true}, {"1,9", false},
        {"1,4", false}, {"x", false},    {"1", false},          {"1,2,3", false},
        {"", false},    {"{1,3", false}, {"1,3x", false},       {"99999999999,3", false},
    };
    for (const Case& c : cases) {
        called.clear();
        helper_->OnAlertDismissed(c.text);
        EXPECT_TRUE(called.empty()) << "not before the frame's end: " << c.text;
        Frames(1);
        if (c.calls)
            EXPECT_EQ(called, (std::vector<std::pair<int, int>>{{3, 1}})) << c.text;
        else
            EXPECT_TRUE(called.empty()) << c.text;
    }
    EXPECT_TRUE(log_.Contains("OnAlertDismissed: not a button index and an alert number: \"x\""));
    // Bad input from the native side may be reported but must not count as an error of the
    // program.
    for (const auto& e : log_.Entries())
        EXPECT_NE(e.type, eng::LogType::Error) << e.message;  // warnings only
}

TEST_F(NativeHelperTest, TheSurveyAsksOnceAfterTenMinutes) {
    StatsHandler* stats = TechHandler::StatsHandler();
    struct Case {
        float appTime;
        int score;
        bool shown;
    };
    // The limit is exclusive: 600 seconds is too early and 601 is enough. A score of -1 means not
    // answered yet, so the third case stays silent despite its long time.
    for (Case c : {Case{600, -1, false}, Case{601, -1, true}, Case{5000, 3, false}}) {
        bridge_->calls.clear();
        stats->database->appTimeInSeconds = c.appTime;
        game().FixedViralSurveyScore = c.score;
        helper_->ShowViralSurvey();
        EXPECT_EQ(Operations() == std::vector<std::string>{"ShowViralSurvey"}, c.shown) << c.appTime;
    }
    // The dialog from the 601-second case is still open; clearing the list of calls didn't close
    // it.
    ASSERT_FALSE(bridge_->OpenDialogs().empty());
    EXPECT_EQ(bridge_->OpenDialogs().back()->buttons,
              (std::vector<std::string>{"1 - Least likely", "2", "3", "4", "5 - Most likely"}));

    // The last case left the score at 3, which is also the value expected below, so it is reset to
    // let the press show its effect.
    game().FixedViralSurveyScore = -1;
    Press("Survey Button 3");  // index 2
    Frames(1);
    // The stored score is the button's index plus one: index 2 gives 3.
    EXPECT_EQ(game().FixedViralSurveyScore, 3);
    bridge_->calls.clear();
    stats->database->appTimeInSeconds = 9999;
    helper_->ShowViralSurvey();
    EXPECT_TRUE(bridge_->calls.empty()) << "answered: never again";
}

TEST_F(NativeHelperTest, SurveyAnswersOutsideItsButtonsAreRefused) {
    struct Case {
        const char* text;
        int score;
    };
    // Indexes 0 to 4 give the scores 1 to 5, and blanks around the digit are ignored. Anything
    // else, including 5, -1 and 2.5, leaves the score alone.
    for (Case c : {Case{"0", 1}, Case{"4", 5}, Case{" 1 ", 2}, Case{"5", -1}, Case{"-1", -1}, Case{"x", -1},
                   Case{"", -1}, Case{"2.5", -1}}) {
        // Reset for every case, or a refused answer would appear to have stored the previous
        // case's score.
        game().FixedViralSurveyScore = -1;
        Answer("OnViralSurveyDismissed", c.text);
        EXPECT_EQ(game().FixedViralSurveyScore, c.score) << c.text;
    }
}

TEST_F(NativeHelperTest, TheStoreCloseCallbackRunsOnceOnTheResumeAfterOpening) {
    int closed = 0;
    helper_->onAppStoreCloseDelegate = [&closed] { ++closed; };
    // A pause and resume before the store was opened must not count as a return from it.
    engine().ApplicationPause(true);
    engine().ApplicationPause(false);
    EXPECT_EQ(closed, 0) << "never opened";

    PressItem("Open Device AppStore");
    EXPECT_TRUE(helper_->isAppStoreOpened);
    auto* urls = dynamic_cast<eng::RecordingUrlOpener*>(&engine().urls());
    ASSERT_NE(urls, nullptr);
    ASSERT_FALSE(urls->opened.empty());
    EXPECT_EQ(urls->opened.back().rfind("market://details?id=", 0), 0u);
    engine().ApplicationPause(true);
    EXPECT_EQ(closed, 0) << "pausing does nothing";
    // The first resume runs the callback and clears the flag. The second pause and resume then
    // find the flag down, which keeps the count at 1.
    engine().ApplicationPause(false);
    engine().ApplicationPause(true);
    engine().ApplicationPause(false);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(helper_->isAppStoreOpened);
}

TEST_F(NativeHelperTest, OtherApps) {
    // DetectApp needs both the scheme and the package name; with either one empty it says no
    // without asking the bridge.
    EXPECT_FALSE(helper_->DetectApp("scheme://", ""));
    EXPECT_FALSE(helper_->DetectApp("", "com.x"));
    EXPECT_TRUE(bridge_->calls.empty()) << "empty arguments never reach the bridge";
    EXPECT_FALSE(helper_->DetectApp("scheme://", "com.x"));  // nothing else is installed here
    // OpenApp does pass its empty arguments on, as the OpenGame entry in the recorded calls shows.
    helper_->OpenApp("", "");
    EXPECT_EQ(Operations(), (std::vector<std::string>{"DetectGame", "OpenGame"}));
    PressItem("Detect App Installed (Lumo)");
    EXPECT_TRUE(log_.Contains("System info : Backdoor Handler : Lumo installed: [ No ]"));
}

TEST_F(NativeHelperTest, TheKeyboardDeliversOnceOrNothing) {
    struct Case {
        std::vector<std::string> typed;
        eng::TextEntry::Key end;
        std::vector<std::string> delivered;
    };
    using K = eng::TextEntry::Key;
    // Enter delivers the prefilled text plus what was typed, Escape delivers nothing, and
    // Backspace edits the field and leaves it open.
    const Case cases[] = {
        {{" and more"}, K::Enter, {"Prefilled Text and more"}},
        {{"!", "é"}, K::Backspace, {}},  // still open: nothing yet
        {{"x"}, K::Escape, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        helper_->OpenKeyboard("Prefilled Text", [&got](const std::string& t) { got.push_back(t); });
        Frames(1);
        // The watch needs a frame to get going, and from then on it reports as running until the
        // field is finished.
        EXPECT_TRUE(helper_->KeyboardWatchRunning());
        for (auto& t : c.typed) engine().textEntry().Type(t);
        Frames(1);
        // The field shows what has been typed so far.
        eng::GameObject* field = scene().Find("Keyboard Field Text");
        ASSERT_NE(field, nullptr);
        // The field on screen ends in a bar that stands for the cursor and isn't part of the text
        // that gets delivered.
        EXPECT_EQ(field->GetComponent<eng::Text>()->text, engine().textEntry().text() + "|");
        engine().textEntry().Press(c.end);
        Frames(3);
        EXPECT_EQ(got, c.delivered);
        if (c.end == K::Backspace) {
            // The é takes two bytes in UTF-8. Removing only one would leave a broken character
            // behind the "!".
            EXPECT_EQ(engine().textEntry().text(), "Prefilled Text!") << "back over the whole é";
            EXPECT_TRUE(helper_->KeyboardWatchRunning());
            // Closes the field for this case, so the checks below hold for all three endings.
            engine().textEntry().Press(K::Escape);
            Frames(1);
        }
        EXPECT_FALSE(helper_->KeyboardWatchRunning()) << "a done or cancelled field ends the watch";
        EXPECT_EQ(scene().Find("Keyboard Field Text"), nullptr) << "and leaves the screen";
        // A late Enter after the field has closed must not deliver the text a second time.
        engine().textEntry().Press(K::Enter);  // nothing open any more
        Frames(2);
        EXPECT_EQ(got, c.delivered);
    }
}

TEST_F(NativeHelperTest, ScreenshotsReportOnlyOnceWritten) {
    const std::filesystem::path file = engine().dataFolder() / "Screenshot.png";
    // The engine's own capture has no renderer in this setup, so the failing path comes first,
    // before the fake capture is installed.
    PressItem("Take Screenshot");
    Frames(3);
    EXPECT_TRUE(log_.Contains("Backdoor Handler : Screenshot failed: no renderer"));
    EXPECT_FALSE(log_.Contains("Screenshot Taken"));
    EXPECT_FALSE(std::filesystem::exists(file));

    PressItem("Share");  // no file: a picture is taken first, and fails again
    Frames(4);
    // With no picture on disk the share stops early and the platform isn't asked to share
    // anything.
    EXPECT_TRUE(bridge_->calls.empty());
    EXPECT_TRUE(
        log_.Contains("Backdoor Handler : Image file not found: " + file.string() + ", Share Terminated"));

    auto capture = std::make_unique<FileCapture>();
    // Taken before the move, because the engine owns the capture afterwards.
    FileCapture* fc = capture.get();
    engine().SetScreenCapture(std::move(capture));
    PressItem("Take Screenshot");
    Frames(3);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(log_.Contains("Backdoor Handler : Screenshot Taken"));
    PressItem("Share");  // reuses the file
    Frames(3);
    // The count is still 1: Share found the file that the previous item wrote and took no second
    // picture.
    EXPECT_EQ(fc->captures, 1);
    ASSERT_EQ(Operations(), (std::vector<std::string>{"ShareCustomImage"}));
    EXPECT_EQ(bridge_->calls[0].args[2], file.string());
    auto* clip = dynamic_cast<eng::RecordingClipboard*>(&engine().clipboard());
    ASSERT_NE(clip, nullptr);
    // The message and the link are also put on the clipboard, joined by a single blank.
    EXPECT_EQ(clip->text, std::string(NativeHelperHandler::kSampleShareMessage) + " " +
                              NativeHelperHandler::kSampleShareLink);
    EXPECT_TRUE(log_.Contains("Backdoor Handler : Shared"));

    bridge_->calls.clear();
    PressItem("Take Screenshot & Share");
    // PressItem has already run one frame here, so this shows that the press itself doesn't claim
    // success.
    EXPECT_FALSE(log_.Contains("Screenshot Taken and Shared")) << "not before the work is done";
    Frames(4);
    // The combined item takes a fresh picture even though a file is already there.
    EXPECT_EQ(fc->captures, 2);
    EXPECT_EQ(Operations(), (std::vector<std::string>{"ShareCustomImage"}));
    EXPECT_TRUE(log_.Contains("Backdoor Handler : Screenshot Taken and Shared"));
}

TEST_F(NativeHelperTest, BridgeMessagesFindTheirObjectOrWarn) {
    // An unknown object is reported by the bridge, an unknown method by the handler that received
    // the message. Neither stops the other message from being handled.
    engine().PostBridgeMessage({"~Nobody", "OnAlertDismissed", "1,1"});
    engine().PostBridgeMessage({"~NativeHelperHandler", "NoSuchMethod", ""});
    Frames(1);
    EXPECT_TRUE(log_.Contains("bridge: no active object \"~Nobody\" takes messages"));
    EXPECT_TRUE(log_.Contains("NativeHelperHandler: no method \"NoSuchMethod\""));
}

// What the native side sends is quoted and bounded in the log (no control byte reaches a
// terminal), and a bad message sent over and over is said once, then once a minute with a count.
TEST_F(NativeHelperTest, BadBridgeMessagesAreQuotedBoundedAndThrottled) {
    const std::string escapes = "\x1B]0;owned\x07\x1B[2J";
    // Far longer than a log line may be, so printing it whole can't pass the size check below.
    const std::string huge = escapes + std::string(200000, 'A');
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; the
        // bad text comes in as an argument.
        eng::BridgeMessage (*message)(const std::string& bad);
        const char* said;  // how the warning starts
    };
    const Case cases[] = {
        {"object",
         [](const std::string& bad) {
             return eng::BridgeMessage{bad, "OnAlertDismissed", "1,1"};
         },
         "bridge: no active object \""},
        {"method",
         [](const std::string& bad) {
             return eng::BridgeMessage{"~NativeHelperHandler", bad, ""};
         },
         "NativeHelperHandler: no method \""},
        {"alert answer",
         [](const std::string& bad) {
             return eng::BridgeMessage{"~NativeHelperHandler", "OnAlertDismissed", bad};
         },
         "OnAlertDismissed: not a button index and an alert number: \""},
        {"survey answer",
         [](const std::string& bad) {
             return eng::BridgeMessage{"~NativeHelperHandler", "OnViralSurveyDismissed", bad};
         },
         "OnViralSurveyDismissed: not a button from 0 to 4: \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Matches the raw escape bytes as well as a run of letters, so a line that printed the
        // input unquoted would be found too.
        auto lines = [&] {
            std::vector<std::string> out;
            for (const std::string& m : log_.Messages())
                if (m.find(escapes) != std::string::npos || m.find("AAAA") != std::string::npos)
                    out.push_back(m);
            return out;
        };
        // Each case begins with an empty log, so the line counts below belong to it alone.
        log_.Clear();
        engine().PostBridgeMessage(c.message(huge));
        Frames(1);
        std::vector<std::string> said = lines();
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
        EXPECT_EQ(said[0].rfind(c.said, 0), 0u) << said[0];
        EXPECT_LT(said[0].size(), 160u);
        EXPECT_NE(said[0].find("\"\\x1B]0;owned\\x07\\x1B[2JAAA"), std::string::npos) << said[0];
        // The cast matters where char is signed: bytes of 0x80 and above would be negative there
        // and wrongly count as control bytes.
        EXPECT_TRUE(std::none_of(said[0].begin(), said[0].end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20;
        })) << said[0];

        // Every message has a different number at its end, which shows that the holding back
        // doesn't depend on the full text being the same.
        for (int i = 0; i < 10000; ++i)
            engine().PostBridgeMessage(c.message(escapes + "AAAA" + std::to_string(i)));
        Frames(1);
        EXPECT_EQ(lines().size(), 1u) << "held back";
        // A step of 61 takes the clock past the minute during which repeats are held back.
        engine().Frame(61);
        engine().PostBridgeMessage(c.message(escapes + "AAAA"));
        Frames(1);
        said = lines();
        ASSERT_EQ(said.size(), 2u) << testing::PrintToString(said);
        // The count covers exactly the loop above; neither the first message nor the one that
        // brings the count is part of it.
        EXPECT_NE(said[1].find("(10000 more times since it was last said)"), std::string::npos) << said[1];
    }
}

TEST_F(NativeHelperTest, TheDeviceIdIsTheDevicesNotTheMachineIdItself) {
    PressItem("Print Unique Device ID");
    EXPECT_TRUE(log_.Contains("Unique Device ID = " + engine().device().deviceId));
    // The log must quote the engine's device id, and this call must give the fixed value of the
    // test setup, so the result is the same on every machine.
    EXPECT_EQ(helper_->GetUniqueDeviceID(), "00000000-0000-4000-8000-000000000000");
}

}  // namespace
