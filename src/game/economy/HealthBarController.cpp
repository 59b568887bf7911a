/*
 * Drives a health bar made of sprites and a text label. A health change clamps NowHealth, Fraction
 * turns it into a share of MaxHealth, and SetHealthBarByPercent paints that share as colour, label
 * and cut-off. A temporary bar is also shown at full alpha with a fresh timer, which FixedUpdate
 * runs down before starting one fade. Painting writes whole colours, alpha included, so a caller's
 * own alpha has to be set after it.
 */
#include "economy/HealthBarController.h"

#include <cmath>
#include <string>

#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Log.h"

void HealthBarController::FixedUpdate() {
    if (eng::Camera* camera = mainCamera_.Get(eng::Engine::Current().scene())) {
        // Looking at its own position plus the camera's forward, with the camera's up: the
        // camera's own turn.
        const eng::Quat turn = camera->gameObject()->rotation();
        gameObject()->SetRotation(eng::Quat::LookRotation(turn.Rotate({0, 0, 1}), turn.Rotate({0, 1, 0})));
    }
    if (!IsDisplaing || !IsTempDisplay) return;
    // The step that uses up the timer still returns here; the next one starts the fade, unless a
    // health change has refilled the timer.
    if (NowTempDisplayTime > 0) {
        NowTempDisplayTime -= static_cast<float>(eng::Time::kFixedDeltaTime);
        return;
    }
    IsDisplaing = false;
    fade_.Cancel();
    // The tween holds a handle, not a bare pointer, so a bar that goes away mid-fade is simply
    // skipped.
    eng::Handle<HealthBarController> self = this;
    fade_ = eng::Engine::Current().tweens().Value(gameObject(), 1.0f, 0.0f, kFadeTime, [self](float a) {
        if (HealthBarController* bar = self.Get()) bar->SetHealthBarAlpha(a);
    });
    NowTempDisplayTime = 0;
}

float HealthBarController::Fraction(int health) const {
    if (MaxHealth <= 0) {
        if (!warnedMaximum_) {
            eng::Log::Warning("[HealthBarController] a health bar with a maximum of " +
                              std::to_string(MaxHealth) + " reads as empty");
            const_cast<HealthBarController*>(this)->warnedMaximum_ = true;
        }
        return 0;
    }
    return static_cast<float>(health) / static_cast<float>(MaxHealth);
}

void HealthBarController::DoDamage(int damage) {
    // Comparing before subtracting stops at zero: 30 health with 50 damage gives 0, not −20.
    NowHealth = damage < NowHealth ? NowHealth - damage : 0;
    SetHealthBarByPercent(Fraction(NowHealth));
    if (IsTempDisplay) ShowBar();
}

void HealthBarController::DoHeal(int heal) {
    // Widened to 64 bits so a large heal cannot overflow before the cap. With a maximum of 100, 90
    // plus 25 ends at 100.
    const long long healed = static_cast<long long>(NowHealth) + heal;
    NowHealth = healed < MaxHealth ? static_cast<int>(healed) : MaxHealth;
    SetHealthBarByPercent(Fraction(NowHealth));
    if (IsTempDisplay) ShowBar();
}

void HealthBarController::ShowBar() {
    IsDisplaing = true;
    NowTempDisplayTime = MaxTempDisplayTime;
    fade_.Cancel();
    SetHealthBarAlpha(1);
}

void HealthBarController::ResetHealth() {
    NowHealth = DefaultHealth;
    SetHealthBarByPercent(Fraction(DefaultHealth));
    if (IsTempDisplay) {
        NowTempDisplayTime = MaxTempDisplayTime;
        fade_.Cancel();
        // Has to follow the repaint above, which puts the band colour's own alpha back on the
        // fill.
        SetHealthBarAlpha(0);
        IsDisplaing = false;
    }
}

void HealthBarController::RefreshHealthBar() {
    SetHealthBarByPercent(Fraction(NowHealth));
}

void HealthBarController::SetHealthBarAlpha(float alpha) {
    if (eng::SpriteRenderer* bar = HealthBar.Get()) bar->color.a = alpha;
    for (auto& h : BackgroundsList)
        if (eng::SpriteRenderer* piece = h.Get()) piece->color.a = alpha;
}

void HealthBarController::SetHealthBarColor(eng::Rgba colour) {
    if (eng::SpriteRenderer* bar = HealthBar.Get()) bar->color = colour;
    if (eng::TextMesh* label = BarText.Get()) label->color = colour;
}

// Each limit belongs to the band below it: of 100, 40 is low, 41 and 80 are middle, 81 is top.
const char* HealthBarController::BandText(float percent) {
    if (percent <= 0.4f) return kLowBandText;
    if (percent <= 0.8f) return kMiddleBandText;
    return kTopBandText;
}

void HealthBarController::SetHealthBarByPercent(float percent) {
    const char* text = BandText(percent);
    // The same limits as in BandText; change both together, or colour and label disagree.
    SetHealthBarColor(percent <= 0.4f   ? Health30PercentColor
                      : percent <= 0.8f ? Health50PercentColor
                                        : Health80PercentColor);
    eng::TextMesh* label = BarText.Get();
    if (label && label->text != text) {
        eng::GameObject* obj = label->gameObject();
        eng::Tweens& tweens = eng::Engine::Current().tweens();
        // Tweens left from an earlier band change would pull the label's scale and height against
        // the new ones.
        tweens.Cancel(obj);
        label->text = text;
        eng::Handle<eng::GameObject> h = obj;
        tweens.Scale(obj, {2, 2, 2}, 0.1f).SetOnComplete([h] {
            if (eng::GameObject* o = h.Get())
                eng::Engine::Current().tweens().Scale(o, {1, 1, 1}, 0.1f).SetDelay(0.5f);
        });
        tweens.MoveLocalY(obj, 0.75f, 0.1f).SetOnComplete([h] {
            if (eng::GameObject* o = h.Get())
                eng::Engine::Current().tweens().MoveLocalY(o, 0.5f, 0.1f).SetDelay(0.5f);
        });
    }
    // The fill shows on the bar's own sprite; a bar set up with a shared cut-off material gets it
    // there too.
    if (CutOffMaterial) CutOffMaterial->SetFloat("_CutoffX", percent);
    if (eng::SpriteRenderer* bar = HealthBar.Get()) {
        if (!bar->material)
            bar->material = CutOffMaterial ? CutOffMaterial : std::make_shared<eng::Material>();
        bar->material->SetFloat("_CutoffX", percent);
    }
}

void HealthBarController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(HealthBar);
    map.Fix(BarText);
    for (auto& h : BackgroundsList) map.Fix(h);
}
