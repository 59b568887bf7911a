#include "shell/GameSaver.h"

#include <stdexcept>

// The typed handles and the initialisation order are the composition root's (GameComposition.cpp).

void GameSaver::ResetAllObjs() {
    throw std::logic_error("GameSaver.ResetAllObjs is not implemented");
}
void GameSaver::InitAllLevels() {
    throw std::logic_error("GameSaver.InitAllLevels is not implemented");
}
void GameSaver::InitThisLevel() {
    throw std::logic_error("GameSaver.InitThisLevel is not implemented");
}
