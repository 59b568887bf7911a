#pragma once
// Marks a clickable part of a slot; it does nothing itself.

#include "engine/Object.h"

class UISlotController;

class SlotClickController : public eng::Component {
    ENGINE_COMPONENT(SlotClickController)
  public:
    eng::Handle<UISlotController> ConnectedUISlotController;
};
