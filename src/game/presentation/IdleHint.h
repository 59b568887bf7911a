#pragma once
// The idle hint: when a player has made no move for a while during play, a hand on the overlay
// shows an exchange worth making, gliding from the battery to lift to the base to drop it on, over
// and over, until the next touch. Which exchange is not decided here: the scene hands in a
// provider (the built-in player's choice) when it builds the game, so this layer knows nothing of
// how moves are judged.
//
// The hint never points at a base that cannot be touched (a shut cover, a closed box, a group that
// is fitted or in flight): a suggestion naming one is not shown, and a shown hint whose base
// becomes untouchable goes away.

#include <functional>
#include <optional>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class BatteryBaseController;
class GameSaver;
class SettingsPanel;

class IdleHint : public BaseGameScript {
    ENGINE_COMPONENT(IdleHint)
  public:
    // Seconds of play without a touch before the hint shows, on the app's real clock.
    static constexpr double kIdleSeconds = 8;
    // While no hint can be given (nothing to suggest yet), how often the provider is asked again.
    static constexpr double kRetrySeconds = 1;
    // One round of the hand: resting on the first base, gliding, resting on the second.
    static constexpr float kRestSeconds = 0.4f;
    static constexpr float kGlideSeconds = 1.0f;
    static constexpr float kCycleSeconds = kRestSeconds * 2 + kGlideSeconds;
    // The hand's fingertip sits at the top-left of its picture, this far from the picture's
    // centre, so the hand is drawn beside the battery it points at rather than over it.
    static constexpr eng::Vec2 kFingertipOffset{-8, 50};
    // The dark hand under the white one: a little down and to the right, as a drop shadow.
    static constexpr eng::Vec3 kShadowOffset{4, -6, 0};

    struct Exchange {
        eng::Handle<BatteryBaseController> from, to;
    };
    using Provider = std::function<std::optional<Exchange>()>;
    using PointOf = std::function<eng::Vec2(const BatteryBaseController&)>;

    IdleHint() { WantCallbacks(eng::kCallbackUpdate); }

    // Scene values. Off unless the game turns it on (never in test mode).
    bool IsHintEnabled = false;
    Provider SuggestExchange;  // the exchange to show, asked when the wait is over
    // Called every frame while the hint is on, so that whatever makes the suggestion can watch the
    // board as a player does (and remember a battery before a lid shuts over it).
    std::function<void()> WatchBoard;
    PointOf CanvasPointOf;                    // where a base's battery is drawn, in canvas points
    eng::Handle<eng::Image> HandImage;        // the hand on the overlay
    eng::Handle<eng::Image> HandShadowImage;  // a dark hand under it, so it reads on light boards
    eng::Handle<eng::Canvas> UICanvas;        // the canvas the hand is drawn on
    eng::Handle<SettingsPanel> Settings;

    void Update() override;

    bool IsShown() const { return shown_.has_value(); }
    // The exchange shown, while shown.
    const std::optional<Exchange>& ShownExchange() const { return shown_; }
    // Where the hand's fingertip is now, in canvas points, while shown.
    eng::Vec2 HandPoint() const { return handPoint_; }

  private:
    // Whether the player could make a move now: play under way, nothing in the way of the board.
    bool InPlay(const GameSaver& gs) const;
    bool Touchable(const eng::Handle<BatteryBaseController>& base) const;
    void Show(const Exchange& exchange, double now);
    void Hide();
    void PlaceHand(double now);

    std::optional<Exchange> shown_;
    double idleSince_ = 0;  // unscaled time of the last touch or move, or of play starting
    double nextAsk_ = 0;    // unscaled time when the provider may be asked
    double shownAt_ = 0;
    int lastMoveSteps_ = -1;
    eng::Vec2 handPoint_{};
};
