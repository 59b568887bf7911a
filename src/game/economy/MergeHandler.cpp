/*
 * Runs a board of slots holding star characters, from paid summon to drag, merge and storage. Slot
 * and character point at each other, and every move has to update both ends, because saving reads
 * the board from the slots. Enter and exit calls record what is under the finger, a press starts
 * the drag, and the release decides between move, merge, exchange and return. Init has to run
 * before stored records are loaded, since the star limit depends on the materials it builds.
 */
#include "economy/MergeHandler.h"

#include <string>

#include "economy/AdHandler.h"
#include "economy/EconomyViews.h"
#include "economy/UIGiftController.h"
#include "economy/UpgradeHandler.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "puzzle/LevelSaver.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
// A character that is still on the board: alive and not on its way out this frame.
UICharacterController* Live(const eng::Handle<UICharacterController>& h) {
    UICharacterController* c = h.Get();
    // A character already marked for destruction counts as gone, so its slot reads as empty at
    // once.
    return c && !c->gameObject()->IsDestroyed() ? c : nullptr;
}
}  // namespace

void MergeHandler::Trace(std::string_view message) {
    if (GameHandler* gh = GameHandler::Instance()) gh->SendSystemInfo(message);
}

// Null when the saver, the level saver or the level object is missing, so callers need a fallback
// or a check.
eng::GameObject* MergeHandler::LevelRoot() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    return ls ? ls->NowLevelContentRef().levelObj.Get() : nullptr;
}

// Falls back to the level's root object when the level has no targets object; null only when
// neither can be reached.
eng::GameObject* MergeHandler::LevelTargets() {
    GameSaver* gs = Registry::Saver();
    LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    if (!ls) return nullptr;
    eng::GameObject* targets = ls->NowLevelContentRef().targetsObj.Get();
    return targets ? targets : ls->NowLevelContentRef().levelObj.Get();
}

void MergeHandler::Init() {
    if (started_) return;  // a second Init would subscribe twice and rebuild every material
    started_ = true;
    using EH = EventHandler;
    EH::GameResetEvent.Add(EH::Bind<EH::GameDelegate>(this, &MergeHandler::OnResetGame));
    EH::InputUpEvent.Add(EH::Bind<EH::InputDelegate>(this, &MergeHandler::OnInputUp));
    // Each colour gets its own copy of the original material, so tinting one star count leaves the
    // original and the other counts alone. Index 0 is one star.
    NowPlayerStarMaterialsList.clear();
    for (const eng::Rgba& colour : PlayerStarColorsList) {
        auto material = OriginalUICharacterMaterial
                            ? std::make_shared<eng::Material>(*OriginalUICharacterMaterial)
                            : std::make_shared<eng::Material>();
        material->color = colour;
        NowPlayerStarMaterialsList.push_back(std::move(material));
    }
    for (auto& h : PlayerMergeSlotsList)
        if (UISlotController* slot = h.Get()) slot->Init();
    BaseGameScript::Init();
}

// Counts built materials, not configured colours, so it is 0 before Init. With 5 materials and a
// limit of 11 the result is 5.
int MergeHandler::DisplayableStarLimit() const {
    const int colours = static_cast<int>(NowPlayerStarMaterialsList.size());
    return colours < LimitStarAmount ? colours : LimitStarAmount;
}

// ---------------------------------------------------------------------------------------------
// Summoning

void MergeHandler::DoClickButtonPlayerCharacterSpawn() {
    GameSaver* gs = Registry::Saver();
    UpgradeHandler* money = gs ? gs->GetUpgradeHandler() : nullptr;
    EconomyScreens* gui = gs ? ViewOf<EconomyScreens>(gs->GUIHandler) : nullptr;
    if (!money) return;
    // The price is copied once so that the check and the deduction use the same amount, even if
    // NowSummonPrice is changed during the calls between them.
    const int price = NowSummonPrice;
    if (!money->DoCheckMoneyEnough(price)) {
        if (gui) gui->DoNoMoney();
        return;
    }
    if (AdHandler* ads = gs->GetAdHandler()) ads->DoSkipNowUIGift();
    // The summon comes before the deduction, so a full board or a failed pad costs the player
    // nothing.
    if (!DoRandomSpawnPlayerCharacter()) {
        if (gui) gui->DoNoSpace();
        return;
    }
    money->DoDeductMoneyAmount(price);
    GameHandler::DoHaptic(eng::HapticType::MediumImpact);
    DoSavePredebutData();
}

// False covers both a board with no empty slot and a pad that could not be made; the caller
// reports either one as no space.
bool MergeHandler::DoRandomSpawnPlayerCharacter() {
    const int index = DoGetEmptyPlayerSlotIndex();
    if (index < 0) return false;
    return DoSpawnPredebutCharacter({NowSummonStar, index}) != nullptr;
}

// Takes the lowest index whose slot holds no live character. List entries whose slot no longer
// exists are passed over, not counted as empty.
int MergeHandler::DoGetEmptyPlayerSlotIndex() const {
    for (size_t i = 0; i < PlayerMergeSlotsList.size(); ++i) {
        UISlotController* slot = PlayerMergeSlotsList[i].Get();
        if (slot && !Live(slot->NowFitUICharacterController)) return static_cast<int>(i);
    }
    return -1;
}

// Puts a copy of the pad template under the level root, or under this object when there is no
// level, and hands it the star count and slot. Returns null when the template is missing or has no
// pad script; in the second case the copy is destroyed again.
PredebutController* MergeHandler::DoSpawnPredebutCharacter(const PredebutContent& content) {
    eng::GameObject* templ = PredebutTemplate.Get();
    if (!templ) {
        eng::Log::Warning("[MergeHandler] no summoning pad template; nothing summoned");
        return nullptr;
    }
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* padObj = scene.Instantiate(templ);
    eng::GameObject* root = LevelRoot();
    padObj->SetParent(root ? root : gameObject(), false);
    auto* pad = padObj->GetComponent<PredebutController>();
    if (!pad) {
        eng::Log::Warning("[MergeHandler] the summoning pad template has no pad script");
        scene.Destroy(padObj);
        return nullptr;
    }
    pad->StartStarAmount = content.startStarAmount;
    const bool inRange =
        content.slotIndex >= 0 && content.slotIndex < static_cast<int>(PlayerMergeSlotsList.size());
    // An index outside the board leaves the pad without a slot instead of refusing the summon.
    // Star count and slot are both set before the pad's Init, so that it starts with them in
    // place.
    pad->ConnectedSlotController = inRange ? PlayerMergeSlotsList[content.slotIndex] : nullptr;
    pad->Init();
    return pad;
}

// ---------------------------------------------------------------------------------------------
// The stored board

std::vector<PredebutContent> MergeHandler::ValidRecords(const std::vector<PredebutContent>& records) const {
    std::vector<PredebutContent> out;
    // A slot is marked taken only by a record that passed both range checks, so a rejected record
    // does not block a later one. With a star limit of 5, nine stars on slot 1 are dropped and
    // three stars on slot 1 after that are kept.
    std::set<int> taken;
    const int slots = static_cast<int>(PlayerMergeSlotsList.size());
    const int stars = DisplayableStarLimit();
    for (const PredebutContent& r : records) {
        std::string what;
        if (r.slotIndex < 0 || r.slotIndex >= slots)
            what = "slot " + std::to_string(r.slotIndex) + " is not on the board of " + std::to_string(slots);
        else if (r.startStarAmount < 1 || r.startStarAmount > stars)
            what = std::to_string(r.startStarAmount) + " stars is outside 1.." + std::to_string(stars);
        else if (!taken.insert(r.slotIndex).second)
            what = "slot " + std::to_string(r.slotIndex) + " is stored twice";
        if (what.empty())
            out.push_back(r);
        else
            eng::Log::Warning("[MergeHandler] stored board: " + what + "; that character is left out");
    }
    return out;
}

// The list is cleared first, so without a datastore it ends up empty instead of keeping the
// previous level's records.
void MergeHandler::DoLoadPredebutData() {
    NowLevelPlayerPredebutsList.clear();
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    for (const GamingPredebutData& d : ds->GameDatabase().GamingPredebutsList)
        NowLevelPlayerPredebutsList.push_back({d.startStarAmount, d.slotIndex});
}

void MergeHandler::DoLevelPredebutSpawn() {
    DoLoadPredebutData();
    const std::vector<PredebutContent> records = ValidRecords(NowLevelPlayerPredebutsList);
    // A board whose every record was unusable starts over as a new one does, rather than empty.
    if (records.empty()) {
        // One star on slot 0.
        DoSpawnPredebutCharacter({1, 0});
        return;
    }
    for (const PredebutContent& r : records) DoSpawnPredebutCharacter(r);
}

// Rebuilds the whole stored list from the slots, in slot order, and replaces the old one. A
// character being dragged is still linked to its slot, so it is stored there until the release
// moves it.
void MergeHandler::DoSavePredebutData() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    std::vector<GamingPredebutData> list;
    for (size_t i = 0; i < PlayerMergeSlotsList.size(); ++i) {
        UISlotController* slot = PlayerMergeSlotsList[i].Get();
        UICharacterController* c = slot ? Live(slot->NowFitUICharacterController) : nullptr;
        if (c) list.push_back({c->NowStarAmount, static_cast<int32_t>(i)});
    }
    ds->GameDatabase().GamingPredebutsList = std::move(list);
}

void MergeHandler::DoRefreshCharacterSkin() {
    for (auto& h : NowAllUICharactersList)
        if (auto* character = h.Get()) character->DoDisplayCharacter();
}

// A null slot gives −1; without that check it would match the first entry whose slot is gone.
int MergeHandler::SlotIndexOf(const UISlotController* slot) const {
    for (size_t i = 0; i < PlayerMergeSlotsList.size(); ++i)
        if (slot && PlayerMergeSlotsList[i].Get() == slot) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The finger

void MergeHandler::DoMouseEnterEmptySlot(UISlotController* slot) {
    nowStayEmptySlotController = slot;
}

void MergeHandler::DoMouseExitSlot(UISlotController* slot) {
    // Clears only its own slot. If the finger enters slot B before the exit from slot A arrives, B
    // stays recorded.
    if (nowStayEmptySlotController.Get() == slot) nowStayEmptySlotController = nullptr;
}

void MergeHandler::DoMouseEnterMergeTarget(UICharacterController* character) {
    nowMergeTargetUICharacterController = character;
}

void MergeHandler::DoMouseExitMergeTarget(UICharacterController* character) {
    if (nowMergeTargetUICharacterController.Get() == character) nowMergeTargetUICharacterController = nullptr;
}

// The character recorded under the finger comes first; failing that, the one standing on the
// recorded slot is picked up.
void MergeHandler::DoClickUICharacter() {
    if (UICharacterController* target = Live(nowMergeTargetUICharacterController)) {
        DoMouseDownDragCharacter(target);
        return;
    }
    if (UISlotController* slot = nowStayEmptySlotController.Get())
        if (UICharacterController* c = Live(slot->NowFitUICharacterController)) DoMouseDownDragCharacter(c);
}

// Ignored while another drag is running, so a second press cannot swap the dragged character.
void MergeHandler::DoMouseDownDragCharacter(UICharacterController* character) {
    if (isDraggingCharacter || !character) return;
    nowDraggingCharacterController = character;
    isDraggingCharacter = true;
    for (auto& h : PlayerMergeSlotsList) {
        UISlotController* slot = h.Get();
        UICharacterController* c = slot ? Live(slot->NowFitUICharacterController) : nullptr;
        // Marks the slots whose characters could merge with the dragged one. Its own slot matches
        // too and turns green with them.
        if (c && c->NowStarAmount == character->NowStarAmount) slot->DoTurnGreenColor();
    }
    GameHandler::DoHaptic(eng::HapticType::LightImpact);
}

void MergeHandler::DoMoveDraggingCharacter(eng::Vec3 mousePosition) {
    if (!isDraggingCharacter) return;
    // Held 5 units above the finger's position.
    if (UICharacterController* c = Live(nowDraggingCharacterController))
        c->gameObject()->SetPosition(mousePosition + eng::Vec3{0, 5, 0});
}

void MergeHandler::OnInputUp(eng::GameObject*) {
    GameSaver* gs = Registry::Saver();
    // Releases count only between the game being ready and being started.
    if (gs && gs->isGameReady && !gs->isGameStart) DoMouseUpReleaseCharacter();
}

void MergeHandler::ClearReferences() {
    nowDraggingCharacterController = nullptr;
    nowMergeTargetUICharacterController = nullptr;
    nowStayEmptySlotController = nullptr;
}

void MergeHandler::PlayAt(const eng::Handle<eng::ParticleSystem>& effect, eng::Vec3 position) {
    eng::ParticleSystem* p = effect.Get();
    if (!p) return;
    // Stopped before it is moved, so that a still running effect starts over at the new place.
    p->Stop();
    p->gameObject()->SetPosition(position);
    p->Play();
}

// Ends the drag with one outcome, tried in this order: move to an empty slot, merge or exchange
// with another character, return to the old slot. Each outcome is traced.
void MergeHandler::DoMouseUpReleaseCharacter() {
    if (!isDraggingCharacter) {
        ClearReferences();
        Trace(kReleaseNoDrag);
        return;
    }
    // Cleared before anything can return, so the next press can start a new drag whatever the
    // outcome.
    isDraggingCharacter = false;
    for (auto& h : PlayerMergeSlotsList)
        if (UISlotController* slot = h.Get()) {
            slot->IsEnterMouse = false;
            slot->DoTurnBackColor();
        }
    UICharacterController* dragged = Live(nowDraggingCharacterController);
    if (!dragged) {
        Trace(kReleaseNoCharacter);
        return;
    }
    GameHandler::DoHaptic(eng::HapticType::LightImpact);
    eng::GameObject* targets = LevelTargets();

    UISlotController* empty = nowStayEmptySlotController.Get();
    // The recorded slot may be occupied, so it is checked again here. The dragged character's own
    // slot still holds it and therefore fails this test, which leads to the return below.
    if (empty && !Live(empty->NowFitUICharacterController)) {
        if (targets) dragged->gameObject()->SetParent(targets);
        // The old slot has to let go first; otherwise two slots would point at one character and
        // it would be stored twice.
        if (UISlotController* old = dragged->NowFitSlotController.Get())
            old->NowFitUICharacterController = nullptr;
        dragged->NowFitSlotController = empty;
        empty->NowFitUICharacterController = dragged;
        dragged->DoBackToSlotPosition();
        eng::Vec3 p = dragged->gameObject()->position();
        PlayAt(ChangePositionParticle, {p.x, 2.5f, p.z});
        ClearReferences();
        DoSavePredebutData();
        Trace(kReleaseMoved);
        return;
    }
    UICharacterController* target = Live(nowMergeTargetUICharacterController);
    if (target && target != dragged) {
        // The limit is tested before the stars are compared, so a target at the limit is neither
        // merged with nor exchanged. With a limit of 11, an 11-star target sends the dragged
        // character back.
        if (target->NowStarAmount < LimitStarAmount) {
            if (target->NowStarAmount == dragged->NowStarAmount) {
                Trace(kReleaseMerge);
                DoMergeCharacter();
            } else {
                Trace(kReleaseExchange);
                DoExchangeCharacter();
            }
            // Merge and exchange clear the references and save the board themselves.
            return;
        }
        Trace(kReleaseAtLimit);
    }
    if (targets) dragged->gameObject()->SetParent(targets);
    dragged->DoBackToSlotPosition();
    eng::Vec3 p = dragged->gameObject()->position();
    PlayAt(ChangePositionParticle, {p.x, 2.5f, p.z});
    Trace(kReleaseBack);
    // No save here, because no slot has changed hands.
    ClearReferences();
}

// The target stays on its slot and is upgraded; the dragged character is unlinked from its slot,
// taken off the list and destroyed. Saving comes last, so it reads the board with the old slot
// already empty.
void MergeHandler::DoMergeCharacter() {
    UICharacterController* dragged = Live(nowDraggingCharacterController);
    UICharacterController* target = Live(nowMergeTargetUICharacterController);
    if (!dragged || !target) {
        ClearReferences();
        return;
    }
    eng::Vec3 t = target->gameObject()->position();
    PlayAt(MergedParticle, {t.x, 5, t.z - 1});
    target->DoUpgradeStar(true);
    if (UISlotController* old = dragged->NowFitSlotController.Get())
        old->NowFitUICharacterController = nullptr;
    dragged->NowFitSlotController = nullptr;
    std::erase_if(NowAllUICharactersList, [dragged](const auto& h) { return h.Get() == dragged; });
    eng::Engine::Current().scene().Destroy(dragged->gameObject());
    ClearReferences();
    DoSavePredebutData();
}

void MergeHandler::DoExchangeCharacter() {
    UICharacterController* dragged = Live(nowDraggingCharacterController);
    UICharacterController* target = Live(nowMergeTargetUICharacterController);
    if (!dragged || !target) {
        ClearReferences();
        return;
    }
    // Both slots are copied before either character is changed; otherwise the second assignment
    // would read the new value and both would end on one slot. Dragging from slot 1 onto slot 4
    // leaves the dragged character on 4 and the target on 1.
    eng::Handle<UISlotController> draggedSlot = dragged->NowFitSlotController;
    eng::Handle<UISlotController> targetSlot = target->NowFitSlotController;
    dragged->NowFitSlotController = targetSlot;
    target->NowFitSlotController = draggedSlot;
    // The slots' side of the links has to follow, since saving and the search for an empty slot
    // read only that side.
    if (UISlotController* s = targetSlot.Get()) s->NowFitUICharacterController = dragged;
    if (UISlotController* s = draggedSlot.Get()) s->NowFitUICharacterController = target;
    if (eng::GameObject* targets = LevelTargets()) dragged->gameObject()->SetParent(targets);
    dragged->DoBackToSlotPosition();
    target->DoBackToSlotPosition();
    eng::Vec3 p = dragged->gameObject()->position();
    PlayAt(ChangePositionParticle, {p.x, 2.5f, p.z});
    ClearReferences();
    DoSavePredebutData();
}

void MergeHandler::OnResetGame(eng::GameObject*) {
    // Forgets the characters without destroying them or touching the slots' links.
    NowAllUICharactersList.clear();
}
