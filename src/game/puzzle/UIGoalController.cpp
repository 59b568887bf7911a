#include "puzzle/UIGoalController.h"

#include <cmath>
#include <iterator>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

// An angle in degrees brought into -180..180, so a swing from it takes the short way round.
float SignedDegrees(float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace

int UIGoalController::GoalPictureIndex(LevelGoalType type) {
    switch (type) {
        case LevelGoalType::BATTERY_RED:
            return 0;
        case LevelGoalType::BATTERY_BLUE:
            return 1;
        case LevelGoalType::BATTERY_GREEN:
            return 2;
        case LevelGoalType::BATTERY_BASE:
            return 3;
        case LevelGoalType::WOODEN_BOX:
            return 4;
        case LevelGoalType::BATTERY_GOLDEN_BASE:
            return 5;
        case LevelGoalType::NONE:
            return -1;
    }
    return -1;
}

void UIGoalController::SetGoalType(LevelGoalType type) {
    const int index = GoalPictureIndex(type);
    if (index < 0 || !GoalTypeImage) return;
    if (static_cast<size_t>(index) >= GoalsSpriteList.size()) {
        // A card template short of pictures keeps its default one rather than showing nothing.
        eng::Log::Warning("UIGoalController: no picture " + std::to_string(index) + " for goal type " +
                          std::to_string(static_cast<int>(type)) + " (the card has " +
                          std::to_string(GoalsSpriteList.size()) + ")");
        return;
    }
    GoalTypeImage->sprite = GoalsSpriteList[static_cast<size_t>(index)];
}

void UIGoalController::SetGoalAmount(int amount) {
    if (GoalAmountText) GoalAmountText->text = std::to_string(amount);
}

void UIGoalController::DoFlashGoalAmount(bool isRed) {
    eng::Text* amount = GoalAmountText.Get();
    if (!amount) return;
    eng::GameObject* label = amount->gameObject();
    auto& tweens = eng::Engine::Current().tweens();
    tweens.Cancel(label);
    label->SetLocalScale(eng::Vec3::One() * kPopScale);
    amount->color = isRed ? kPopRed : kPopGreen;
    eng::Handle<UIGoalController> self(this);
    eng::Handle<eng::Text> text(amount);
    tweens.Scale(label, eng::Vec3::One(), kPopSeconds).SetEase(eng::Ease::Linear).SetOnComplete([self, text] {
        if (!text) return;
        // A met goal keeps its grey amount; only a card still in play goes back to white.
        text->color = self && self->isDone_ ? kDoneGrey : kAmountWhite;
    });
}

void UIGoalController::DoGoalDone() {
    isDone_ = true;
    DoFlashGoalAmount(false);
    if (GoalTypeImage) GoalTypeImage->color = kDoneGrey;
    if (GoalAmountText) GoalAmountText->color = kDoneGrey;
    if (TickImage) TickImage->gameObject()->SetActive(true);
}

void UIGoalController::DoGoalShake() {
    StopRoutine(kShakeRoutine);
    StartRoutine(kShakeRoutine, DoGoalShakeAnimation());
}

eng::Routine UIGoalController::DoGoalShakeAnimation() {
    eng::GameObject* card = gameObject();
    auto& tweens = eng::Engine::Current().tweens();
    tweens.Cancel(card);
    // All swings are laid down now, each delayed to its turn, and each from the angle the one
    // before ends on: a swing that read the card's angle when it starts would find the previous
    // swing one frame short of its end. The angle is tweened as a plain number because Euler
    // angles read back from the card come in 0..360, and -30 read as 330 would send the swing
    // to +30 the long way round.
    float from = SignedDegrees(card->localEulerAngles().z);
    const eng::Handle<eng::GameObject> target(card);
    float delay = 0;
    for (float to : kShakeAngles) {
        tweens
            .Value(card, from, to, kShakeSwingSeconds,
                   [target](float z) {
                       eng::Vec3 e = target->localEulerAngles();
                       target->SetLocalEulerAngles({e.x, e.y, z});
                   })
            .SetDelay(delay);
        from = to;
        delay += kShakeSwingSeconds;
    }
    // The routine lasts as long as the shake, so a running routine means a shaking card.
    co_await eng::WaitForSeconds(kShakeSwingSeconds * static_cast<float>(std::size(kShakeAngles)));
}

void UIGoalController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(GoalTypeImage);
    map.Fix(GoalAmountText);
    map.Fix(TickImage);
}
