/*
 * Paces interstitials with a countdown, runs the end screen's multiplier cursor and its payout,
 * and manages the single gift box on the merge board. The per-step update reads the saver's flags:
 * a running level counts the timer down, an ended one sweeps the cursor. Money earned in the level
 * gathers in one total; a tap freezes the cursor and fixes the multiplier, and the payout then
 * grants only the part above that total. The reset event undoes all of this for the next level.
 * Both kinds of payout restart the interstitial countdown.
 */
#include "economy/AdHandler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "economy/EconomyViews.h"
#include "economy/MergeHandler.h"
#include "economy/UIGiftController.h"
#include "economy/UISlotController.h"
#include "economy/UpgradeHandler.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "shell/UpdateHandler.h"
#include "shell/Views.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
// Equal within a millionth of the larger size, and never closer than a few float steps.
bool Approximately(float a, float b) {
    float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8);
    return std::fabs(b - a) < tolerance;
}
}  // namespace

// The countdown is filled before the first update, because at its initial 0 the first counted step
// would already report an interstitial as ready.
void AdHandler::Init() {
    DoResetInterstitial();
    using EH = EventHandler;
    EH::GameResetEvent.Add(EH::Bind<EH::GameDelegate>(this, &AdHandler::OnResetGame));
    EH::GameEndEvent.Add(EH::Bind<EH::GameDelegate>(this, &AdHandler::OnGameEnd));
}

void AdHandler::UpdateThis() {
    GameSaver* gs = Registry::Saver();
    if (!gs) return;
    if (gs->isGameEnd) DoCursorMove();
    if (gs->isGameStart) DoInterstitialCount();
}

double AdHandler::GameTimeNow() const {
    const eng::Time& t = eng::Engine::Current().time();
    GameSaver* gs = Registry::Saver();
    UpdateHandler* uh = gs ? gs->GetUpdateHandler() : nullptr;
    // Inside a physics step the clock is that step's.
    return uh && uh->isFixedUpdate ? t.fixedTime : t.time;
}

// Folds t into one period of twice the length, then mirrors the second half. With length 630 and t
// 700 the period is 1260, the folded value stays 700, and 630 − |700 − 630| gives 560, so the
// point is on its way back. A length of zero or less returns 0 and avoids dividing by zero.
float AdHandler::PingPong(float t, float length) {
    if (length <= 0) return 0;
    float period = length * 2;
    float repeated = std::clamp(t - std::floor(t / period) * period, 0.0f, period);
    return length - std::fabs(repeated - length);
}

// The target comes from the clock, not from the cursor's last position, so a slowed cursor lags
// behind the sweep without changing its timing. With the default track of 630 units at 750 per
// second, one crossing takes 0.84 s.
void AdHandler::DoCursorMove() {
    if (isStopCursor) return;
    eng::RectTransform* cursor = RewardCursorRectTrans.Get();
    const float width = maxX - minX;
    const float t = static_cast<float>(GameTimeNow()) * moveSpeed;
    const float x = minX + PingPong(t, width);
    // Closeness to the nearer end, as the curve's input: at x = -265 on the default track the
    // nearer end is 50 away, and 50 / 100 gives 0.5. With a zero range the division is skipped and
    // the curve is read at 0 everywhere.
    float s = 0;
    if (edgeSlowdownRange != 0)
        s = std::clamp(std::min(std::fabs(x - minX), std::fabs(x - maxX)) / edgeSlowdownRange, 0.0f, 1.0f);
    const float k = std::clamp(slowdownCurve.Evaluate(s), 0.0f, 1.0f);
    if (cursor) {
        // Moves only the fraction k of the remaining way: k = 1 lands on the target, k = 0 leaves
        // the cursor where it is.
        eng::Vec2 now = cursor->anchoredPosition();
        eng::Vec2 target{startPosition.x + x, startPosition.y};
        cursor->SetAnchoredPosition({now.x + (target.x - now.x) * k, now.y + (target.y - now.y) * k});
    }
    if (Approximately(x, minX) || Approximately(x, maxX)) movingRight = !movingRight;
}

// The step that takes the timer to zero or below does not set the flag; the next call does, and
// also lifts a negative rest back to 0. The flag then stays set until DoResetInterstitial.
void AdHandler::DoInterstitialCount() {
    if (nowInterstitialInterval > 0) {
        GameSaver* gs = Registry::Saver();
        UpdateHandler* uh = gs ? gs->GetUpdateHandler() : nullptr;
        // Without an update handler a fixed step of 0.02 s is assumed, so the countdown still
        // advances.
        nowInterstitialInterval -= uh ? uh->GetNowDeltaTime() : 0.02f;
    } else {
        nowInterstitialInterval = 0;
        isReadyForInterstitial = true;
    }
}

void AdHandler::DoResetInterstitial() {
    isReadyForInterstitial = false;
    nowInterstitialInterval = maxInterstitialInterval;
}

void AdHandler::DoGrantFinalLevelRewardingGem(int amount) {
    // Summed in 64 bits so that the total stops at the int limits instead of overflowing.
    long long total = static_cast<long long>(FinalLevelRewardingGem) + amount;
    FinalLevelRewardingGem = total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<int>(total);
    if (auto* t = RVMResultMoneyText.Get()) t->text = std::to_string(FinalLevelRewardingGem);
}

// Works on the distance from the middle, so both sides pay alike: -150 and 150 both give 1.5. The
// narrower band has to be tested first, since the wider one contains it.
float AdHandler::MultipleForCursor(float anchoredX) {
    float a = std::fabs(anchoredX);
    if (a <= kDoubleBand) return 2;
    if (a <= kOneAndHalfBand) return 1.5f;
    return 1;
}

// With multiple 1.5 and 25 earned, the product 37.5 is cut to 37 and the extra is 12. With
// multiple 1 and an ordinary small sum the extra is 0.
int AdHandler::ExtraReward(float multiple, int earned) {
    // In single precision, as the bar's multiplier is; a product past the 32-bit range cannot be
    // converted as it stands, so it is held at the range's end.
    float total = multiple * static_cast<float>(earned);
    int whole;
    // Only NaN differs from itself, so this catches it before the range tests, which would both be
    // false for it and let it reach the cast.
    if (!(total == total))
        whole = 0;
    else if (total >= 2147483648.0f)
        whole = INT_MAX;
    else if (total <= -2147483648.0f)
        whole = INT_MIN;
    else
        whole = static_cast<int>(total);
    // The subtraction is done in 64 bits because a negative earned amount could push the
    // difference past the int range.
    long long extra = static_cast<long long>(whole) - earned;
    return extra > INT_MAX ? INT_MAX : extra < INT_MIN ? INT_MIN : static_cast<int>(extra);
}

// Once the flag is set DoCursorMove returns early, so the cursor stays on the spot the multiplier
// was read from. A missing cursor counts as standing in the middle and gives the multiplier 2.
void AdHandler::StopCursorAndPick() {
    isStopCursor = true;
    eng::RectTransform* cursor = RewardCursorRectTrans.Get();
    nowMultiple = MultipleForCursor(cursor ? cursor->anchoredPosition().x : 0);
}

void AdHandler::OnRewardedButtonClicked() {
    StopCursorAndPick();
}

void AdHandler::DoDirectRewardedButtonClicked() {
    StopCursorAndPick();
    DoSendPlayerReward();
}

// Relies on nowMultiple, which StopCursorAndPick sets and OnResetGame puts back to 1.
void AdHandler::DoSendPlayerReward() {
    // The button is disabled and hidden before anything is paid, so the same offer cannot be
    // tapped twice; OnResetGame brings it back.
    if (eng::Button* b = RewardedAdButton.Get()) {
        b->interactable = false;
        b->gameObject()->SetActive(false);
    }
    const int extra = ExtraReward(nowMultiple, FinalLevelRewardingGem);
    GameSaver* gs = Registry::Saver();
    DatastoreHandler* ds = TechHandler::DatastoreHandler();
    // The balance is read on both sides of the grant, so the result animation runs between the
    // amounts actually stored. Without a datastore both are 0.
    const int before = ds ? ds->GameDatabase().GamingMoney : 0;
    if (UpgradeHandler* money = gs ? gs->GetUpgradeHandler() : nullptr) money->DoGrantMoneyAmount(extra);
    const int after = ds ? ds->GameDatabase().GamingMoney : before;
    // The panel's "gems this level" counts up to what the level paid in all, while the gems fly
    // over the result screen to its money counter.
    const long long paid = static_cast<long long>(FinalLevelRewardingGem) + std::max(0, extra);
    // With 50 earned and multiplier 2 the extra is 50 and the label counts from 50 to 100.
    // FinalLevelRewardingGem itself keeps the 50.
    const int shownTotal = static_cast<int>(std::min<long long>(paid, INT_MAX));
    if (eng::Text* label = RVMResultMoneyText.Get()) {
        // The callbacks hold a handle instead of the raw pointer, because the label may be gone
        // before the count ends.
        eng::Handle<eng::Text> h = label;
        auto& tweens = eng::Engine::Current().tweens();
        tweens.Cancel(label->gameObject());
        tweens
            .Value(label->gameObject(), static_cast<float>(FinalLevelRewardingGem),
                   static_cast<float>(shownTotal), EconomyScreens::kRewardCountSeconds,
                   [h](float v) {
                       if (eng::Text* t = h.Get())
                           t->text = std::to_string(static_cast<long long>(std::lround(v)));
                   })
            .SetOnComplete([h, shownTotal] {
                // Writes the integer itself at the end, since the float count cannot hold every
                // large total exactly.
                if (eng::Text* t = h.Get()) t->text = std::to_string(shownTotal);
            });
    }
    if (EconomyScreens* gui = gs ? ViewOf<EconomyScreens>(gs->GUIHandler) : nullptr)
        gui->DoResultRewardAnimation(extra, before, after);
    DoResetInterstitial();
    eng::Log::Info("Player receives reward");
}

void AdHandler::OnResetGame(eng::GameObject*) {
    if (eng::Button* b = RewardedAdButton.Get()) {
        b->gameObject()->SetActive(true);
        b->interactable = true;
    }
    FinalLevelRewardingGem = 0;
    if (auto* t = RVMResultMoneyText.Get()) {
        // Cancelled before the text is set, or the next tween step would write the old total over
        // the zero.
        eng::Engine::Current().tweens().Cancel(t->gameObject());  // a count-up still running
        t->text = "0";
    }
    isStopCursor = false;
    movingRight = true;
    if (eng::RectTransform* cursor = RewardCursorRectTrans.Get())
        cursor->SetAnchoredPosition({startPosition.x, startPosition.y});
    nowMultiple = 1;
    if (eng::GameObject* bar = RVMultiplierObj.Get()) bar->SetActive(false);
}

void AdHandler::OnGameEnd(eng::GameObject*) {
    GameSaver* gs = Registry::Saver();
    // After a failed level the multiplier bar is left as it is, which is hidden once OnResetGame
    // has run.
    if (!gs || gs->isGameEndFailed) return;
    if (eng::GameObject* bar = RVMultiplierObj.Get()) bar->SetActive(true);
}

// ---------------------------------------------------------------------------------------------
// Gifts on the merge board

UIGiftController* AdHandler::DoCreateNewUIGift() {
    // Everything a new gift needs is checked before the old one is skipped, so a full board or a
    // missing template leaves the waiting gift in place.
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    if (!board) return nullptr;
    const int index = board->DoGetEmptyPlayerSlotIndex();
    if (index < 0) return nullptr;
    eng::GameObject* templ = UIGiftTemplate.Get();
    UISlotController* slot = board->PlayerMergeSlotsList[index].Get();
    if (!templ || !slot) return nullptr;
    // One gift at a time: a new one replaces the one still waiting.
    DoSkipNowUIGift();
    eng::GameObject* obj = eng::Engine::Current().scene().Instantiate(templ);
    eng::GameObject* root = MergeHandler::LevelRoot();
    obj->SetParent(root ? root : board->gameObject(), false);
    // Positioned after the parent is set, so the gift ends up on the slot whichever parent was
    // chosen.
    obj->SetPosition(slot->gameObject()->position());
    auto* gift = obj->GetComponent<UIGiftController>();
    if (!gift) {
        eng::Log::Warning("[AdHandler] the gift template has no gift script");
        eng::Engine::Current().scene().Destroy(obj);
        return nullptr;
    }
    NowUIGiftController = gift;
    gift->NowFitUISlotController = slot;
    slot->NowFitUIGiftController = gift;
    return gift;
}

void AdHandler::DoSkipNowUIGift() {
    if (UIGiftController* gift = NowUIGiftController.Get()) gift->DoSkipGift();
    NowUIGiftController = nullptr;
}

// The gift is forgotten as soon as it is opened, so a second call finds none and pays nothing.
// Saving and the haptic follow only if a character was really placed, while the interstitial
// countdown restarts either way.
void AdHandler::DoSendPlayerGiftReward() {
    UIGiftController* gift = NowUIGiftController.Get();
    if (!gift) return;
    gift->DoOpenGift();
    NowUIGiftController = nullptr;
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    if (board && board->DoRandomSpawnPlayerCharacter()) {
        board->DoSavePredebutData();
        GameHandler::DoHaptic(eng::HapticType::MediumImpact);
    }
    DoResetInterstitial();
    eng::Log::Info("Player receives reward");
}
