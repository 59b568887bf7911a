/*
 * Collects the state of the running game into one JSON value and turns it into text.
 * BuildStateDump starts with the engine's clock, then adds a section for each handler it can
 * reach, built by Flags, Level, Audio and Menu. A handler that is absent leaves its key out
 * instead of writing null, so readers must test for the key.
 */
#include "scene/StateDump.h"

#include "economy/AdHandler.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "presentation/AudiosHandler.h"
#include "puzzle/LevelSaver.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/Serialization.h"
#include "tech/TechHandler.h"

namespace scene {

namespace {
using json = nlohmann::ordered_json;

// The ordered JSON type keeps keys in the order they are set, so moving a line here changes the
// text of the dump.
json Flags(const GameSaver& s) {
    json f = json::object();
    f["isDrag"] = s.isDrag;
    f["isGameReady"] = s.isGameReady;
    f["isGameReadyBlocked"] = s.isGameReadyBlocked;
    f["isGameReadyAnimating"] = s.isGameReadyAnimating;
    f["isGameStart"] = s.isGameStart;
    f["isGameStartBlocked"] = s.isGameStartBlocked;
    f["isGameStartAnimating"] = s.isGameStartAnimating;
    f["isGameEnd"] = s.isGameEnd;
    f["isGameEndBlocked"] = s.isGameEndBlocked;
    f["isGameEndAnimating"] = s.isGameEndAnimating;
    f["isGameEndFailed"] = s.isGameEndFailed;
    f["isGameEndingReward"] = s.isGameEndingReward;
    f["isFeverActive"] = s.isFeverActive;
    f["isFeverSkilling"] = s.isFeverSkilling;
    f["isGameTutorialing"] = s.isGameTutorialing;
    return f;
}

const char* GoalName(LevelGoalType t) { return EnumDescription(t); }

json Level(const LevelSaver& ls) {
    json l = json::object();
    l["nowLevel"] = ls.GetNowLevel();
    LevelContent content = ls.GetNowLevelContent();
    // Made before the null test, so a level without a goal list still reports an empty array.
    json goals = json::array();
    if (content.goalsList)
        for (const auto& [type, remaining] : *content.goalsList)
            goals.push_back(json{{"type", GoalName(type)}, {"remaining", remaining}});
    l["goalsList"] = std::move(goals);
    l["NowMoveSteps"] = ls.NowMoveSteps;
    return l;
}

json Audio(const AudiosHandler& a) {
    json sources = json::array();
    // The list ends at the first index for which GetSource returns null, so the handler needs no
    // separate count.
    for (size_t i = 0; auto* src = a.GetSource(i); ++i) {
        json j = json::object();
        j["index"] = i;
        // Both branches are wrapped in json to give the conditional one type; a source without a
        // clip is written as null.
        j["clip"] = src->clip() ? json(src->clip()->name) : json(nullptr);
        j["playing"] = src->isPlaying();
        j["paused"] = src->isPaused();
        j["volume"] = src->volume();
        j["pitch"] = src->pitch();
        j["loop"] = src->loop();
        j["pan"] = src->panStereo();
        sources.push_back(std::move(j));
    }
    return json{{"sfxEnabled", a.isSfxEnabled()}, {"bgmEnabled", a.isBgmEnabled()}, {"sources", std::move(sources)}};
}

// Reads the menu through handles that may be empty: a missing button or list drops its position
// key, and a missing page is skipped. Use a page's "index" to identify it, because skipped pages
// shift the positions in the array.
json Menu(const BackdoorHandler& m) {
    json menu = json::object();
    menu["isMenuOut"] = m.isMenuOut;
    if (auto* b = m.MenuButtonObj.Get()) menu["menuButtonX"] = b->localPosition().x;
    if (auto* l = m.PagesListObj.Get())
        if (auto* rt = l->GetComponent<eng::RectTransform>()) menu["pagesListX"] = rt->anchoredPosition().x;
    json pages = json::array();
    for (auto& h : m.pageObjsList) {
        auto* page = h.Get();
        auto* pc = page ? page->GetComponent<BackdoorPageController>() : nullptr;
        if (!pc) continue;
        json p = json::object();
        p["index"] = pc->PageIndex;
        p["title"] = pc->Title;
        p["object"] = page->name();
        auto* list = pc->ButtonsListObj.Get();
        p["shown"] = list && list->activeSelf();
        json items = json::array();
        for (auto& ih : pc->ButtonObjsList) {
            auto* item = ih.Get();
            // A handle can still lead to an object already marked as destroyed, so both cases are
            // tested to keep removed items out.
            if (!item || item->IsDestroyed()) continue;
            json it = json::object();
            auto* rt = item->GetComponent<eng::RectTransform>();
            // An item without a Button component is taken as a gap between buttons and gets
            // "spacing" in place of a name, label and action.
            if (auto* btn = item->GetComponent<eng::Button>()) {
                it["object"] = item->name();
                if (auto* label = item->GetComponentInChildren<eng::Text>(true)) it["label"] = label->text;
                // Records only whether a click handler is set; it is not called.
                it["action"] = static_cast<bool>(btn->onClick);
            } else {
                it["spacing"] = true;
            }
            if (rt) it["y"] = rt->anchoredPosition().y;
            items.push_back(std::move(it));
        }
        p["items"] = std::move(items);
        pages.push_back(std::move(p));
    }
    menu["pages"] = std::move(pages);
    json log = json::array();
    for (auto& e : m.myLogQueue) log.push_back(e);
    menu["logCount"] = m.logCount;
    menu["log"] = std::move(log);
    return menu;
}
}  // namespace

json BuildStateDump(const GameHandler* game) {
    json d = json::object();
    eng::Engine& engine = eng::Engine::Current();
    d["frame"] = engine.time().frameCount;
    d["time"] = engine.time().time;
    d["timeScale"] = engine.time().timeScale;
    // With no game the dump still holds the clock values, and the database too if the datastore
    // handler exists.
    GameSaver* saver = game ? game->GetGameSaver() : nullptr;
    if (saver) {
        d["flags"] = Flags(*saver);
        d["nowGamingScore"] = saver->GetNowGamingScore();
        d["nowBestScore"] = saver->GetNowBestScore();
        d["nowFeverTimeNeededCount"] = saver->GetNowFeverTimeNeededCount();
    }
    if (saver) {
        if (auto* ls = saver->GetLevelSaver()) d["level"] = Level(*ls);
        if (auto* ads = saver->GetAdHandler()) d["FinalLevelRewardingGem"] = ads->FinalLevelRewardingGem;
        if (auto* audio = saver->GetAudiosHandler()) d["audio"] = Audio(*audio);
    }
    if (auto* ds = TechHandler::DatastoreHandler())
        d["GameDatabase"] = json::parse(tech::SerializeJson(ds->GameDatabase()));
    if (saver)
        if (auto* menu = saver->GetBackdoorHandler()) d["debugMenu"] = Menu(*menu);
    return d;
}

// The false argument leaves non-ASCII characters as UTF-8 instead of escaping them. The replace
// handler turns invalid bytes, say in a log line, into the replacement character, where the
// default handler would throw and lose the whole dump.
std::string StateDumpText(const GameHandler* game) { return BuildStateDump(game).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n"; }

}  // namespace scene
