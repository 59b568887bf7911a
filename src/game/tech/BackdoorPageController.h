#pragma once
// One page of the debug menu: its button in the pages list, the list of its buttons, its title.

#include <string>
#include <vector>

#include "engine/Object.h"
#include "shell/BaseGameScript.h"

class BackdoorPageController : public BaseGameScript {
    ENGINE_COMPONENT(BackdoorPageController)
  public:
    int PageIndex = 0;
    eng::Handle<eng::GameObject> PageButtonObj;
    eng::Handle<eng::GameObject> ButtonsListObj;
    std::vector<eng::Handle<eng::GameObject>> ButtonObjsList;
    std::string Title;
};
