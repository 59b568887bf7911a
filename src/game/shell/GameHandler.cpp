/*
 * Starts the game and serves as the target of the registry's static calls, which look up the
 * GameHandler instance and do nothing, or return a default, when there is none. Start runs once
 * and prepares what must exist before the game; Init holds the part that can be repeated, and a
 * restart or a developer button goes through it again. Haptic pulses pass through DoHaptic, which
 * asks the player's record first.
 */
#include "shell/GameHandler.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/PlatformHandler.h"
#include "tech/Serialization.h"
#include "tech/TechHandler.h"
#include "tech/ZulKey.h"

void Registry::SendSystemInfo(std::string_view message) {
    if (GameHandler* gh = GameHandler::Instance()) gh->SendSystemInfo(message);
}

bool Registry::TestMode() {
    const GameHandler* gh = GameHandler::Instance();
    return gh && gh->TestMode;
}

::GameSaver* Registry::Saver() {
    const GameHandler* gh = GameHandler::Instance();
    return gh ? gh->GetGameSaver() : nullptr;
}

// Running routines are stopped first so that none from the old run carries on into the new one.
// Only Init is repeated: the tween pool, the framework and the low-memory check belong to Start.
void Registry::RestartGame() {
    if (GameHandler* gh = GameHandler::Instance()) {
        gh->StopAllRoutines();
        gh->Init();
    }
}

void Registry::RegisterGameBackdoor() {
    if (GameHandler* gh = GameHandler::Instance()) gh->_RegisterBackdoor();
}

void GameHandler::SendSystemInfo(std::string_view message) const {
    if (TestMode) eng::Log::Info(std::string("System info : ").append(message));
}

void GameHandler::SendSystemWarningInfo(std::string_view message) const {
    if (TestMode) eng::Log::Warning(std::string("System warning : ").append(message));
}

::GameSaver* GameHandler::GetGameSaver() const {
    return GameSaver.Get();
}

bool GameHandler::IsVibrationOn() {
    auto* ds = TechHandler::DatastoreHandler();
    return !ds || ds->GameDatabase().GamingEnableVibrate;
}

void GameHandler::DoHaptic(eng::HapticType type) {
    // The record's switch is the player's choice in the settings panel (and off on low-memory
    // devices): no pulse of the game goes past it.
    if (IsVibrationOn()) eng::Engine::Current().haptics().Play(type);
}

// The requested kind is ignored.
void GameHandler::SetVibrate(eng::HapticType) {
    // Every kind plays as a light impact.
    DoHaptic(eng::HapticType::LightImpact);
}

void GameHandler::DoEnableVibrates() {
    for (int i = 0; i < 4; ++i) SetVibrate(eng::HapticType::LightImpact);
}

// A version of 0 counts as not yet stamped and gets the current number; any other number is left
// alone.
void GameHandler::DoDataPatching() {
    auto* ds = TechHandler::DatastoreHandler();
    if (!ds) return;
    auto& db = ds->GameDatabase();
    if (db.gameDBDataVersionNum == 0) db.gameDBDataVersionNum = ZulKey::GameDBClassVersionNum;
}

void GameHandler::Start() {
    if (started_) return;
    started_ = true;
    // 1. Room for the game's simultaneous tweens.
    eng::Engine::Current().tweens().Init(10000);
    // 2. The framework first: after this the player's record is loaded.
    if (auto* tech = TechHandler.Get()) tech->Init();
    // 3. Low-memory devices start with vibration off.
    if (PlatformHandler::IsRAMLessThan2G())
        if (auto* ds = TechHandler::DatastoreHandler()) ds->GameDatabase().GamingEnableVibrate = false;
    // 4. The game itself.
    Init();
}

// The record is patched before the saver initialises the components that may read it. The backdoor
// pages are registered last, because the saver's Init is what initialises the backdoor menu.
void GameHandler::Init() {
    DoDataPatching();
    DoEnableVibrates();
    if (auto* saver = GameSaver.Get()) saver->Init();
    if (auto* tech = TechHandler.Get()) tech->DoRegisterBackdoor();
    BaseGameScript::Init();
}

// The stored models are deleted before Init, so the game is set up again after the deletion and
// not before it.
void GameHandler::_ResetAllGameData() {
    if (auto* ds = TechHandler::DatastoreHandler()) ds->__DeleteAllModelsFromDisk();
    StopAllRoutines();
    Init();
}

// Both values are written before Init runs, so whatever the start-up reads from the record already
// sees level 24 with no attempts.
void GameHandler::_VideoLevel() {
    if (auto* ds = TechHandler::DatastoreHandler()) {
        ds->GameDatabase().GamingFinalLevel = 24;
        ds->GameDatabase().GamingLevelAttempt = 0;
    }
    StopAllRoutines();
    Init();
}

// Does nothing without a saver or its backdoor menu.
void GameHandler::_RegisterBackdoor() {
    ::GameSaver* saver = GameSaver.Get();
    BackdoorHandler* menu = saver ? saver->GetBackdoorHandler() : nullptr;
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ Game Handler ]");
    const std::string& model = eng::Engine::Current().device().model;
    SendSystemInfo(model);
    // The label carries the UTF-16 code of the model name's seventh character; a shorter name
    // shows "-" in its place rather than failing.
    std::u16string wide = tech::ToUtf16(model);
    // Index 6 is the seventh character, so at least seven UTF-16 units are needed: "ABCDEF1" gives
    // the label "ABCDEF1_49", while "ABC" gives "ABC_-".
    std::string code = wide.size() > 6 ? std::to_string(static_cast<int>(wide[6])) : std::string("-");
    menu->DoAddButton(page, model + "_" + code);
    menu->DoAddButton(page, "Reset all Game Data",
                      BackdoorHandler::Bind(this, &GameHandler::_ResetAllGameData));
    menu->DoAddButton(page, "Video Level", BackdoorHandler::Bind(this, &GameHandler::_VideoLevel));
    BaseGameScript::Init();
}
