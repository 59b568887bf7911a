#include "shell/BaseGameScript.h"

#include "shell/EventHandler.h"
#include "shell/GameHandler.h"

void BaseGameScript::Init() {
    if (GameHandler* gh = GameHandler::Instance()) gh->SendSystemInfo(std::string("Init ") + TypeName() + " done");
}

void BaseGameManager::_RegisterEvent() {
    using E = EventHandler;
    E::GameReadyEvent.Add(E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameReady));
    E::GameResetEvent.Add(E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameReset));
    E::GameEndEvent.Add(E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameEnd));
    E::GameStartEvent.Add(E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameStart));
    E::InputEvent.Add(E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInput));
    E::InputDownEvent.Add(E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInputDown));
    E::InputUpEvent.Add(E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInputUp));
}
