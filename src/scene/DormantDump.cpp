/*
 * Reads the merge board, the joystick, the fighters and the health bars into JSON without changing
 * them. Each section looks up its own source, through the saver, a singleton or a search of the
 * running scene, and copies out plain values. A missing source gives an empty object for the board
 * and the joystick, but null for fighters and health bars. Inside a section, null mostly marks a
 * part that is not there, so a reader can tell it from a real zero or an empty text.
 */
#include "scene/DormantDump.h"

#include <cmath>

#include "economy/AdHandler.h"
#include "economy/CharacterController.h"
#include "economy/HealthBarController.h"
#include "economy/MergeHandler.h"
#include "economy/UIGiftController.h"
#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/Joystick.h"
#include "puzzle/PlayerSaver.h"
#include "shell/GameSaver.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace scene {
namespace {
using json = nlohmann::ordered_json;

// Written as an array in the order x, y, z.
json Point(eng::Vec3 p) {
    return json::array({p.x, p.y, p.z});
}

// The canvas point where a world point is drawn, for a script's press (origin bottom-left).
json CanvasPoint(eng::Vec3 world) {
    // Without a main camera there is no screen position, so the result is null and not a made-up
    // point.
    const eng::Camera* c = eng::FindMainCamera(eng::Engine::Current().scene());
    if (!c) return nullptr;
    // Viewport coordinates run from 0 to 1 across the view, so they are scaled by the canvas's
    // reference size and rounded to whole units. A point at (0.5, 0.25) lands at half the
    // reference width and a quarter of its height, whatever the real window size.
    const eng::Vec3 vp = eng::WorldToViewportPoint(*c, world);
    return json::array({std::round(vp.x * eng::Canvas::kReferenceResolution.x),
                        std::round(vp.y * eng::Canvas::kReferenceResolution.y)});
}

// A handle can still lead to a character whose object is already marked as destroyed. Both cases
// give null here, so such a character shows up neither in its slot nor in the list of characters.
UICharacterController* Live(const eng::Handle<UICharacterController>& h) {
    UICharacterController* c = h.Get();
    return c && !c->gameObject()->IsDestroyed() ? c : nullptr;
}
}  // namespace

json MergeDump(const GameSaver& saver) {
    json m = json::object();
    const MergeHandler* board = saver.GetMergeHandler();
    if (!board) return m;
    m["started"] = board->IsStarted();
    m["isDraggingCharacter"] = board->isDraggingCharacter;
    m["NowSummonStar"] = board->NowSummonStar;
    auto* ds = TechHandler::DatastoreHandler();
    // The skin is one choice for the whole game, read once and repeated for each character below.
    // Without a datastore it falls back to 0.
    const int skin = ds ? ds->GameDatabase().ShopNowChooseItemIndex : 0;
    json slots = json::array();
    // A slot with a dead handle still gets an entry, with nulls and false values, so positions in
    // the array always match the board's slot indices.
    for (size_t i = 0; i < board->PlayerMergeSlotsList.size(); ++i) {
        const UISlotController* slot = board->PlayerMergeSlotsList[i].Get();
        json s = json::object();
        s["index"] = i;
        s["screen"] = slot ? CanvasPoint(slot->gameObject()->position()) : json(nullptr);
        const UICharacterController* c = slot ? Live(slot->NowFitUICharacterController) : nullptr;
        s["character"] = c ? json(c->NowStarAmount) : json(nullptr);  // its stars
        s["gift"] = slot && slot->NowFitUIGiftController.Get() != nullptr;
        // This is an exact comparison with pure opaque green, so any other shade, even a slightly
        // different one, counts as not green.
        s["green"] = slot && slot->SlotCubeMesh.Get() && slot->SlotCubeMesh.Get()->material &&
                     slot->SlotCubeMesh.Get()->material->color == eng::Rgba{0, 1, 0, 1};
        slots.push_back(std::move(s));
    }
    m["slots"] = std::move(slots);
    json characters = json::array();
    // Dead characters are skipped, so this array can be shorter than the board's list and its
    // positions are not stable indices.
    for (const auto& h : board->NowAllUICharactersList) {
        const UICharacterController* c = Live(h);
        if (!c) continue;
        json e = json::object();
        e["stars"] = c->NowStarAmount;
        e["slot"] = board->SlotIndexOf(c->NowFitSlotController.Get());
        e["skin"] = skin;
        e["wobbling"] = c->isWobbling;
        e["position"] = Point(c->gameObject()->position());
        characters.push_back(std::move(e));
    }
    m["characters"] = std::move(characters);
    const AdHandler* ads = saver.GetAdHandler();
    // This "gift" is the index of the slot the ad handler's gift sits in, or null without a gift.
    // The "gift" inside each slot is a plain true or false.
    const UIGiftController* gift = ads ? ads->NowUIGiftController.Get() : nullptr;
    m["gift"] = gift ? json(board->SlotIndexOf(gift->NowFitUISlotController.Get())) : json(nullptr);
    return m;
}

// An empty object means there is no joystick at all; one that exists but is idle still reports all
// its fields.
json JoystickDump() {
    json j = json::object();
    const Joystick* stick = Joystick::instance();
    if (!stick) return j;
    j["running"] = stick->IsRunning();
    j["valueX"] = stick->valueX;
    j["valueY"] = stick->valueY;
    j["centre"] = json::array({stick->startMousePositionX, stick->startMousePositionY});
    j["padShown"] = stick->IsPadShown();
    j["PanelMoveValueX"] = stick->PanelMoveValueX;
    return j;
}

// Returns null and not an empty list when there are no fighters, so the section reads as absent.
json FightersDump() {
    auto fighters = eng::Engine::Current().scene().FindObjectsOfType<CharacterController>();
    if (fighters.empty()) return nullptr;
    json list = json::array();
    for (const CharacterController* f : fighters) {
        json e = json::object();
        e["stars"] = f->StarAmountText.Get() ? json(f->StarAmountText.Get()->text) : json(nullptr);
        e["position"] = Point(f->gameObject()->position());
        e["velocity"] = f->CharacterRigid.Get() ? Point(f->CharacterRigid.Get()->velocity) : json(nullptr);
        int decals = 0;
        // Adds 1 for each decal that exists and is switched on: a pool of five with two active
        // gives 2.
        for (const auto& h : f->DecalPool()) decals += h.Get() && h.Get()->activeSelf();
        e["decals"] = decals;
        e["trail"] = f->IsDecalTrailRunning();
        list.push_back(std::move(e));
    }
    return list;
}

// Follows the same pattern as the fighters: null without any bars, otherwise one entry for each.
json HealthBarsDump() {
    auto bars = eng::Engine::Current().scene().FindObjectsOfType<HealthBarController>();
    if (bars.empty()) return nullptr;
    json list = json::array();
    for (const HealthBarController* b : bars) {
        json e = json::object();
        e["NowHealth"] = b->NowHealth;
        e["MaxHealth"] = b->MaxHealth;
        e["band"] = b->BarText.Get() ? json(b->BarText.Get()->text) : json(nullptr);
        const eng::SpriteRenderer* bar = b->HealthBar.Get();
        // The cutoff needs both the renderer and its material, while the alpha needs only the
        // renderer, so one can be null while the other has a value.
        e["cutoff"] = bar && bar->material ? json(bar->material->GetFloat("_CutoffX", 1)) : json(nullptr);
        e["alpha"] = bar ? json(bar->color.a) : json(nullptr);
        e["IsDisplaing"] = b->IsDisplaing;
        list.push_back(std::move(e));
    }
    return list;
}

}  // namespace scene
