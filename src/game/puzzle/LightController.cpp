/*
 * Switches a lamp between a lit and a dark object, with a blink made of delayed tween calls tied
 * to the lit one. Turning the lamp off cancels those calls, or a blink still under way would light
 * it again.
 */
#include "puzzle/LightController.h"

#include "engine/Tween.h"
#include "puzzle/PuzzleKit.h"

namespace {
using puzzle::Tweens;

void Show(const eng::Handle<eng::GameObject>& obj, bool on) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(on);
}
}  // namespace

void LightController::Init() {
    DoTurnOffLight();
    BaseGameScript::Init();
}

void LightController::DoTurnOnLight() {
    if (isTurnOn) return;
    isTurnOn = true;
    Show(LightOffObj, false);
    Show(LightOnObj, true);
    // The blink's calls hang on the lit look, which they hide and show in turn.
    eng::GameObject* litObj = LightOnObj.Get();
    if (!litObj) return;
    eng::Tweens& tweens = Tweens();
    tweens.Cancel(litObj);
    // The delayed calls capture a handle and look the object up when they run, instead of holding
    // a raw pointer.
    eng::Handle<eng::GameObject> lit = LightOnObj;
    auto set = [lit](bool on) { return [lit, on] { Show(lit, on); }; };
    // Lit at once, then hidden at 0.1 s, shown at 0.3, hidden at 0.4 and shown at 0.5.
    tweens.DelayedCall(litObj, 0.1f, set(false));
    tweens.DelayedCall(litObj, 0.3f, set(true));
    tweens.DelayedCall(litObj, 0.4f, set(false));
    tweens.DelayedCall(litObj, 0.5f, set(true));
}

void LightController::DoTurnOffLight() {
    isTurnOn = false;
    if (eng::GameObject* litObj = LightOnObj.Get()) Tweens().Cancel(litObj);
    Show(LightOffObj, true);
    Show(LightOnObj, false);
}

void LightController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(LightOnObj);
    map.Fix(LightOffObj);
}
