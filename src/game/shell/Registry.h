#pragma once
// The little of the registry (GameHandler) that the script base classes, the event hub and the
// components use: the system-info trace line, whether the game is in test mode, and the game's saver
// that holds every other component. Declared apart from GameHandler.h, and defined with it, so the
// base of every component does not include the registry and, through the registry's sources, every
// other component.

#include <string_view>

class GameSaver;

namespace Registry {

// GameHandler::SendSystemInfo on the current entry component; nothing when there is none.
void SendSystemInfo(std::string_view message);
// GameHandler::TestMode of the current entry component; false when there is none.
bool TestMode();
// GameHandler::GetGameSaver of the current entry component; nullptr when there is none (before the
// game has started up, or once it has gone).
::GameSaver* Saver();
// Stops the entry component's routines and initialises the game again on the record as it now is
// (after the record was deleted); nothing when there is none.
void RestartGame();
// GameHandler::_RegisterBackdoor: the entry component's own page of the debug menu.
void RegisterGameBackdoor();

}  // namespace Registry
