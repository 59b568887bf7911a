#include "economy/UpgradeHandler.h"

#include <climits>

#include "shell/EventHandler.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

int UpgradeHandler::StoredMoney() {
    auto* ds = TechHandler::DatastoreHandler();
    return ds ? ds->GameDatabase().GamingMoney : 0;
}

void UpgradeHandler::Init() {
    SetMoney(StoredMoney());
    EventHandler::GameResetEvent.Add(EventHandler::Bind<EventHandler::GameDelegate>(this, &UpgradeHandler::OnResetGame));
}

void UpgradeHandler::SetMoney(int money) {
    if (auto* ds = TechHandler::DatastoreHandler()) ds->GameDatabase().GamingMoney = money;
}

namespace {
// Money is a 32-bit count; a long run of income must not wrap it round to a debt.
int SaturatingAdd(int a, long long b) {
    long long r = static_cast<long long>(a) + b;
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}
}  // namespace

void UpgradeHandler::DoGrantMoneyAmount(int amount) { SetMoney(SaturatingAdd(StoredMoney(), amount)); }

void UpgradeHandler::DoDeductMoneyAmount(int amount) { SetMoney(SaturatingAdd(StoredMoney(), -static_cast<long long>(amount))); }

bool UpgradeHandler::DoCheckMoneyEnough(int amount) const { return StoredMoney() >= amount; }

void UpgradeHandler::OnResetGame(eng::GameObject*) {
    // The labels show the stored money again; the upgrade page itself closes once it exists.
    SetMoney(StoredMoney());
}
