#pragma once
// The service registry: a handle to every handler, manager and saver of the game, the fifteen
// game-state flags, the running score and fever charge, and the game flow's fixed tuning values.
// Declared here for every library; its typed handles and its initialisation order are defined by
// the composition root, GameComposition.cpp, the one file that knows every subsystem.

#include "shell/BaseGameScript.h"

// Forward declarations are enough for the handles below and keep this header from pulling in the
// other components, several of which need the registry themselves.
class BackdoorHandler;
class AudiosHandler;
class EventHandler;
class UpdateHandler;
class GUIHandler;
class CameraHandler;
class ThemeHandler;
class UpgradeHandler;
class ShopHandler;
class AdHandler;
class MergeHandler;
class GameManager;
class LevelSaver;
class PlayerSaver;
class TargetSaver;

class GameSaver : public BaseGameSaver {
    ENGINE_COMPONENT(GameSaver)
  public:
    int GameFixedRandomSeed = 1;
    int MaxFeverTimeNeededCount = 100;
    int MaxFinalReward = 100;
    // Each handle has the same name as its type, so inside this class the bare name means the
    // member. The type must be written with a leading ::, as here and in the getters, or the
    // declaration would not resolve to the class.
    eng::Handle<::BackdoorHandler> BackdoorHandler;
    eng::Handle<::AudiosHandler> AudiosHandler;
    eng::Handle<::EventHandler> EventHandler;
    eng::Handle<::UpdateHandler> UpdateHandler;
    eng::Handle<::GUIHandler> GUIHandler;
    eng::Handle<::CameraHandler> CameraHandler;
    eng::Handle<::ThemeHandler> ThemeHandler;
    eng::Handle<::UpgradeHandler> UpgradeHandler;
    eng::Handle<::ShopHandler> ShopHandler;
    eng::Handle<::AdHandler> AdHandler;
    eng::Handle<::MergeHandler> MergeHandler;  // held, never initialised: the board is dormant
    eng::Handle<::GameManager> GameManager;
    eng::Handle<::LevelSaver> LevelSaver;
    eng::Handle<::PlayerSaver> PlayerSaver;
    eng::Handle<::TargetSaver> TargetSaver;

    // Game-state flags, in declaration order.
    bool isDrag = false;
    // The flags are independent booleans and nothing here keeps them consistent: setting
    // isGameStart does not clear isGameReady. Code that moves the game to another phase has to
    // update each flag concerned.
    bool isGameReady = false;
    bool isGameReadyBlocked = false;
    bool isGameReadyAnimating = false;
    bool isGameStart = false;
    bool isGameStartBlocked = false;
    bool isGameStartAnimating = false;
    bool isGameEnd = false;
    bool isGameEndBlocked = false;
    bool isGameEndAnimating = false;
    bool isGameEndFailed = false;
    bool isGameEndingReward = false;
    bool isFeverActive = false;
    bool isFeverSkilling = false;
    bool isGameTutorialing = false;

    ::UpdateHandler* GetUpdateHandler() const;
    ::GUIHandler* GetGUIHandler() const;
    ::CameraHandler* GetCameraHandler() const;
    ::ThemeHandler* GetThemeHandler() const;
    ::BackdoorHandler* GetBackdoorHandler() const;
    ::GameManager* GetGameManager() const;
    ::AudiosHandler* GetAudiosHandler() const;
    ::UpgradeHandler* GetUpgradeHandler() const;
    ::ShopHandler* GetShopHandler() const;
    ::AdHandler* GetAdHandler() const;
    ::MergeHandler* GetMergeHandler() const;
    ::LevelSaver* GetLevelSaver() const;
    ::PlayerSaver* GetPlayerSaver() const;
    ::TargetSaver* GetTargetSaver() const;

    int GetNowGamingScore() const { return nowGamingScore; }
    void SetNowGamingScore(int score) { nowGamingScore = score; }
    int GetNowBestScore() const { return nowBestScore; }
    // Changes the value in memory only. The saved record's GamingBestScore has to be written
    // separately, or the next Init reads the old value back.
    void SetNowBestScore(int score) { nowBestScore = score; }
    int GetNowFeverTimeNeededCount() const { return nowFeverTimeNeededCount; }
    // Stored as given, with no clamp to MaxFeverTimeNeededCount: with the default limit of 100, a
    // count of 120 stays 120.
    void SetNowFeverTimeNeededCount(int count) { nowFeverTimeNeededCount = count; }
    float GetGameBlockTime() const { return gameBlockTime; }

    void Init() override;
    // The registry builds no levels: these fail as not implemented. Nothing calls them.
    void ResetAllObjs() override;
    void InitAllLevels() override;
    void InitThisLevel() override;

  private:
    int nowGamingScore = 0;
    int nowBestScore = 0;
    // Unlike the two scores above, this is not assigned by Init itself, so its value carries over
    // a second Init unless another component resets it.
    int nowFeverTimeNeededCount = 0;
    float gameBlockTime = 0.5f;
};
