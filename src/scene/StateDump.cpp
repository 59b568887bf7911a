/*
 * Turns a running game's state into one ordered JSON object. BuildStateDump is the root: it reads
 * the current engine and the game's saver, passes subsystems to small helpers that each return a
 * JSON fragment, and files the fragments under fixed keys. The keys keep the order in which they
 * are assigned, so moving an assignment changes the text of the dump. An absent subsystem either
 * leaves its key out or yields null, an empty value or false, depending on the helper.
 * StateDumpText is the same tree as text, and BasePressPoint is shared with callers outside this
 * file.
 */
#include "scene/StateDump.h"

#include <cmath>

#include "economy/AdHandler.h"
#include "engine/Audio.h"
#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "presentation/AudiosHandler.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/IdleHint.h"
#include "presentation/SettingsPanel.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/BatteryGroupController.h"
#include "puzzle/BoardScene.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/UIGoalController.h"
#include "scene/DormantDump.h"
#include "scene/EconomyDump.h"
#include "scene/TechDump.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/BackdoorPageController.h"
#include "tech/DatastoreHandler.h"
#include "tech/Serialization.h"
#include "tech/TechHandler.h"

namespace scene {

namespace {
using json = nlohmann::ordered_json;

// Copies the flags one by one under the fields' own names; a flag added to GameSaver appears in
// the dump only once it gets a line here.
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

const char* GoalName(LevelGoalType t) {
    return EnumDescription(t);
}

json Level(const LevelSaver& ls) {
    json l = json::object();
    l["nowLevel"] = ls.GetNowLevel();
    LevelContent content = ls.GetNowLevelContent();
    // Without a goals list the array stays empty, so the goalsList key is written either way.
    json goals = json::array();
    if (content.goalsList)
        for (const auto& [type, remaining] : *content.goalsList)
            goals.push_back(json{{"type", GoalName(type)}, {"remaining", remaining}});
    l["goalsList"] = std::move(goals);
    l["NowMoveSteps"] = ls.NowMoveSteps;
    // Which deal the level was laid out with (see puzzle/LevelDeal.h).
    const puzzle::DealChoice& deal = ls.NowDeal();
    l["deal"] = json{{"attempt", deal.attempt}, {"candidate", deal.candidate}, {"seed", deal.seed}};
    return l;
}

json Audio(const AudiosHandler& a) {
    json sources = json::array();
    // The walk ends at the first index for which GetSource returns null, so it relies on sources
    // being numbered from 0 without gaps and on a null past the last one.
    for (size_t i = 0; auto* src = a.GetSource(i); ++i) {
        json j = json::object();
        j["index"] = i;
        // A source with no clip is written as null. Both arms are wrapped in json because the
        // conditional needs one common type.
        j["clip"] = src->clip() ? json(src->clip()->name) : json(nullptr);
        j["playing"] = src->isPlaying();
        j["paused"] = src->isPaused();
        j["volume"] = src->volume();
        j["pitch"] = src->pitch();
        j["loop"] = src->loop();
        j["pan"] = src->panStereo();
        sources.push_back(std::move(j));
    }
    return json{
        {"sfxEnabled", a.isSfxEnabled()}, {"bgmEnabled", a.isBgmEnabled()}, {"sources", std::move(sources)}};
}

json Menu(const BackdoorHandler& m) {
    json menu = json::object();
    menu["isMenuOut"] = m.isMenuOut;
    // The two positions are written only while their objects exist, so a reader must allow for the
    // keys being absent.
    if (auto* b = m.MenuButtonObj.Get()) menu["menuButtonX"] = b->localPosition().x;
    if (auto* l = m.PagesListObj.Get())
        if (auto* rt = l->GetComponent<eng::RectTransform>()) menu["pagesListX"] = rt->anchoredPosition().x;
    json pages = json::array();
    for (auto& h : m.pageObjsList) {
        auto* page = h.Get();
        auto* pc = page ? page->GetComponent<BackdoorPageController>() : nullptr;
        // A page whose object or controller is gone is skipped, so a page's place in this array
        // can differ from its number. The index field carries the controller's own PageIndex for
        // that reason.
        if (!pc) continue;
        json p = json::object();
        p["index"] = pc->PageIndex;
        p["title"] = pc->Title;
        p["object"] = page->name();
        auto* list = pc->ButtonsListObj.Get();
        // This is the list's own active flag and ignores its parents, so a page can count as shown
        // while something above it is inactive.
        p["shown"] = list && list->activeSelf();
        json items = json::array();
        for (auto& ih : pc->ButtonObjsList) {
            auto* item = ih.Get();
            // A handle may still resolve to an object that is already marked destroyed; such an
            // item is left out so the dump lists just the live ones.
            if (!item || item->IsDestroyed()) continue;
            json it = json::object();
            auto* rt = item->GetComponent<eng::RectTransform>();
            // An item with a Button is written as an entry with its name, label and action; one
            // without is taken to be a gap between entries and gets only the spacing mark. Both
            // get a y when they have a RectTransform.
            if (auto* btn = item->GetComponent<eng::Button>()) {
                it["object"] = item->name();
                if (auto* label = item->GetComponentInChildren<eng::Text>(true)) it["label"] = label->text;
                // A callback cannot be written as JSON, so this records just whether one is
                // attached.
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
// The settings panel: whether it is out, its three switches, and whether it offers a restart.
json Settings(const SettingsPanel& p) {
    json j = json::object();
    j["isPanelOut"] = p.isPanelOut;
    j["soundEffects"] = p.IsSoundEffectsOn();
    j["music"] = p.IsMusicOn();
    j["vibration"] = p.IsVibrationOn();
    const eng::GameObject* restart = p.RestartLevelButtonObj.Get();
    // Uses the state in the hierarchy, so the button reads as false when a parent is inactive, and
    // also when the handle is empty.
    j["restartLevelButton"] = restart && restart->activeInHierarchy();
    return j;
}

// The haptic pulses played so far, when the haptics service keeps a record (headless and the
// desktop window do): how many in all and of each kind.
json Haptics(eng::Haptics& haptics) {
    // Any other haptics service gives null, which keeps "no record is kept" apart from a record
    // with a total of 0.
    auto* recording = dynamic_cast<eng::RecordingHaptics*>(&haptics);
    if (!recording) return nullptr;
    // The recording keeps only the latest pulses but counts every one: the figures come from the
    // counts, so a long run is not under-counted. The kinds are listed in the order they were
    // first played, as far as the latest pulses show it; kinds none of whose pulses are still
    // among them follow in their own order.
    json byType = json::object();
    // Emplace leaves an existing key alone, so repeats of a kind neither move it nor change its
    // figure. With the latest pulses A, B, A and counts A 5 and B 2, the result is A: 5, B: 2.
    for (eng::HapticType t : recording->played) byType.emplace(eng::HapticTypeName(t), recording->Count(t));
    // Adds the kinds that have a count but are no longer among the latest pulses. For kinds
    // already added above, emplace does nothing, so this pass cannot reorder them.
    for (size_t i = 0; i < eng::kHapticTypeCount; ++i) {
        const auto t = static_cast<eng::HapticType>(i);
        if (recording->Count(t) > 0) byType.emplace(eng::HapticTypeName(t), recording->Count(t));
    }
    return json{{"played", recording->Total()}, {"byType", std::move(byType)}};
}

// True only if the object exists and its parents are active too, so an element inside a hidden
// group reads as not shown.
bool Shown(const eng::Handle<eng::GameObject>& h) {
    eng::GameObject* o = h.Get();
    return o && o->activeInHierarchy();
}
// Works for any component with a text member. A missing component gives an empty string, the same
// as a label that holds no text.
template <class T>
std::string TextOf(const eng::Handle<T>& h) {
    auto* t = h.Get();
    return t ? t->text : std::string();
}

// Rounds each of the four numbers on its own to keep fractions out of the dump. The rounded corner
// plus the rounded width can therefore miss the rounded far edge by a point: x 0.4 and w 0.4 give
// 0 and 0, though the edge at 0.8 rounds to 1.
json RectJson(const eng::Rect& r) {
    return json::array({std::round(r.x), std::round(r.y), std::round(r.w), std::round(r.h)});
}

// Where the screen's safe area and the in-game top row and bottom bar lie, in canvas points
// (x, y of the bottom-left corner, width, height).
json Layout(eng::Engine& engine, const GUIHandler& g) {
    json l = json::object();
    l["safeArea"] = RectJson(engine.canvasScaler().SafeCanvasRect());
    // A missing object, or one without a RectTransform, becomes null instead of a rectangle of
    // zeros.
    auto rectOf = [](const eng::GameObject* o) -> json {
        const auto* rt = o ? o->GetComponent<eng::RectTransform>() : nullptr;
        return rt ? RectJson(rt->CanvasRect()) : json();
    };
    // Steps from a component handle to its object, which rectOf expects. GamingMoneyObj already
    // refers to an object, so it is passed on directly below.
    auto objOf = [](const auto& h) -> const eng::GameObject* {
        return h.Get() ? h.Get()->gameObject() : nullptr;
    };
    l["levelText"] = rectOf(objOf(g.GamingNowLevelAmountText));
    l["money"] = rectOf(g.GamingMoneyObj.Get());
    l["feverBar"] = rectOf(objOf(g.GamingFeverTimeImage));
    l["feverIcon"] = rectOf(objOf(g.GamingFeverTimeIconImage));
    return l;
}

// What the screens show: which groups are up, their texts, the hint on screen.
json Screens(const GUIHandler& g) {
    json sc = json::object();
    sc["home"] = Shown(g.HomeUIGroup);
    sc["gaming"] = Shown(g.GamingUIGroup);
    sc["result"] = Shown(g.ResultUIGroup);
    sc["overlayProgressBar"] = Shown(g.FixedProgressBarObj);
    json slots = json::array();
    for (auto& t : g.HomeLevelSlotTextsList) slots.push_back(TextOf(t));
    sc["homeSlots"] = std::move(slots);
    // Gives 1 or 0 so that three calls add up to a star count. It tests the image's own enabled
    // flag, not its parents, so stars are counted even while their screen is hidden.
    auto lit = [](const eng::Handle<eng::Image>& h) { return h.Get() && h.Get()->enabled() ? 1 : 0; };
    json slotStars = json::array();
    // The list is flat, three images to a slot. Seven images give two entries, from 0 and 3, and
    // the odd one is ignored. The test adds to i instead of subtracting from size(), which is
    // unsigned and would wrap round for a list shorter than three.
    for (size_t i = 0; i + 3 <= g.HomeLevelSlotStarImagesList.size(); i += 3)
        slotStars.push_back(lit(g.HomeLevelSlotStarImagesList[i]) +
                            lit(g.HomeLevelSlotStarImagesList[i + 1]) +
                            lit(g.HomeLevelSlotStarImagesList[i + 2]));
    sc["homeSlotStars"] = std::move(slotStars);
    sc["levelText"] = TextOf(g.GamingNowLevelAmountText);
    sc["progressText"] = TextOf(g.GamingProgressText);
    sc["scoreStars"] = lit(g.GamingStar001Image) + lit(g.GamingStar002Image) + lit(g.GamingStar003Image);
    sc["scoreText"] = TextOf(g.GamingScoreText);
    sc["movesText"] = TextOf(g.GamingNowMoveStepsText);
    json cards = json::array();
    for (auto& [type, w] : g.NowUIGoalControllersList)
        if (auto* widget = w.Get())
            cards.push_back(
                json{{"type", GoalName(type)},
                     {"amount", widget->GoalAmountText.Get() ? widget->GoalAmountText.Get()->text : ""},
                     {"done", widget->IsGoalDone()}});
    sc["goalCards"] = std::move(cards);
    const eng::Text* broadcast = g.FixedBroadcastText.Get();
    // The label can keep its text while fully transparent, so a broadcast counts only while its
    // alpha is above 0.
    sc["broadcast"] = broadcast && broadcast->color.a > 0 ? broadcast->text : "";
    int hint = -1;
    // There is no early exit, so if several hints are up the highest index wins: with 1 and 3
    // shown the result is 3. With none shown it stays -1.
    for (size_t i = 0; i < g.FixedTutorialObjsList.size(); ++i)
        if (Shown(g.FixedTutorialObjsList[i])) hint = static_cast<int>(i);
    sc["tutorialHint"] = hint;
    sc["resultTitle"] = TextOf(g.ResultGameOverText);
    // The prompt's text is reported only while its own object is active; otherwise it is empty,
    // whatever the label still holds.
    sc["resultPrompt"] =
        g.ResultTapToRetryText.Get() && g.ResultTapToRetryText.Get()->gameObject()->activeSelf()
            ? TextOf(g.ResultTapToRetryText)
            : "";
    sc["resultScore"] = TextOf(g.ResultScoreText);
    sc["resultBest"] = TextOf(g.ResultBestText);
    sc["resultStars"] = lit(g.ResultStar001Image) + lit(g.ResultStar002Image) + lit(g.ResultStar003Image);
    sc["resultMoney"] = TextOf(g.ResultMoneyText);
    sc["nextLevelButton"] = Shown(g.ResultNextLevelButtonObj);
    return sc;
}

// A base as "x,y#i": its group's grid position and its place in the group.
json BaseName(const BatteryBaseController* base) {
    // No base gives null, while a base that has no group, or that its group does not list, gives
    // "?". The place counts from 0, so the second base of a group ends in #1.
    if (!base) return nullptr;
    BatteryGroupController* g = base->NowConnectedBatteryGroupController.Get();
    if (!g) return "?";
    for (size_t i = 0; i < g->batteryBaseControllersList.size(); ++i)
        if (g->batteryBaseControllersList[i].Get() == base)
            return std::to_string(g->PositionX) + "," + std::to_string(g->PositionY) + "#" +
                   std::to_string(i);
    return "?";
}

// The idle hint: whether it may show at all, whether it is up, the exchange it shows (bases named
// as the board's are) and where the hand's fingertip is, in canvas points.
json IdleHintDump(const IdleHint& h) {
    json j = json::object();
    j["enabled"] = h.IsHintEnabled;
    j["shown"] = h.IsShown();
    const auto& shown = h.ShownExchange();
    // ShownExchange may be empty, and then from, to and hand are all null. A base that has gone
    // since also gives null, through BaseName.
    j["from"] = shown ? BaseName(shown->from.Get()) : json(nullptr);
    j["to"] = shown ? BaseName(shown->to.Get()) : json(nullptr);
    j["hand"] =
        shown ? json::array({std::round(h.HandPoint().x), std::round(h.HandPoint().y)}) : json(nullptr);
    return j;
}

}  // namespace

// Sits between the two unnamed namespaces because the header declares it for other files; Board
// below uses it for the screen field.
eng::Vec2 BasePressPoint(const BatteryBaseController& base) {
    const eng::Camera* c = eng::FindMainCamera(eng::Engine::Current().scene());
    // With no main camera there is nothing to project with, and the result is a default Vec2.
    if (!c) return {};
    // A base's origin is the middle of its seated battery.
    eng::Vec3 vp = eng::WorldToViewportPoint(*c, base.gameObject()->position());
    // Viewport coordinates run from 0 to 1 across the view, so scaling by the reference resolution
    // gives canvas points: (0.5, 0.25) becomes (562.5, 609) on 1125 × 2436. Nothing is clamped, so
    // a base out of view gets a point outside the canvas.
    return {vp.x * eng::Canvas::kReferenceResolution.x, vp.y * eng::Canvas::kReferenceResolution.y};
}

namespace {

const char* ColourName(int index) {
    // The order must match the board's colour numbers, and the bound below must grow with the
    // list. Indexes outside 0 to 2 give "?" instead of reading past the array.
    static const char* kNames[] = {"red", "blue", "green"};
    return index >= 0 && index < 3 ? kNames[index] : "?";
}

// Every live group: where it is, its state, and its bases' batteries ("-" for an empty base).
json Board(const GameSaver& gs, const PlayerSaver* ps) {
    json b = json::object();
    json groups = json::array();
    // ReadBoard returns the plain board along with handles to the scene's bases. The two are
    // matched by position, group gi and base i, which is why the loops below run on indexes.
    const puzzle::SceneBoard scene = puzzle::ReadBoard(gs);
    for (size_t gi = 0; gi < scene.board.groups.size(); ++gi) {
        const puzzle::BoardGroup& g = scene.board.groups[gi];
        json j = json::object();
        j["x"] = g.x;
        j["y"] = g.y;
        j["fitted"] = g.fitted;
        j["changing"] = g.changing;
        j["completed"] = g.completed;
        j["boxed"] = g.boxed;
        // The key exists only for boxed groups, so a reader should test boxed first.
        if (g.boxed) j["boxCost"] = g.boxCost;
        j["golden"] = g.golden;
        j["cover"] = g.hasCover;
        json bases = json::array();
        for (size_t i = 0; i < g.bases.size(); ++i) {
            const puzzle::BoardBase& base = g.bases[i];
            json jb = json::object();
            // The empty marker is tested before the colour lookup, since it is not a colour and
            // must read as "-", not as "?".
            jb["battery"] = base.color == puzzle::kBoardEmpty ? "-" : ColourName(base.color);
            jb["covered"] = base.coverClosed;
            eng::Vec2 at = BasePressPoint(*scene.bases[gi][i].Get());
            jb["screen"] = json::array({std::round(at.x), std::round(at.y)});
            bases.push_back(std::move(jb));
        }
        j["bases"] = std::move(bases);
        groups.push_back(std::move(j));
    }
    b["groups"] = std::move(groups);
    b["clickedBase"] = ps ? BaseName(ps->NowClickedBatteryBase.Get()) : json(nullptr);
    b["chosenBase"] = ps ? BaseName(ps->NowChooseBatteryBase.Get()) : json(nullptr);
    // A tap kept for a base that is still busy: which base it waits for and since when (game
    // seconds), acted on once the base is free.
    const PlayerManager* pm = ps ? ps->GetPlayerManager() : nullptr;
    // Both a missing player manager and a manager with no kept tap end in the else branch, which
    // writes null so the key is still there.
    if (const BatteryBaseController* waiting = pm ? pm->WaitingTapBase() : nullptr) {
        json w = json::object();
        w["base"] = BaseName(waiting);
        w["since"] = pm->WaitingTapSince();
        // Measured on the same clock as the start: a tap kept at 12.0 and dumped at 12.5 has
        // waited 0.5.
        w["waited"] = eng::Engine::Current().time().time - pm->WaitingTapSince();
        b["waitingTap"] = std::move(w);
    } else {
        b["waitingTap"] = nullptr;
    }
    return b;
}

json Camera(const CameraHandler& c) {
    json cam = json::object();
    cam["groupIndex"] = c.GetNowCameraGroupIndex();
    json distances = json::array();
    // Cameras that are gone or have no framing are skipped, so a position in distances need not
    // equal groupIndex.
    for (auto& v : c.GetVCamList())
        if (auto* vcam = v.Get())
            if (auto* f = vcam->Framing()) distances.push_back(f->cameraDistance);
    cam["distances"] = std::move(distances);
    cam["blur"] = c.MainCameraBlur.Get() && c.MainCameraBlur.Get()->enabled();
    return cam;
}
}  // namespace

json BuildStateDump(const GameHandler* game) {
    json d = json::object();
    eng::Engine& engine = eng::Engine::Current();
    d["frame"] = engine.time().frameCount;
    d["time"] = engine.time().time;
    d["timeScale"] = engine.time().timeScale;
    // Without a game, or before it has a saver, the parts that depend on the saver are left out;
    // engine and tech state is still dumped.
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
        d["economy"] = EconomyDump(*saver);
        // The board needs the level saver to exist, but not the player saver: Board takes a null
        // there and writes null for the clicked, chosen and waiting entries.
        if (saver->GetLevelSaver()) d["board"] = Board(*saver, saver->GetPlayerSaver());
        if (auto* gui = saver->GetGUIHandler()) {
            d["screens"] = Screens(*gui);
            // Must come after the screens assignment, which replaces the whole value and would
            // drop a hint added earlier.
            if (auto* hint = engine.scene().FindObjectOfType<IdleHint>())
                d["screens"]["idleHint"] = IdleHintDump(*hint);
        }
        if (auto* cam = saver->GetCameraHandler()) d["camera"] = Camera(*cam);
        if (auto* gui = saver->GetGUIHandler()) d["layout"] = Layout(engine, *gui);
        if (auto* theme = saver->GetThemeHandler()) d["themeIndex"] = theme->NowThemeIndex();
        if (auto* audio = saver->GetAudiosHandler()) d["audio"] = Audio(*audio);
        d["merge"] = MergeDump(*saver);
    }
    d["joystick"] = JoystickDump();
    // These two helpers return null when they have nothing to report, and the key is then omitted
    // altogether.
    if (json fighters = FightersDump(); !fighters.is_null()) d["fighters"] = std::move(fighters);
    if (json bars = HealthBarsDump(); !bars.is_null()) d["healthBars"] = std::move(bars);
    d["haptics"] = Haptics(engine.haptics());
    if (auto* settings = engine.scene().FindObjectOfType<SettingsPanel>())
        d["settings"] = Settings(*settings);
    if (auto* ds = TechHandler::DatastoreHandler())
        d["GameDatabase"] = json::parse(tech::SerializeJson(ds->GameDatabase()));
    if (saver)
        if (auto* menu = saver->GetBackdoorHandler()) d["debugMenu"] = Menu(*menu);
    if (auto* stats = TechHandler::StatsHandler()) d["statsOverlay"] = StatsOverlayDump(*stats);
    if (auto* native = TechHandler::NativeHelperHandler()) d["nativeHelper"] = NativeHelperDump(*native);
    return d;
}

std::string StateDumpText(const GameHandler* game) {
    // Indents by two spaces and leaves non-ASCII characters as they are. The replace handler swaps
    // invalid UTF-8 for a replacement character; the default handler would throw, and one bad byte
    // in a log line or label would lose the whole dump.
    return BuildStateDump(game).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace scene
