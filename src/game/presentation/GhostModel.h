#pragma once
// A trail of fading copies behind a moving model: every few frames a copy of the model's mesh is
// left where the model stands and fades out, the oldest dropped once the trail is full.

#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Render.h"

class GhostModel : public eng::Component {
    ENGINE_COMPONENT(GhostModel)
  public:
    static constexpr float kFadeSeconds = 0.2f;
    static constexpr const char* kGhostSuffix = " - GhostSprite Default";

    GhostModel() { WantCallbacks(eng::kCallbackUpdate | eng::kCallbackStart); }

    eng::Handle<eng::GameObject> Parent;
    int trailSize = 20;
    int spacing = 0;
    eng::Rgba color{1, 1, 1, 100.0f / 255};
    std::shared_ptr<eng::Material> ghostMaterial;
    std::shared_ptr<eng::Material> lightMaterial;
    int ghostSpriteSortingOrder = 0;
    bool renderOnMotion = false;
    bool colorAlphaOverride = false;
    float alphaFluctuationOverride = 0;
    int alphaFluctuationDivisor = 1;
    int spacingCounter = 0;
    eng::Handle<eng::MeshRenderer> character;
    std::vector<eng::Handle<eng::GameObject>> spriteList;
    std::vector<eng::Vec3> spritePositions;
    std::vector<eng::Handle<eng::GameObject>> ghostList;  // oldest first
    bool hasPhysicsBody2D = false;
    float alpha = 0;
    eng::Handle<eng::Rigidbody2D> rgbd;
    bool canAddGhost = true;

    int GhostSpriteSortingOrder() const { return ghostSpriteSortingOrder; }
    void SetGhostSpriteSortingOrder(int v) { ghostSpriteSortingOrder = v; }
    bool RenderOnMotion() const { return renderOnMotion; }
    void SetRenderOnMotion(bool v) { renderOnMotion = v; }
    int TrailSize() const { return trailSize; }
    void SetTrailSize(int v) {
        if (v > 1) trailSize = v;
    }
    int Spacing() const { return spacing; }
    void SetSpacing(int v) {
        if (v >= 0 && v <= 20) spacing = v;
    }

    void Start() override;
    void Update() override { Step(); }
    // One frame of the trail.
    void Step();
    void ClearTrail();
    void KillSwitchEngage();
    void DeleteMaterials() { ghostMaterial.reset(); }
    void OnDestroy() override;
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    void DestroyOldest();
    void AddGhost();
};
