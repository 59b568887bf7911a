/*
 * Builds the JSON fragments for the stats overlay and for the native helper with the engine's
 * platform services. Services are probed with dynamic_cast, so details appear only for the kinds
 * that record them.
 */
#include "scene/TechDump.h"

#include "engine/DialogBridge.h"
#include "engine/Engine.h"
#include "tech/NativeHelperHandler.h"
#include "tech/StatsGUIHandler.h"
#include "tech/StatsHandler.h"

namespace scene {

using json = nlohmann::ordered_json;

json StatsOverlayDump(const StatsHandler& stats) {
    json j = json::object();
    const StatsGUIHandler* overlay = stats.Overlay();
    j["enabled"] = overlay && overlay->enabled();
    j["canShowFps"] = stats.canShowFps;
    j["canShowMemory"] = stats.canShowMemory;
    // The red channel alone tells the two colours apart, and a missing overlay counts as black.
    const bool black = !overlay || overlay->guiStyle.textColor.r == 0;
    j["textColor"] = black ? "black" : "white";
    j["fontSize"] = overlay ? overlay->guiStyle.fontSize : 0;
    // The FPS line only: the memory figures are the machine's, not the game's, and would make
    // two runs' dumps differ.
    if (overlay && stats.canShowFps) j["fps"] = FormatFixed(overlay->m_FPS, 2, 1);
    return j;
}

json NativeHelperDump(const NativeHelperHandler& helper) {
    eng::Engine& engine = eng::Engine::Current();
    json j = json::object();
    json dialogs = json::array();
    json calls = json::array();
    // This cast and the one for calls are independent: a bridge may be either kind, both or
    // neither, and an array whose cast fails stays empty.
    if (auto* bridge = dynamic_cast<eng::DialogBridge*>(&engine.bridge())) {
        for (const auto* d : bridge->OpenDialogs())
            dialogs.push_back({{"kind", d->kind},
                               {"number", d->number},
                               {"title", d->title},
                               {"message", d->message},
                               {"buttons", d->buttons}});
    }
    if (auto* rec = dynamic_cast<eng::RecordingBridge*>(&engine.bridge()))
        for (const auto& c : rec->calls) calls.push_back({{"operation", c.operation}, {"args", c.args}});
    j["openDialogs"] = std::move(dialogs);
    j["alertIdx"] = helper.alertIdx;
    j["isAppStoreOpened"] = helper.isAppStoreOpened;
    j["bridgeCalls"] = std::move(calls);
    json urls = json::array();
    // Replaces the empty array with the recorded list; other openers leave it empty.
    if (auto* opener = dynamic_cast<eng::RecordingUrlOpener*>(&engine.urls())) urls = opener->opened;
    j["urls"] = std::move(urls);
    // Unlike urls, this key is absent when the clipboard keeps no record.
    if (auto* clip = dynamic_cast<eng::RecordingClipboard*>(&engine.clipboard())) j["clipboard"] = clip->text;
    const eng::TextEntry& entry = engine.textEntry();
    // The text is given only while the entry is open, so leftovers of a closed one do not show.
    j["keyboard"] = {{"open", entry.state() == eng::TextEntry::State::Open},
                     {"text", entry.state() == eng::TextEntry::State::Open ? entry.text() : std::string()},
                     {"watching", helper.KeyboardWatchRunning()}};
    return j;
}

}  // namespace scene
