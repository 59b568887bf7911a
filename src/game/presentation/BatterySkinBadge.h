#pragma once
// The chosen skin worn on the board: a badge on every battery's cap, the skin's emblem in its own
// colour on a dark disc, so it reads on every cap colour. The first skin is the plain look: no
// badge. It follows the stored choice, so a battery laid out later and a choice made mid-level
// both show at once.

#include "engine/Object.h"
#include "engine/Render.h"

class BatterySkinBadge : public eng::Component {
    ENGINE_COMPONENT(BatterySkinBadge)
  public:
    eng::Handle<eng::GameObject> BadgeObj;    // shown when a skin other than the first is chosen
    eng::Handle<eng::SpriteRenderer> Emblem;  // takes the skin's picture and colour
    static constexpr int kPlainSkin = 0;

    BatterySkinBadge() { WantCallbacks(eng::kCallbackUpdate); }
    void Update() override { Refresh(); }
    // Shows the stored skin's emblem (or hides the badge for the plain look).
    void Refresh();
    // The skin the badge wears now, or kPlainSkin when it shows none.
    int ShownSkin() const { return shown_; }

    void RemapReferences(const eng::CloneMap& map) override {
        map.Fix(BadgeObj);
        map.Fix(Emblem);
    }

  private:
    int applied_ = -1;  // the stored choice last applied
    int shown_ = kPlainSkin;
};
