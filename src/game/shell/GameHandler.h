#pragma once
// The program's entry component. Its start starts everything else; it owns the developer test
// switch and the system-info log every other component writes its trace to.

#include <string>
#include <string_view>

#include "engine/Services.h"
#include "shell/Singleton.h"

class TechHandler;
class GameSaver;

class GameHandler : public Singleton<GameHandler> {
    ENGINE_COMPONENT(GameHandler)
  public:
    GameHandler() { WantCallbacks(eng::kCallbackStart); }

    // Set in the scene.
    bool TestMode = false;
    eng::Handle<::TechHandler> TechHandler;
    eng::Handle<::GameSaver> GameSaver;

    // "System info : " + message, only in test mode.
    void SendSystemInfo(std::string_view message) const;
    // "System warning : " + message, only in test mode.
    void SendSystemWarningInfo(std::string_view message) const;
    ::GameSaver* GetGameSaver() const;

    // One light-impact pulse, whatever kind is asked for (when vibration is on).
    void SetVibrate(eng::HapticType vibrateType);
    // Whether the player's record has vibration switched on (it has when there is no record yet).
    static bool IsVibrationOn();
    // The one way the game's haptic pulses go out: `type` plays only while vibration is on.
    static void DoHaptic(eng::HapticType type);
    void DoEnableVibrates();
    void DoDataPatching();
    void Init() override;
    void _ResetAllGameData();
    void _VideoLevel();
    void _RegisterBackdoor();

    // The start-up sequence, run once from the engine's start callback.
    void Start() override;

  private:
    bool started_ = false;
};
