#pragma once
// Shapes the edge collider on its object as a circle or an arc of `fillAmount` percent, starting
// at rotationZ radians.

#include "engine/Object.h"
#include "engine/Physics.h"

class CircleEdgeCollider2D : public eng::Component {
    ENGINE_COMPONENT(CircleEdgeCollider2D)
  public:
    int vertexCount = 40;
    float radius = 1;
    float fillAmount = 1;  // percent of the circle
    bool isLoop = false;
    float rotationZ = 0;  // start angle, radians
    bool keepRefresh = false;

    void Awake() override;
    void DrawCollider();
    // The points for the current settings (radius, fill and vertex count corrected as DrawCollider
    // does).
    std::vector<eng::Vec2> Points();

  private:
    eng::Handle<eng::EdgeCollider2D> edge_;
};
