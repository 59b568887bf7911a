/*
 * Gives the debug menu a page with one button that toggles logging, and adds nothing when there is
 * no menu to hold it.
 */
#include "tech/NativeHelperHandler.h"

#include "tech/BackdoorHandler.h"

void NativeHelperHandler::_ToggleLogEnabled() { ToggleLogEnabled("NativeHelper"); }

void NativeHelperHandler::_RegisterBackdoor() {
    BackdoorHandler* menu = Backdoor();
    if (!menu) return;
    eng::GameObject* page = menu->DoCreatePage("[ NativeHelper ]");
    menu->DoAddButton(page, "Enable/Disable Logs", BackdoorHandler::Bind(this, &NativeHelperHandler::_ToggleLogEnabled));
    menu->DoAddSpacing(page);
}
