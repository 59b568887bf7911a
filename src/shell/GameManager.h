#pragma once
// The state machine of one play-through: reset, ready, start, play, end. Its state lives in the
// registry's flags; it is the only component that raises the lifecycle and input events.

#include "shell/BaseGameScript.h"

class GameSaver;

class GameManager : public BaseGameManager {
    ENGINE_COMPONENT(GameManager)
public:
    void Init() override;
    void UpdateThis() override {}

    void DoResetGame();
    void DoReadyGame();

    // Bound in the scene to the play screen's touch surface.
    void DoInputEvent();
    void DoInputDownEvent();
    void DoInputUpEvent();

    void OnInput(eng::GameObject* sender) override;
    void OnInputDown(eng::GameObject* sender) override;
    void OnInputUp(eng::GameObject* sender) override;

private:
    eng::Handle<GameSaver> gameSaver;
};
