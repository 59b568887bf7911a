#include "tech/NativeHelperHandler.h"

#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "tech/BackdoorHandler.h"
#include "tech/ZulKey.h"

void NativeHelperHandler::_ToggleLogEnabled() {
    SetLogEnabled(!LogEnabled());
    if (auto* menu = GameHandler::Instance()->GetGameSaver()->GetBackdoorHandler())
        menu->DoLogStatus(std::string("NativeHelper Log Enabled = ") + (LogEnabled() ? "True" : "False"));
}

void NativeHelperHandler::_RegisterBackdoor() {
    GameSaver* saver = GameHandler::Instance() ? GameHandler::Instance()->GetGameSaver() : nullptr;
    BackdoorHandler* menu = saver ? saver->GetBackdoorHandler() : nullptr;
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ NativeHelper ]");
    eng::Handle<NativeHelperHandler> self = this;
    menu->DoAddButton(page, "Enable/Disable Logs", [self] {
        if (auto* p = self.Get()) p->_ToggleLogEnabled();
    });
    menu->DoAddSpacing(page);
}
