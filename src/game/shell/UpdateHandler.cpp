/*
 * Gathers the scene's updatable components at Init and ticks them in list order from one of two
 * engine callbacks; both test isFixedUpdate, so only one of them does the work.
 */
#include "shell/UpdateHandler.h"

#include "engine/Time.h"

void UpdateHandler::Init() {
    // Emptied first, so a repeated Init does not leave components listed twice and ticked twice.
    scriptList.clear();
    for (BaseUpdate* u : eng::Engine::Current().scene().FindObjectsOfType<BaseUpdate>())
        scriptList.emplace_back(u);
    BaseGameScript::Init();
}

float UpdateHandler::GetNowDeltaTime() const {
    const eng::Time& t = eng::Engine::Current().time();
    return static_cast<float>(isFixedUpdate ? eng::Time::kFixedDeltaTime : t.deltaTime);
}

void UpdateHandler::Tick() {
    // The list is fixed at Init; an updatable destroyed since then is skipped.
    for (size_t i = 0; i < scriptList.size(); ++i)
        if (BaseUpdate* u = scriptList[i].Get()) u->UpdateThis();
}

void UpdateHandler::Update() {
    if (!isFixedUpdate) Tick();
}

void UpdateHandler::FixedUpdate() {
    if (isFixedUpdate) Tick();
}
