/*
 * Keeps the player's money in the datastore and mirrors it on three labels. Start-up, grants,
 * deductions and a game reset all end in SetMoney, which writes the labels and the stored amount
 * together. Grants and deductions first read the stored amount, add to it within int range, and
 * flash the in-game label afterwards.
 */
#include "economy/UpgradeHandler.h"

#include <climits>

#include "platform/Engine.h"
#include "platform/Tween.h"
#include "shell/EventHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"
#include "utilities/Vesk2Library.h"

int UpgradeHandler::StoredMoney() {
    auto* ds = TechHandler::DatastoreHandler();
    return ds ? ds->GameDatabase().GamingMoney : 0;
}

void UpgradeHandler::Init() {
    SetMoney(StoredMoney());
    EventHandler::GameResetEvent.Add(EventHandler::Bind<EventHandler::GameDelegate>(this, &UpgradeHandler::OnResetGame));
}

void UpgradeHandler::SetMoney(int money) {
    std::string text = Vesk2Library::KMBMaker(money, false);
    for (auto* label : {&NowMoneyText, &HomeMoneyAmountText, &GamingMoneyAmountText})
        if (auto* t = label->Get()) t->text = text;
    if (auto* ds = TechHandler::DatastoreHandler()) ds->GameDatabase().GamingMoney = money;
}

namespace {
// Money is a 32-bit count; a long run of income must not wrap it round to a debt.
int SaturatingAdd(int a, long long b) {
    // The sum is taken in 64 bits, so it cannot overflow itself: INT_MAX plus 1 gives 2147483648
    // and is held at 2147483647.
    long long r = static_cast<long long>(a) + b;
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}
}  // namespace

void UpgradeHandler::DoGrantMoneyAmount(int amount) {
    SetMoney(SaturatingAdd(StoredMoney(), amount));
    DoFlashMoneyAmount(false);
}

void UpgradeHandler::DoDeductMoneyAmount(int amount) {
    // Widened before negating, because the negative of INT_MIN does not fit an int. The balance
    // may go below zero here: 10 stored less 30 leaves -20.
    SetMoney(SaturatingAdd(StoredMoney(), -static_cast<long long>(amount)));
    DoFlashMoneyAmount(true);
}

void UpgradeHandler::DoFlashMoneyAmount(bool isRed) {
    eng::Text* label = NowMoneyText.Get();
    if (!label) return;
    eng::GameObject* obj = label->gameObject();
    auto& tweens = eng::Engine::Current().tweens();
    tweens.Cancel(obj);
    obj->SetLocalScale(eng::Vec3::One() * 1.5f);
    label->color = isRed ? eng::Rgba{1, 0, 0, 1} : eng::Rgba{0, 1, 0, 1};
    // The callback runs a quarter of a second later, so it looks the label up again instead of
    // keeping a pointer.
    eng::Handle<eng::Text> h = label;
    tweens.Scale(obj, eng::Vec3::One(), 0.25f).SetOnComplete([h] {
        if (auto* t = h.Get()) t->color = {1, 1, 1, 1};
    });
}

bool UpgradeHandler::DoCheckMoneyEnough(int amount) const { return StoredMoney() >= amount; }

void UpgradeHandler::OnResetGame(eng::GameObject*) {
    // The labels show the stored money again; the upgrade page itself closes once it exists.
    SetMoney(StoredMoney());
}
