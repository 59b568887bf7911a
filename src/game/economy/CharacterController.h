#pragma once
// The body of a summoned character in the physical world: the star count of its board character
// as a floating label, the chosen skin, a bounce off whatever solid it hits at a fixed speed, and
// a trail of fading decals behind it.

#include <vector>

#include "engine/Object.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "shell/BaseGameScript.h"

class PlayerController;
class UICharacterController;

class CharacterController : public BaseGameScript {
    ENGINE_COMPONENT(CharacterController)
  public:
    static constexpr float kBounceSpeed = 50;
    // The decal trail's tuning.
    static constexpr int kDecalPoolSize = 10;
    static constexpr float kDecalSpacing = 0.5f;
    static constexpr float kDecalStayTime = 0.75f;
    static constexpr float kDecalVanishTime = 0.25f;

    CharacterController() { WantCallbacks(eng::kCallbackCollision); }

    eng::Handle<eng::Rigidbody> CharacterRigid;
    eng::Handle<PlayerController> CharacterPlayerController;
    eng::Handle<eng::TextMesh> StarAmountText;
    eng::Handle<UICharacterController> NowFittedUICharacterController;
    eng::Handle<eng::ParticleSystem> DeathParticle;
    eng::Vec3 originalAmountTextScale{1, 1, 1};
    std::vector<eng::Handle<eng::MeshRenderer>> SkinMeshsList;

    using BaseGameScript::Init;  // the scene-wide Init stays callable beside this one
    void Init(int hitAmount, UICharacterController* fitUICharacterController);
    void DoDisplayCharacter();
    void DoRefreshNowAmountText(bool isFlashRed);
    void DoFlashAmountText(bool isRed);
    void DoCharacterDeath();
    // Lets the character go off its board character, into the level.
    void DoSummonCharacter();

    void OnCollisionEnter(const eng::Collision& collision) override;
    // v reflected about the unit normal n, at the bounce speed; zero when nothing is left of it.
    static eng::Vec3 BounceVelocity(eng::Vec3 v, eng::Vec3 n);

    // The decal trail: the pool, and one step of laying decals between the last spawn point and
    // `current`. Public so a scene or test can drive the trail without waiting on the routine.
    const std::vector<eng::Handle<eng::GameObject>>& DecalPool() const { return decalPool_; }
    int DecalPoolIndex() const { return decalPoolIndex_; }
    eng::Vec3 LastDecalPoint() const { return lastSpawnPoint_; }
    bool PrepareDecalTrail();
    void LayDecalsTo(eng::Vec3 current);
    void StopDecalTrail();
    bool IsDecalTrailRunning() const;

    void RemapReferences(const eng::CloneMap& map) override;

  private:
    std::vector<eng::Handle<eng::GameObject>> decalPool_;
    int decalPoolIndex_ = 0;
    eng::Vec3 lastSpawnPoint_{};
};
