/*
 * Waits through a quiet spell of play, then asks a supplied function for an exchange and animates
 * a hand between its two bases. Each Update first decides whether the wait must restart, because
 * play is blocked, a touch is down or the move count changed. Otherwise it moves the hand already
 * shown, or asks for an exchange once the wait is over. Both bases must pass Touchable in the same
 * frame before PlaceHand runs, since it dereferences their handles unchecked.
 */
#include "presentation/IdleHint.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "presentation/SettingsPanel.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerSaver.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace {
// Frame times add up in binary fractions: 480 frames of 1/60 s may come to a hair under 8 s.
constexpr double kClockSlack = 1e-6;

// The clamp gives the hand its two rests: before the glide t is negative and yields 0, after it t
// is above 1 and yields 1.
float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
}  // namespace

bool IdleHint::InPlay(const GameSaver& gs) const {
    if (!gs.isGameStart || gs.isGameEnd || gs.isGameStartBlocked || gs.isGameTutorialing) return false;
    if (const SettingsPanel* panel = Settings.Get(); panel && panel->isPanelOut) return false;
    // A lifted battery is a move half made.
    if (const PlayerSaver* ps = gs.GetPlayerSaver(); ps && ps->NowChooseBatteryBase.Get()) return false;
    return true;
}

bool IdleHint::Touchable(const eng::Handle<BatteryBaseController>& base) const {
    const BatteryBaseController* b = base.Get();
    return b && b->gameObject()->activeInHierarchy() && !b->CheckIsLocked();
}

void IdleHint::Update() {
    eng::Engine& engine = eng::Engine::Current();
    const double now = engine.time().unscaledTime;
    GameSaver* gs = Registry::Saver();
    const LevelSaver* ls = gs ? gs->GetLevelSaver() : nullptr;
    const int steps = ls ? ls->NowMoveSteps : -1;
    const bool moved = steps != lastMoveSteps_;
    // Stored ahead of the early returns, so one change of the count restarts the wait once. A
    // missing level saver reads as -1, and losing or gaining one counts as a change too.
    lastMoveSteps_ = steps;

    if (IsHintEnabled && WatchBoard) WatchBoard();

    const eng::Input& input = engine.input();
    const bool touched = input.pointerDownThisFrame() || input.pointerHeld();
    if (!IsHintEnabled || !gs || !InPlay(*gs) || touched || moved) {
        // The wait starts again from here: any touch puts the hint away, and it only comes back
        // after a full wait.
        Hide();
        idleSince_ = now;
        nextAsk_ = 0;
        return;
    }
    if (shown_) {
        if (!Touchable(shown_->from) || !Touchable(shown_->to)) {
            Hide();
            idleSince_ = now;
            return;
        }
        PlaceHand(now);
        return;
    }
    if (now - idleSince_ < kIdleSeconds - kClockSlack || now < nextAsk_) return;
    // Set before asking, so a missing or refused suggestion is tried again a second later, not on
    // every frame.
    nextAsk_ = now + kRetrySeconds;
    std::optional<Exchange> exchange = SuggestExchange ? SuggestExchange() : std::nullopt;
    if (!exchange || exchange->from.Get() == exchange->to.Get()) return;
    if (!Touchable(exchange->from) || !Touchable(exchange->to)) return;
    Show(*exchange, now);
}

void IdleHint::Show(const Exchange& exchange, double now) {
    shown_ = exchange;
    shownAt_ = now;
    // Placed before the images are enabled, so the hand does not appear where the last hint left
    // it.
    PlaceHand(now);
    if (eng::Image* hand = HandImage.Get()) hand->SetEnabled(true);
    if (eng::Image* shadow = HandShadowImage.Get()) shadow->SetEnabled(true);
}

void IdleHint::Hide() {
    shown_.reset();
    if (eng::Image* hand = HandImage.Get()) hand->SetEnabled(false);
    if (eng::Image* shadow = HandShadowImage.Get()) shadow->SetEnabled(false);
}

void IdleHint::PlaceHand(double now) {
    if (!shown_ || !CanvasPointOf) return;
    const eng::Vec2 from = CanvasPointOf(*shown_->from.Get());
    const eng::Vec2 to = CanvasPointOf(*shown_->to.Get());
    const float t = static_cast<float>(std::fmod(now - shownAt_, static_cast<double>(kCycleSeconds)));
    // A round lasts 1.8 s. At t = 0.9 this is (0.9 - 0.4) / 1.0 = 0.5, halfway; from t = 1.4 the
    // hand rests on the second base until t wraps to 0.
    const float k = SmoothStep((t - kRestSeconds) / kGlideSeconds);
    handPoint_ = from + (to - from) * k;

    eng::Image* hand = HandImage.Get();
    eng::Canvas* canvas = UICanvas.Get();
    if (!hand || !canvas) return;
    // Canvas points start at the canvas's bottom-left corner; its own local space at its pivot.
    const auto* rect = canvas->GetComponent<eng::RectTransform>();
    const eng::Vec2 size = rect ? rect->size() : eng::Canvas::kReferenceResolution;
    const eng::Vec2 pivot = rect ? rect->pivot : eng::Vec2(0.5f, 0.5f);
    const eng::Vec2 centre = handPoint_ - kFingertipOffset;
    const eng::Vec3 local{centre.x - pivot.x * size.x, centre.y - pivot.y * size.y, 0};
    hand->gameObject()->SetPosition(canvas->gameObject()->TransformPoint(local));
    if (eng::Image* shadow = HandShadowImage.Get())
        shadow->gameObject()->SetPosition(canvas->gameObject()->TransformPoint(local + kShadowOffset));
}
