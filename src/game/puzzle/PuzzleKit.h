#pragma once
// What the board's components reach through the registry again and again: the level saver, sound
// effects, haptics and the tweens.

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PuzzleViews.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/Views.h"

namespace puzzle {

inline LevelSaver* Levels() {
    GameSaver* gs = Registry::Saver();
    return gs ? gs->GetLevelSaver() : nullptr;
}

// One of the puzzle's sound effects at `volume`.
inline void PlaySfx(PuzzleSounds::Sfx sfx, double volume) {
    GameSaver* gs = Registry::Saver();
    if (PuzzleSounds* audio = gs ? ViewOf<PuzzleSounds>(gs->AudiosHandler) : nullptr)
        audio->PlayPuzzleSfx(sfx, volume, false);
}

inline void Haptic(eng::HapticType type) {
    GameHandler::DoHaptic(type);
}

inline eng::Tweens& Tweens() {
    return eng::Engine::Current().tweens();
}

}  // namespace puzzle
