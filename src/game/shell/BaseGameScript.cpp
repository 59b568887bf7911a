/*
 * Logs a component's Init under its class name and connects a manager's handlers to the shared
 * events, so whoever raises an event need not know the manager.
 */
#include "shell/BaseGameScript.h"

#include <string>

#include "shell/EventHandler.h"
#include "shell/Registry.h"

void BaseGameScript::Init() {
    Registry::SendSystemInfo(std::string("Init ") + TypeName() + " done");
}

// The pointers name virtual methods, so a derived manager's override runs. The bindings share one
// key, made from the object's slot and generation, but go into separate lists; calling this twice
// adds no second subscription.
void BaseGameManager::_RegisterEvent() {
    using E = EventHandler;
    E::GameReadyEvent.Add(
        E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameReady));
    E::GameResetEvent.Add(
        E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameReset));
    E::GameEndEvent.Add(
        E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameEnd));
    E::GameStartEvent.Add(
        E::Bind<E::GameDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnGameStart));
    E::InputEvent.Add(
        E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInput));
    E::InputDownEvent.Add(
        E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInputDown));
    E::InputUpEvent.Add(
        E::Bind<E::InputDelegate>(static_cast<BaseGameManager*>(this), &BaseGameManager::OnInputUp));
}
