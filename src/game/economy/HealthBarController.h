#pragma once
// A floating health bar that always faces the camera. It fills by the cut-off parameter on its
// sprite, changes colour and label in three bands, and can fade out a while after the last change.

#include <memory>
#include <string>
#include <vector>

#include "engine/CameraRig.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "shell/BaseGameScript.h"

class HealthBarController : public BaseGameScript {
    ENGINE_COMPONENT(HealthBarController)
  public:
    static constexpr const char* kLowBandText = "UNLUCKY";
    static constexpr const char* kMiddleBandText = "DECENT";
    static constexpr const char* kTopBandText = "LUCKY";
    static constexpr float kFadeTime = 0.5f;

    HealthBarController() { WantCallbacks(eng::kCallbackFixedUpdate); }

    eng::Handle<eng::SpriteRenderer> HealthBar;
    std::vector<eng::Handle<eng::SpriteRenderer>> BackgroundsList;
    eng::Handle<eng::TextMesh> BarText;
    int MaxHealth = 100;
    int NowHealth = 100;
    int DefaultHealth = 100;
    bool IsTempDisplay = false;
    float MaxTempDisplayTime = 2;
    float NowTempDisplayTime = 0;
    bool IsDisplaing = false;
    std::shared_ptr<eng::Material> CutOffMaterial;  // "_CutoffX" is the fill fraction
    eng::Rgba Health80PercentColor{0.3f, 0.85f, 0.4f, 1};
    eng::Rgba Health50PercentColor{1.0f, 0.8f, 0.2f, 1};
    eng::Rgba Health30PercentColor{0.95f, 0.3f, 0.3f, 1};

    void FixedUpdate() override;
    void DoDamage(int damage);
    void DoHeal(int heal);
    void ResetHealth();
    void RefreshHealthBar();
    void SetHealthBarAlpha(float alpha);
    void SetHealthBarColor(eng::Rgba colour);
    void SetHealthBarByPercent(float percent);
    // NowHealth / MaxHealth; a bar with no positive maximum reads as empty (and says so once).
    float Fraction(int health) const;
    // The band's label for a fraction.
    static const char* BandText(float percent);

    void RemapReferences(const eng::CloneMap& map) override;

  private:
    void ShowBar();
    // The bar turns with the main camera (or, with none tagged, the first camera) every step.
    eng::MainCameraLookup mainCamera_{/*orAnyCamera=*/true};
    eng::TweenRef fade_;
    bool warnedMaximum_ = false;
};
