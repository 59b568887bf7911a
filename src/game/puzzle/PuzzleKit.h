#pragma once
// What the board's components reach through the registry again and again: the level saver, sound
// effects, haptics and the tweens.

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Services.h"
#include "platform/Tween.h"
#include "presentation/AudiosHandler.h"
#include "puzzle/LevelSaver.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace puzzle {

inline LevelSaver* Levels() {
    GameSaver* gs = Registry::Saver();
    return gs ? gs->GetLevelSaver() : nullptr;
}

// One of the audio handler's clips as a sound effect at `volume`.
inline void PlaySfx(eng::AudioClipRef AudiosHandler::*clip, double volume) {
    GameSaver* gs = Registry::Saver();
    if (AudiosHandler* audio = gs ? gs->GetAudiosHandler() : nullptr)
        audio->PlaySfx(audio->*clip, {{"volume", volume}});
}

inline void Haptic(eng::HapticType type) {
    GameHandler::DoHaptic(type);
}

inline eng::Tweens& Tweens() {
    return eng::Engine::Current().tweens();
}

}  // namespace puzzle
