/*
 * Builds a debug menu out of scene objects and mirrors the engine log into a text label. Callers
 * create a page with DoCreatePage, then hand the returned object to DoAddButton or DoAddSpacing,
 * which stack items in that page's hidden list. A click on a page's button reaches DoChoosePage,
 * which shows that list and slides the whole pages list sideways; DoDefaultPage undoes both. The
 * menu button and the pages list move separately, and isMenuOut records whether the menu is open.
 * Init closes the menu, then subscribes it to game reset, input and the log.
 */
#include "tech/BackdoorHandler.h"

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "shell/EventHandler.h"
#include "shell/Registry.h"
#include "tech/BackdoorPageController.h"

namespace {
// Every label at least the smallest size a player reads (40 canvas pixels), dark on the light
// button faces; a button with nothing behind it yet in a darker grey that still reads.
constexpr eng::Vec2 kItemSize{600, 64};
constexpr int kLabelFontSize = 40;
constexpr float kPageTitleShift = 90;
constexpr eng::Rgba kLabelColor{0, 0, 0, 1};
constexpr eng::Rgba kInactiveLabelColor{0.36f, 0.36f, 0.38f, 1};
constexpr float kPageX = 450;
constexpr float kItemX = 650;
constexpr float kSlideSeconds = 0.25f;
// Cancels out kItemX: a page sits at 450 and its items 650 further on, at 1100, so a list moved to
// -650 puts the items at 450, where the page buttons were, and those buttons at -200.
constexpr float kChosenPageListX = -650;
constexpr size_t kMaxLogEntries = 100;
}  // namespace

eng::GameObject* BackdoorHandler::MakeRect(const std::string& name, eng::GameObject* parent,
                                           eng::Vec3 anchored) {
    eng::GameObject* obj = eng::Engine::Current().scene().CreateObject(name, parent);
    auto* rt = obj->AddComponent<eng::RectTransform>();
    rt->sizeDelta = kItemSize;
    rt->SetAnchoredPosition3D(anchored);
    return obj;
}

// Titles are the identity of a page and must match exactly. Pages whose object is gone are
// skipped, so their title can be registered again.
BackdoorPageController* BackdoorHandler::FindPage(std::string_view title) const {
    for (auto& h : pageObjsList)
        if (auto* page = h.Get())
            if (auto* pc = page->GetComponent<BackdoorPageController>(); pc && pc->Title == title) return pc;
    return nullptr;
}

eng::GameObject* BackdoorHandler::DoCreatePage(const std::string& title) {
    // A second registration of the same page (the game re-initialising) refills the page it
    // made the first time instead of appending a duplicate.
    if (BackdoorPageController* existing = FindPage(title)) {
        for (auto& item : existing->ButtonObjsList)
            if (auto* o = item.Get()) eng::Engine::Current().scene().Destroy(o);
        // AddItem places items by the size of this list, so emptying it makes the refilled page
        // start again from the top slot.
        existing->ButtonObjsList.clear();
        return existing->gameObject();
    }
    // Taken before the page is appended, so it equals the page's place in pageObjsList. Entries
    // are not removed here, even for destroyed pages, which keeps each index unique for
    // DoChoosePage.
    int index = static_cast<int>(pageObjsList.size());
    eng::GameObject* parent = PagesListObj.Get();
    eng::GameObject* page =
        MakeRect("Page " + std::to_string(index) + " " + title, parent, {kPageX, pageButtonGap * index, 0});
    auto* pc = page->AddComponent<BackdoorPageController>();
    pc->PageIndex = index;
    pc->Title = title;

    eng::GameObject* list = MakeRect(title + " Buttons List", page, {0, 0, 0});
    list->SetActive(false);
    pc->ButtonsListObj = list;

    eng::GameObject* button = MakeRect(title + " Button", page, {0, 0, 0});
    button->AddComponent<eng::Image>();
    auto* b = button->AddComponent<eng::Button>();
    pc->PageButtonObj = button;
    // The open menu slides the page buttons partly past the screen's left edge: the title keeps
    // to the part that stays on screen.
    eng::GameObject* label = MakeRect(title + " Text", button, {kPageTitleShift, 0, 0});
    // Narrowed by twice the shift, 600 - 2 * 90 = 420, so a label moved 90 to the right does not
    // stick out past the button's right edge.
    label->GetComponent<eng::RectTransform>()->sizeDelta = {kItemSize.x - 2 * kPageTitleShift, kItemSize.y};
    auto* text = label->AddComponent<eng::Text>();
    text->text = title;
    text->font = DefaultFont;
    text->fontSize = kLabelFontSize;
    text->alignment = eng::TextAnchor::MiddleCenter;
    text->color = kLabelColor;

    // The click holds a handle instead of a bare pointer, so a button that outlives the menu does
    // nothing when pressed.
    eng::Handle<BackdoorHandler> self = this;
    b->onClick = [self, title, index] {
        if (auto* m = self.Get()) {
            m->DoLogStatus(title + " Command Sent");
            m->DoChoosePage(index);
        }
    };
    pageObjsList.emplace_back(page);
    return page;
}

// Appends one item to a page and returns it, or nullptr when the object is null, is not a page or
// has lost its list. hasAction only picks the label colour; wiring the click is left to the
// caller.
eng::GameObject* BackdoorHandler::AddItem(eng::GameObject* pageObj, const std::string& text, bool withButton,
                                          bool hasAction) {
    auto* pc = pageObj ? pageObj->GetComponent<BackdoorPageController>() : nullptr;
    if (!pc || !pc->ButtonsListObj) return nullptr;
    // The count before appending gives the slot: the third item lands at twice pageButtonGap.
    // Spacings are counted too, which is how an empty item leaves a gap.
    float y = pageButtonGap * static_cast<float>(pc->ButtonObjsList.size());
    eng::GameObject* item =
        MakeRect(withButton ? text + " Button" : "", pc->ButtonsListObj.Get(), {kItemX, y, 0});
    pc->ButtonObjsList.emplace_back(item);
    if (!withButton) return item;
    item->AddComponent<eng::Image>();
    item->AddComponent<eng::Button>();
    eng::GameObject* label = MakeRect(text + " Text", item, {0, 0, 0});
    auto* t = label->AddComponent<eng::Text>();
    t->text = text;
    t->font = DefaultFont;
    t->fontSize = kLabelFontSize;
    t->alignment = eng::TextAnchor::MiddleCenter;
    t->color = hasAction ? kLabelColor : kInactiveLabelColor;
    return item;
}

void BackdoorHandler::DoAddButton(eng::GameObject* pageObj, const std::string& text,
                                  OnClickEvent onClickMethod) {
    eng::GameObject* item = AddItem(pageObj, text, true, true);
    if (!item) return;
    eng::Handle<BackdoorHandler> self = this;
    // The command is logged before it runs, so the log shows it ahead of whatever the action
    // writes. The action runs even if the menu is gone, and an empty one is skipped.
    item->GetComponent<eng::Button>()->onClick = [self, text, onClickMethod] {
        if (auto* m = self.Get()) m->DoLogStatus(text + " Command Sent");
        if (onClickMethod) onClickMethod();
    };
}

// Adds a button with no click action and the greyed label. The caller may set onClick on the
// result, which is nullptr when the page was not usable.
eng::Button* BackdoorHandler::DoAddButton(eng::GameObject* pageObj, const std::string& text) {
    eng::GameObject* item = AddItem(pageObj, text, true, false);
    return item ? item->GetComponent<eng::Button>() : nullptr;
}

void BackdoorHandler::DoAddSpacing(eng::GameObject* pageObj) {
    AddItem(pageObj, "", false, false);
}

void BackdoorHandler::DoLogStatus(std::string_view logMessage) {
    Registry::SendSystemInfo(std::string("Backdoor Handler : ").append(logMessage));
}

void BackdoorHandler::DoToggleMenu() {
    eng::GameObject* button = MenuButtonObj.Get();
    auto& tweens = eng::Engine::Current().tweens();
    // A slide still under way is stopped first; otherwise two tweens would drive the same x when
    // the menu is toggled quickly.
    if (button) tweens.Cancel(button);
    if (isMenuOut) {
        isMenuOut = false;
        if (button)
            tweens.MoveLocalX(button, originalMenuButtonPositionX, kSlideSeconds)
                .SetEase(eng::Ease::InOutCubic);
        DoDefaultPage();
    } else {
        isMenuOut = true;
        if (button)
            tweens.MoveLocalX(button, outMenuButtonPositionX, kSlideSeconds).SetEase(eng::Ease::InOutCubic);
    }
}

// Closes the menu at once, with the button jumping to its resting x, whatever state it was in. The
// running slide is cancelled first, since it would go on moving the button afterwards. The pages
// list still slides back.
void BackdoorHandler::DoDefaultMenu() {
    isMenuOut = false;
    if (eng::GameObject* button = MenuButtonObj.Get()) {
        eng::Engine::Current().tweens().Cancel(button);
        eng::Vec3 p = button->localPosition();
        button->SetLocalPosition({originalMenuButtonPositionX, p.y, p.z});
    }
    DoDefaultPage();
}

void BackdoorHandler::SlidePagesListTo(float x) {
    eng::GameObject* list = PagesListObj.Get();
    if (!list) return;
    auto* rt = list->GetComponent<eng::RectTransform>();
    if (!rt) return;
    auto& tweens = eng::Engine::Current().tweens();
    tweens.Cancel(list);
    eng::Handle<eng::RectTransform> target = rt;
    // Starts from the current x, so a slide interrupted halfway continues without a jump. Each
    // step reads y and z afresh and replaces x alone.
    tweens.Value(list, rt->anchoredPosition().x, x, kSlideSeconds, [target](float v) {
        if (auto* r = target.Get()) {
            eng::Vec3 a = r->anchoredPosition3D();
            r->SetAnchoredPosition3D({v, a.y, a.z});
        }
    });
}

// Shows the items of the page with this index and hides those of the others, so at most one list
// is visible. An index that no page has hides them all, yet the list still slides.
void BackdoorHandler::DoChoosePage(int pageIndex) {
    if (eng::GameObject* list = PagesListObj.Get()) eng::Engine::Current().tweens().Cancel(list);
    for (auto& h : pageObjsList)
        if (auto* page = h.Get())
            if (auto* pc = page->GetComponent<BackdoorPageController>())
                if (auto* items = pc->ButtonsListObj.Get()) items->SetActive(pc->PageIndex == pageIndex);
    SlidePagesListTo(kChosenPageListX);
}

void BackdoorHandler::DoDefaultPage() {
    if (eng::GameObject* list = PagesListObj.Get()) eng::Engine::Current().tweens().Cancel(list);
    for (auto& h : pageObjsList)
        if (auto* page = h.Get())
            if (auto* pc = page->GetComponent<BackdoorPageController>())
                if (auto* items = pc->ButtonsListObj.Get()) items->SetActive(false);
    SlidePagesListTo(0);
}

void BackdoorHandler::Init() {
    // Hides only the button: the pages, the event handlers and the log capture are set up either
    // way.
    if (eng::GameObject* button = MenuButtonObj.Get()) button->SetActive(IsMenuButtonShown);
    DoDefaultMenu();
    _RegisterEvent();
    BaseGameScript::Init();
}

void BackdoorHandler::_RegisterEvent() {
    using E = EventHandler;
    E::GameResetEvent.Add(E::Bind<E::GameDelegate>(this, &BackdoorHandler::OnResetGame));
    E::InputEvent.Add(E::Bind<E::InputDelegate>(this, &BackdoorHandler::OnInput));
    // One capture per menu, however often the game re-initialises.
    if (!logSubscription_.token) {
        logSubscription_.token = eng::Log::AddListener(
            [this](const std::string& m, const std::string& s, eng::LogType t) { OnLogReceived(m, s, t); });
    }
}

void BackdoorHandler::OnResetGame(eng::GameObject*) {
    DoDefaultMenu();
}

void BackdoorHandler::OnInput(eng::GameObject*) {
    // Input may only close the menu. Without this check the toggle would open it on a touch during
    // play.
    if (isMenuOut) DoToggleMenu();
}

void BackdoorHandler::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                    eng::LogType type) {
    // Counts messages, not queue entries, and is not reset when old ones are dropped, so the
    // numbers shown keep rising.
    ++logCount;
    myLogQueue.push_back("\n" + std::to_string(logCount) + ". [" + eng::LogTypeName(type) +
                         "] : " + logString);
    // An exception takes two entries: with 100 already queued it makes 102, and the loop below
    // drops the oldest two.
    if (type == eng::LogType::Exception) myLogQueue.push_back("\n" + stackTrace);
    // Dropped after an exception's stack trace is in too, so the queue never grows past its size
    // however many exceptions come.
    while (myLogQueue.size() > kMaxLogEntries) myLogQueue.pop_front();
    // Rebuilt from the queue for each message, because entries may have just left its front and
    // appending alone would keep their text.
    myLog.clear();
    for (auto& e : myLogQueue) myLog += e;
    if (eng::Text* label = LogText.Get()) label->text = myLog;
}
