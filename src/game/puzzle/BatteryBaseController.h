#pragma once
// One slot of a battery group.
//
// A base holds at most one battery and shows it being lifted, carried over, placed and snapped
// in; it is what the player's finger touches. The last base of a group carries the group's row
// of lamps; in cover levels every base has a hinged cover that locks it while shut. The base and
// its battery name each other, and the battery is a child of its base in the scene, so it moves
// with it.

#include <vector>

#include "engine/CameraRig.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "shell/BaseGameScript.h"

class BatteryController;
class BatteryGroupController;
class LightController;

using ElectricArc = eng::ElectricArc;

class BatteryBaseController : public BaseGameScript {
    ENGINE_COMPONENT(BatteryBaseController)
  public:
    static constexpr const char* kAnimationStatus = "AnimationStatus";
    static constexpr const char* kConnectRoutine = "DoConnectBatteryAnimation";
    static constexpr const char* kFitRoutine = "DoFitBatteryAnimation";
    static constexpr const char* kOpenCoverRoutine = "DoOpenCoverAnimation";
    static constexpr const char* kCloseCoverRoutine = "DoCloseCoverAnimation";
    // The ring's alpha: idle or busy, finger over it, chosen.
    static constexpr float kRingIdle = 0, kRingHover = 0.5f, kRingChosen = 1;
    // How far an exchanged battery's body bows off the straight line of its flight, up or down.
    static constexpr float kFlightBow = 3.0f;
    // A tap on a shut base (or a wooden box) wobbles it this far aside and back, in this time.
    static constexpr float kLockedShakeDistance = 0.6f, kLockedShakeSeconds = 0.3f;

    bool IsCoverClosed = false;
    eng::Handle<eng::GameObject> BatteryBaseMeshObj;
    eng::Handle<eng::Animator> BatteryBaseAnimator;
    eng::Handle<eng::BoxCollider> BatteryBaseCollider;
    eng::Handle<eng::MeshRenderer> MinusButtonMesh, PlusButtonMesh, SpringMesh;
    eng::Handle<eng::MeshRenderer> WallBottomMesh, WallMinusMesh, WallPlusMesh, WallRightMesh, WallLeftMesh;
    eng::Handle<eng::ParticleSystem> BatteryHeadParticle, BatteryBottomParticle;
    eng::Handle<ElectricArc> ElectricArcParticle;
    eng::Handle<eng::SpriteRenderer> ChoiceRingSprite;
    eng::Handle<eng::ParticleSystem> BatteryHeadFailParticle, BatteryBottomFailParticle;
    eng::Handle<BatteryController> NowConnectedBatteryController;
    eng::Handle<BatteryGroupController> NowConnectedBatteryGroupController;
    eng::Handle<eng::GameObject> LightBaseObj;
    std::vector<eng::Handle<LightController>> LightsList;
    eng::Handle<eng::GameObject> LightTemplate;  // an object template
    eng::Handle<eng::MeshRenderer> LightCubeMesh;
    eng::Handle<eng::GameObject> CoverObj;
    eng::Handle<eng::GameObject> GearRotateNodeObj, CoverRotateNodeObj;
    std::vector<eng::Handle<eng::MeshRenderer>> CoverMeshsList;
    eng::Handle<eng::GameObject> WoodenBoxObj;
    eng::Handle<eng::GameObject> WoodenObstacleObj;  // not driven by code
    eng::Handle<eng::GameObject> WoodenWallBottomObj, WoodenWallTopObj;

    BatteryBaseController() { WantCallbacks(eng::kCallbackTrigger); }

    void Init() override;
    // 2: first base of a group, 1: a middle one, 0: the last (it gets the lamps); others: no change.
    void DoChangeWallType(int typeIndex);
    // 1: golden walls; anything else: ordinary.
    void DoChangeBaseType(int typeIndex);
    void DoSetNowConnectedBattery(BatteryController* battery);
    void DoChooseBattery();
    void DoConnectBattery();
    void DoFitBattery();
    void DoOpenCover();
    void DoCloseCover();
    void DoPlaceBatteryAnimation();
    void DoPutInBatteryAnimation();
    void DoPopBaseAnimation();
    void DoShakeBaseAnimation();
    void DoBaseLightingAnimation();
    void DoShineBatteryAnimation();
    void DoMoveOverBaseAnimation();
    bool CheckIsLocked() const;
    // The finger was lifted over this base while it is shut by its cover or a wooden box: a short
    // wobble (of the whole box, for a box) and, for a cover, the cover's sound. Busy, fitted or
    // not-yet-started bases do nothing.
    void DoShakeLockedAnimation();
    // Busy: locked only because its group is in an exchange or a battery is landing in it, while
    // the game is on. Such a base takes touches again once it is done, unless its group has been
    // fitted or completed (it leaves the board then); ComesFree says whether it will.
    bool IsBusy() const;
    bool ComesFree() const;
    // The answer to a tap on a busy base that cannot wait for it: the locked base's wobble and
    // sound.
    void DoShakeBusyAnimation();

    // The ring's alpha (see kRing*).
    void SetRingAlpha(float alpha);

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerStay(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    void RemapReferences(const eng::CloneMap& map) override;

  private:
    eng::Routine ConnectRoutine();
    eng::Routine FitRoutine();
    eng::Routine CloseCoverRoutine();
    eng::Routine OpenCoverRoutine();
    // A battery handed over from `from` flies here on an exchange: its body bows off the line.
    void DoBowFlightAnimation(BatteryController* battery, const BatteryBaseController* from);

    eng::Vec3 originalPosition{};
    eng::Vec3 originalBaseMeshScale{1, 1, 1};
    eng::TweenRef lockedShake_;
};
