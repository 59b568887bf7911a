#pragma once
// The hidden debug menu: pages of buttons that the game entry and the plug-ins add, and the last
// log messages on screen.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class BackdoorPageController;

class BackdoorHandler : public BaseGameScript {
    ENGINE_COMPONENT(BackdoorHandler)
  public:
    using OnClickEvent = std::function<void()>;

    // Set in the scene.
    eng::Handle<eng::GameObject> MenuButtonObj;
    eng::Handle<eng::GameObject> PagesListObj;
    eng::Handle<eng::Text> LogText;
    std::string DefaultFont = "DejaVuSans";
    // Whether players see the menu button at all: the menu is for testers, so the scene shows it
    // only when the game is started for them. A hidden button is neither drawn nor pressable, and
    // with it the pages and the log it carries.
    bool IsMenuButtonShown = true;

    bool isMenuOut = false;
    float originalMenuButtonPositionX = 500;
    float outMenuButtonPositionX = -175;
    std::string myLog;
    std::deque<std::string> myLogQueue;
    int logCount = 0;
    std::vector<eng::Handle<eng::GameObject>> pageObjsList;
    float pageButtonGap = -75;

    // Page building.
    eng::GameObject* DoCreatePage(const std::string& title);
    void DoAddButton(eng::GameObject* pageObj, const std::string& text, OnClickEvent onClickMethod);
    eng::Button* DoAddButton(eng::GameObject* pageObj, const std::string& text);
    void DoAddSpacing(eng::GameObject* pageObj);
    void DoLogStatus(std::string_view logMessage);

    // Menu control.
    void DoToggleMenu();
    void DoDefaultMenu();
    void DoChoosePage(int pageIndex);
    void DoDefaultPage();
    void Init() override;
    void _RegisterEvent();
    void OnResetGame(eng::GameObject* sender);
    void OnInput(eng::GameObject* sender);
    void OnLogReceived(const std::string& logString, const std::string& stackTrace, eng::LogType type);

    // An action that calls `method` on `target` while it lives (a button must not outlive it).
    template <class T>
    static OnClickEvent Bind(T* target, void (T::*method)()) {
        eng::Handle<T> h(target);
        return [h, method] {
            if (T* t = h.Get()) (t->*method)();
        };
    }

    // The page objects whose title is `title`, if any (a re-initialisation refills it).
    BackdoorPageController* FindPage(std::string_view title) const;

  private:
    eng::GameObject* AddItem(eng::GameObject* pageObj, const std::string& text, bool withButton,
                             bool hasAction);
    eng::GameObject* MakeRect(const std::string& name, eng::GameObject* parent, eng::Vec3 anchored);
    void SlidePagesListTo(float x);

    // The log subscription; a copy of the component does not share it.
    struct LogSubscription {
        int token = 0;
        LogSubscription() = default;
        LogSubscription(const LogSubscription&) {}
        LogSubscription& operator=(const LogSubscription&) { return *this; }
        ~LogSubscription() { Reset(); }
        void Reset() {
            if (token) eng::Log::RemoveListener(token);
            token = 0;
        }
    };
    LogSubscription logSubscription_;
};
