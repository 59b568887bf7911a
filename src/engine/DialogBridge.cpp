/*
 * Turns alert and survey calls into modal dialogs built from scene objects, and button presses
 * into bridge messages. Call lets the base class record the call first, then Show builds the
 * canvas, panel and buttons and keeps an entry for the dialog. A pressed button runs Answer, which
 * drops the entry, destroys the objects and posts the reply. The scene and message queue are those
 * of the current Engine, so one must exist whenever a dialog is shown or answered.
 */
#include "engine/DialogBridge.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Ui.h"

namespace eng {

namespace {

// Over the game and the debug menu, under the statistics overlay.
constexpr int kDialogSortingOrder = 500;
constexpr float kPanelWidth = 960;
constexpr float kButtonHeight = 130;

RectTransform* Place(GameObject* o, Vec2 size, Vec2 at) {
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(at);
    return rt;
}

Text* Label(Scene& s, GameObject* parent, const std::string& name, const std::string& text, int size,
            Vec2 box, Vec2 at) {
    GameObject* o = s.CreateObject(name, parent);
    Place(o, box, at);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {0.08f, 0.08f, 0.1f, 1};
    t->alignment = TextAnchor::MiddleCenter;
    return t;
}

}  // namespace

std::string DialogBridge::Call(const BridgeCall& call) {
    std::string answer = RecordingBridge::Call(call);
    const auto& a = call.args;
    if (call.operation == "ShowAlert" && a.size() == 5) {
        Dialog d{"alert", 0, a[0], a[1], {a[2], a[3]}, call.replyTo, {}};
        try {
            // stoi throws both for text that is no number and for one out of range; either way no
            // dialog opens, so no reply is sent.
            d.number = std::stoi(a[4]);
        } catch (const std::exception&) {
            Log::Warning("bridge: ShowAlert without an alert number");
            return answer;
        }
        // A lone button keeps index 1, so it still answers as the positive one.
        Show(std::move(d), a[2].empty() ? std::vector<int>{1} : std::vector<int>{0, 1});
    } else if (call.operation == "ShowViralSurvey" && a.size() == 6) {
        // The size check leaves exactly five labels after the title, which keeps indices 0 to 4 in
        // range.
        Show(Dialog{"survey", 0, a[0], "", {a.begin() + 1, a.end()}, call.replyTo, {}}, {0, 1, 2, 3, 4});
    } else if (call.operation == "ShareCustomImage" && a.size() == 3) {
        // The picture stays where it is; the message and link are what a player pastes.
        Engine::Current().clipboard().SetText(a[1].empty() ? a[0] : a[0] + " " + a[1]);
    }
    return answer;
}

void DialogBridge::Show(Dialog dialog, const std::vector<int>& indices) {
    Scene& s = Engine::Current().scene();
    const std::string id = dialog.kind == "alert" ? "Alert " + std::to_string(dialog.number) : "Survey";
    GameObject* root = s.CreateObject("Native Dialog " + id);
    // The first dialog gets 501 and later ones go above it; the remainder keeps the order within
    // 500 to 599.
    root->AddComponent<Canvas>()->sortingOrder = kDialogSortingOrder + (++shown_ % 100);
    root->AddComponent<RectTransform>()->sizeDelta = Canvas::kReferenceResolution;
    // The dialog is modal: a dimmed backdrop takes every touch beside it.
    GameObject* backdrop = s.CreateObject(id + " Backdrop", root);
    Place(backdrop, Canvas::kReferenceResolution, {0, 0});
    auto* dim = backdrop->AddComponent<Image>();
    dim->color = {0, 0, 0, 0.55f};
    dim->blocksPointer = true;

    const bool survey = dialog.kind == "survey";
    const float panelHeight = survey ? 1200 : 760;
    GameObject* panel = s.CreateObject(id + " Panel", root);
    Place(panel, {kPanelWidth, panelHeight}, {0, 0});
    panel->AddComponent<Image>()->color = {0.97f, 0.97f, 0.95f, 1};
    const float top = panelHeight / 2;
    Label(s, panel, id + " Title", dialog.title, 52, {kPanelWidth - 60, 170}, {0, top - 110});
    if (!dialog.message.empty())
        Label(s, panel, id + " Message", dialog.message, 44, {kPanelWidth - 60, 260}, {0, top - 330});

    for (size_t k = 0; k < indices.size(); ++k) {
        const int index = indices[k];
        std::string name;
        Vec2 at;
        if (survey) {
            name = "Survey Button " + std::to_string(index + 1);
            // With top at 600 the five buttons sit 170 apart, from y = 340 down to -340.
            at = {0, top - 260 - static_cast<float>(k) * (kButtonHeight + 40)};
        } else {
            name = id + (index == 0 ? " Negative Button" : " Positive Button");
            // Two buttons 420 wide at -230 and 230 leave a gap of 40 between them; a single one is
            // centred.
            const float x = indices.size() == 1 ? 0 : (index == 0 ? -230 : 230);
            at = {x, -top + 120};
        }
        GameObject* b = s.CreateObject(name, panel);
        Place(b, {survey ? 700.f : 420.f, kButtonHeight}, at);
        b->AddComponent<Image>()->color = {0.78f, 0.86f, 0.98f, 1};
        auto* button = b->AddComponent<Button>();
        Label(s, b, name + " Text", dialog.buttons[static_cast<size_t>(index)], 44,
              {survey ? 680.f : 400.f, kButtonHeight}, {0, 0});
        Handle<GameObject> rootHandle = root;
        const std::string method = survey ? "OnViralSurveyDismissed" : "OnAlertDismissed";
        // The second button of alert 7 sends "1,7"; the fourth survey button sends "3".
        const std::string argument =
            survey ? std::to_string(index) : std::to_string(index) + "," + std::to_string(dialog.number);
        const std::string replyTo = dialog.replyTo;
        // The strings are captured by value because the dialog is moved into the list below. The
        // handle turns a press into nothing once the root is gone. The bridge itself is captured
        // by pointer, so it has to outlive these callbacks.
        button->onClick = [this, rootHandle, method, argument, replyTo] {
            if (GameObject* r = rootHandle.Get()) Answer(r, method, argument, replyTo);
        };
    }
    dialog.root = root;
    dialogs_.push_back(std::move(dialog));
}

// The string arguments belong to the pressed button's callback. They stay readable after Destroy
// because objects are only removed at the end of the frame.
void DialogBridge::Answer(GameObject* root, const std::string& method, const std::string& argument,
                          const std::string& replyTo) {
    Engine& engine = Engine::Current();
    // Entries whose root vanished by other means are swept out here too.
    std::erase_if(dialogs_, [root](const Dialog& d) { return d.root.Get() == root || !d.root; });
    engine.scene().Destroy(root);
    engine.PostBridgeMessage({replyTo, method, argument});
}

// The pointers lead into dialogs_, so use them before the next Show or Answer changes that list.
std::vector<const DialogBridge::Dialog*> DialogBridge::OpenDialogs() const {
    std::vector<const Dialog*> out;
    for (const Dialog& d : dialogs_)
        if (d.root) out.push_back(&d);
    return out;
}

}  // namespace eng
