#pragma once
// The player's one finger. Lifting it over a base chooses that base (its battery jumps up); over
// a second base, the two bases' batteries are exchanged for one move; over the chosen base again,
// or over nothing that can be chosen, the battery is put back for free. The manager also moves the
// finger pointer and the interface's finger picture, runs the fever skill and its camera shake,
// and places the level's (empty) player object.
//
// The movement layer of a moving player object (forward run, steering, rolling) is not built:
// nothing in this game reaches it.

#include "platform/CameraRig.h"
#include "platform/Math.h"
#include "platform/Routine.h"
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
    // A base has just come free to touch (its snap-in is over): the pointer's contacts are only
    // known again after the next physics step, so a release that comes first waits for it.
    void DoNoteBatteryBaseFree();
    void DoMouseChooseBatteryBase();
    void DoExchangeBattery(BatteryBaseController* lastBatteryBase, BatteryBaseController* nowBatteryBase);
    void DoMoveMouseDragCharacterPreview();
    void DoFingerFollowerMove();
    void DoPlayerObjFollow();
    void DoFeverSkill();
    void DoFeverSkillEnd(eng::Vec3 endPosition);
    eng::GameObject* DoSpawnPlayer(const LevelContent& content);
    void DoRandomSpawnPlayer();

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
    long freedAfterSteps_ = -1;   // physics steps completed when a base last came free
    bool releaseWaiting_ = false;
    bool chooseOnRelease_ = false;  // the game was on when the finger lifted
};
