#pragma once
// The player's one finger. Lifting it over a base chooses that base (its battery jumps up); over
// a second base, the two bases' batteries are exchanged for one move; over the chosen base again,
// or over nothing that can be chosen, the battery is put back for free. The manager also moves the
// finger pointer and the interface's finger picture, runs the fever skill and its camera shake,
// and places the level's (empty) player object.
//
// A drag is the other way to exchange: pressed on a free battery (with nothing else chosen), moved
// at least kDragStartDistance and lifted over another free base, the two bases' batteries change
// places for one move; the battery follows the finger meanwhile, and a drag lifted over nothing,
// over its own base or over a base that takes no touch puts it back. A tap on a base that is only
// busy (its group in an exchange, a battery landing) waits for the base to come free and is then
// acted on; when it cannot be (the group is fitted, another touch comes first, the wait runs out),
// the base wobbles as a locked one does, so no tap goes by without a sign.
//
// The movement layer of a moving player object (forward run, steering, rolling) is not built:
// nothing in this game reaches it.

#include <optional>

#include "engine/CameraRig.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "puzzle/LevelTypes.h"
#include "shell/BaseGameScript.h"

class PlayerSaver;
class GameSaver;
class BatteryBaseController;
namespace eng {
class Camera;
class Rigidbody;
}  // namespace eng

class PlayerManager : public BaseGameManager {
    ENGINE_COMPONENT(PlayerManager)
  public:
    static constexpr const char* kExchangeRoutine = "DoExchangeBatteryAnimation";
    static constexpr const char* kFeverSkillRoutine = "DoFeverSkillAnimation";
    static constexpr const char* kCameraShakeRoutine = "DoCameraShakeAnimation";
    static constexpr float kExchangeFlightSeconds = 0.4f;
    static constexpr float kCameraShakeSeconds = 0.25f;
    static constexpr float kCameraShakeDegrees = 5;
    // Canvas points the finger must move from its press before the press is a drag.
    static constexpr float kDragStartDistance = 40;
    // How far above its base's plane a dragged battery is carried (under the finger all the same).
    static constexpr float kDragLift = 2.5f;
    // The longest a tap on a busy base waits for it (a fitted group's exchange takes 4.8 s, but
    // such a group never comes free; an ordinary exchange 2.4 s).
    static constexpr float kBusyTapWaitSeconds = 3;

    eng::Vec3 lastMousePosition{};

    void Init() override;
    void UpdateThis() override;
    void OnGameStart(eng::GameObject* sender) override;
    void OnGameEnd(eng::GameObject* sender) override;
    void OnGameReset(eng::GameObject* sender) override;
    void OnInputDown(eng::GameObject* sender) override;
    void OnInputUp(eng::GameObject* sender) override;

    void DoMouseClickingBatteryBase(BatteryBaseController* base);
    void DoMouseLeaveBatteryBase(BatteryBaseController* base);
    // The pointer goes on touching an unlocked base: it becomes the clicked base when there is
    // none, so the finger is never over a base that a release would miss.
    void DoMouseStayBatteryBase(BatteryBaseController* base);
    void DoMouseChooseBatteryBase();
    void DoExchangeBattery(BatteryBaseController* lastBatteryBase, BatteryBaseController* nowBatteryBase);
    void DoMoveMouseDragCharacterPreview();
    void DoFingerFollowerMove();
    void DoPlayerObjFollow();
    void DoFeverSkill();
    void DoFeverSkillEnd(eng::Vec3 endPosition);
    eng::GameObject* DoSpawnPlayer(const LevelContent& content);
    void DoRandomSpawnPlayer();

    // The base a finger at `point` (on the touch plane) is over: of the bases the pointer would
    // touch there, the free one nearest to it, or with `busy`, the nearest busy one; nullptr for
    // none.
    BatteryBaseController* BaseTouchedAt(eng::Vec3 point, bool busy = false) const;
    // The point of the touch plane under a screen point, if the finger's ray finds one.
    std::optional<eng::Vec3> TouchPointAt(eng::Vec2 screen);
    // The base being dragged (its battery under the finger), or nullptr.
    BatteryBaseController* DraggedBase() const;
    // The busy base a tap is waiting for, or nullptr.
    BatteryBaseController* WaitingTapBase() const;
    // The game time that tap came at (meaningful while WaitingTapBase is not null).
    double WaitingTapSince() const { return waitingSince_; }

  private:
    eng::Routine ExchangeRoutine(eng::Handle<BatteryBaseController> last,
                                 eng::Handle<BatteryBaseController> now);
    eng::Routine FeverSkillRoutine();
    eng::Routine CameraShakeRoutine();
    void StartCameraShake();
    // The first enabled camera on an object tagged "MainCamera", or nullptr; asked every frame.
    eng::Camera* MainCamera();
    eng::Rigidbody* PlayerBody() const;
    // Sets a base's ring, except that the chosen base keeps its full ring while it is chosen.
    void SetHoverRing(BatteryBaseController* base, float alpha) const;
    // Whether the frame places the pointer in the game's present state.
    bool PlacesPointer() const;
    // The finger is up: the pointer goes, and the choice is made when the game is on.
    void FinishRelease(bool choose);
    // Whether a physics step has run with the pointer placed where the finger lifted, so that the
    // bases it touches there have reported themselves.
    bool PointerContactsKnown() const;
    // Puts the pointer on the first shootable surface under a screen point (where it was, if the
    // ray finds none).
    void PlacePointerAt(eng::Vec2 screen);
    // The finger's ray through a screen point: false when there is no camera rig to cast it.
    bool TouchRay(eng::Vec2 screen, eng::Vec3& origin, eng::Vec3& direction);
    // Choose, exchange or put back for a lift over `clicked` (nullptr: over nothing).
    void ActOnLift(BatteryBaseController* clicked);
    // A press on a free battery may become a drag: armed at the press, started once the finger
    // has moved far enough, and finished by the release.
    void ArmDrag();
    void UpdateDrag();
    bool IsDragRelease() const;
    void FinishDrag();
    void CancelDrag();
    // The tap waiting for a busy base: acted on once the base is free, or answered with a wobble.
    void UpdateWaitingTap();
    void DropWaitingTap(bool shake);
    bool GameOn() const;
    float PointerRadius() const;

    eng::Handle<PlayerSaver> playerSaver;
    eng::MainCameraLookup mainCamera_;
    // The camera a running shake turns and the rotation it puts back.
    eng::Handle<eng::GameObject> shakeCameraObj_;
    eng::Quat shakeRestoreRotation_{};
    // What the pointer touches is only known once a physics step has run with it under the finger.
    // The game's update places it, in the fixed steps, and a frame may run none: a finger lifted before
    // its last position has been placed and stepped (a quick click, press and release in one
    // frame, or a drag whose last move came in such a frame) leaves its release waiting here.
    bool pointerPlaced_ = false;  // placed under the finger since the press
    eng::Vec2 placedAt_{};        // the screen point it was placed at last
    eng::Vec2 releasedAt_{};      // where the finger lifted
    long placedAfterSteps_ = 0;   // physics steps completed when it was placed last
    bool releaseWaiting_ = false;
    bool chooseOnRelease_ = false;                 // the game was on when the finger lifted
    eng::Handle<BatteryBaseController> dragBase_;  // the free battery's base pressed on
    eng::Vec2 pressAt_{};                          // the press, in canvas points
    bool dragging_ = false;                        // moved far enough: its battery follows the finger
    eng::Handle<BatteryBaseController> waitingTap_;
    double waitingSince_ = 0;
};
