#pragma once
// The family every game component derives from: an explicitly called Init, central ticking for
// the updatables, lifecycle and input handlers for the managers, and the saver interface.

#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace eng {
class GameObject;
}

struct IBaseGameScript {
    virtual ~IBaseGameScript() = default;
    virtual void Init() = 0;
};
struct IBaseUpdate {
    virtual ~IBaseUpdate() = default;
    virtual void UpdateThis() = 0;
};
struct IBaseGameManager {
    virtual ~IBaseGameManager() = default;
    virtual void OnGameReady(eng::GameObject* sender) = 0;
    virtual void OnGameStart(eng::GameObject* sender) = 0;
    virtual void OnGameEnd(eng::GameObject* sender) = 0;
    virtual void OnGameReset(eng::GameObject* sender) = 0;
    virtual void OnInput(eng::GameObject* sender) = 0;
    virtual void OnInputDown(eng::GameObject* sender) = 0;
    virtual void OnInputUp(eng::GameObject* sender) = 0;
};
struct IBaseGameSaver {
    virtual ~IBaseGameSaver() = default;
    virtual void ResetAllObjs() = 0;
    virtual void InitAllLevels() = 0;
    virtual void InitThisLevel() = 0;
};

class BaseGameScript : public eng::Component, public IBaseGameScript {
  public:
    // Writes "Init <class> done" to the system-info log.
    void Init() override;

    // Routines on this component, by name.
    uint64_t StartRoutine(std::string name, eng::Routine routine) {
        return eng::Engine::Current().routines().Start(this, std::move(name), std::move(routine));
    }
    void StopRoutine(std::string_view name) { eng::Engine::Current().routines().Stop(this, name); }
    void StopAllRoutines() { eng::Engine::Current().routines().StopAll(this); }
    bool IsRoutineRunning(std::string_view name) const {
        return eng::Engine::Current().routines().IsRunning(this, name);
    }

  protected:
    BaseGameScript() = default;
    BaseGameScript(const BaseGameScript&) = default;
};

class BaseUpdate : public BaseGameScript, public IBaseUpdate {
  public:
    void UpdateThis() override = 0;
};

class BaseGameManager : public BaseUpdate, public IBaseGameManager {
  public:
    // Slot order as the managers expect it.
    void OnGameEnd(eng::GameObject*) override {}
    void OnGameReady(eng::GameObject*) override {}
    void OnGameReset(eng::GameObject*) override {}
    void OnGameStart(eng::GameObject*) override {}
    void OnInput(eng::GameObject*) override {}
    void OnInputDown(eng::GameObject*) override {}
    void OnInputUp(eng::GameObject*) override {}
    // Subscribes all seven handlers, in the order ready, reset, end, start, input, down, up.
    virtual void _RegisterEvent();
};

class BaseGameSaver : public BaseGameScript, public IBaseGameSaver {
  public:
    void ResetAllObjs() override = 0;
    void InitAllLevels() override = 0;
    void InitThisLevel() override = 0;
};
