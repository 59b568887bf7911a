#include "economy/PurchaseRefusal.h"

#include "engine/Engine.h"
#include "engine/Tween.h"

namespace purchase_refusal {

void Show(eng::Text* line, eng::GameObject* button, const std::string& reason) {
    auto& tweens = eng::Engine::Current().tweens();
    if (line) {
        eng::GameObject* o = line->gameObject();
        tweens.Cancel(o);  // a second refusal starts the reason's time again
        line->text = reason;
        line->color.a = 1;
        const eng::Handle<eng::Text> h = line;
        tweens.DelayedCall(o, kShownSeconds, [h] {
            eng::Text* t = h.Get();
            if (!t) return;
            eng::Engine::Current().tweens().Value(t->gameObject(), 1.0f, 0.0f, kFadeSeconds, [h](float a) {
                if (eng::Text* x = h.Get()) x->color.a = a;
            });
        });
    }
    if (button) {
        // Every swing is laid down now, each from the angle the one before ends on and delayed to
        // its turn; a shake that starts again mid-way starts from upright.
        tweens.Cancel(button);
        button->SetLocalEulerAngles({0, 0, 0});
        const eng::Handle<eng::GameObject> target = button;
        float from = 0, delay = 0;
        for (float to : kSwingDegrees) {
            tweens
                .Value(button, from, to, kSwingSeconds,
                       [target](float z) {
                           if (eng::GameObject* b = target.Get()) b->SetLocalEulerAngles({0, 0, z});
                       })
                .SetDelay(delay);
            from = to;
            delay += kSwingSeconds;
        }
    }
}

}  // namespace purchase_refusal
