// The composition root: the one file that knows every subsystem. It gives the registry its typed
// handles and initialises the components in the game's fixed order; the libraries below it see
// only the registry's declaration (shell/GameSaver.h) and reach the components above them through
// their views.
#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "presentation/AudiosHandler.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/TargetSaver.h"
#include "shell/EventHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "shell/UpdateHandler.h"
#include "tech/BackdoorHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

::UpdateHandler* GameSaver::GetUpdateHandler() const {
    return UpdateHandler.Get();
}
::GUIHandler* GameSaver::GetGUIHandler() const {
    return GUIHandler.Get();
}
::CameraHandler* GameSaver::GetCameraHandler() const {
    return CameraHandler.Get();
}
::ThemeHandler* GameSaver::GetThemeHandler() const {
    return ThemeHandler.Get();
}
::BackdoorHandler* GameSaver::GetBackdoorHandler() const {
    return BackdoorHandler.Get();
}
::GameManager* GameSaver::GetGameManager() const {
    return GameManager.Get();
}
::AudiosHandler* GameSaver::GetAudiosHandler() const {
    return AudiosHandler.Get();
}
::UpgradeHandler* GameSaver::GetUpgradeHandler() const {
    return UpgradeHandler.Get();
}
::ShopHandler* GameSaver::GetShopHandler() const {
    return ShopHandler.Get();
}
::AdHandler* GameSaver::GetAdHandler() const {
    return AdHandler.Get();
}
::MergeHandler* GameSaver::GetMergeHandler() const {
    return MergeHandler.Get();
}
::LevelSaver* GameSaver::GetLevelSaver() const {
    return LevelSaver.Get();
}
::PlayerSaver* GameSaver::GetPlayerSaver() const {
    return PlayerSaver.Get();
}
::TargetSaver* GameSaver::GetTargetSaver() const {
    return TargetSaver.Get();
}

void GameSaver::Init() {
    nowGamingScore = 0;
    if (auto* ds = TechHandler::DatastoreHandler()) nowBestScore = ds->GameDatabase().GamingBestScore;

    // The fixed initialisation order of the game; it is also the order of event subscriptions.
    if (auto* gm = GameManager.Get()) gm->Init();
    if (auto* bd = BackdoorHandler.Get()) bd->Init();
    if (auto* au = AudiosHandler.Get()) au->Init();
    if (auto* ev = EventHandler.Get()) ev->Init();
    if (auto* up = UpdateHandler.Get()) up->Init();
    if (auto* gui = GUIHandler.Get()) gui->Init();
    if (auto* cam = CameraHandler.Get()) cam->Init();
    if (auto* theme = ThemeHandler.Get()) theme->Init();
    if (auto* money = UpgradeHandler.Get()) money->Init();
    if (auto* shop = ShopHandler.Get()) shop->Init();
    if (auto* ads = AdHandler.Get()) ads->Init();
    if (auto* levels = LevelSaver.Get()) levels->Init();
    if (auto* targets = TargetSaver.Get()) targets->Init();
    if (auto* player = PlayerSaver.Get()) player->Init();

    if (auto* gm = GameManager.Get()) {
        gm->DoResetGame();
        gm->DoReadyGame();
    }
    BaseGameScript::Init();
}
