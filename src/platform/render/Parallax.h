#pragma once
// Parallax: a world layer that takes a share of the main camera's motion, so that far layers (sky,
// islands, sea) drift slower than the ground as the camera follows the character. `follow` 0 keeps
// the layer fixed in the world, 1 carries it with the camera. With `wrapWidth` above 0 the layer
// jumps by whole widths to stay in front of the camera: lay its art out as copies `wrapWidth` apart
// (one before and one after the middle one) and it never runs out.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class Parallax : public Component {
    AR_COMPONENT(Parallax)
  public:
    void Reflect(FieldVisitor& v) override;

    float follow = 0.5f;
    float wrapWidth = 0;

    // Places the layer for the camera's current position (run after the camera moved each frame).
    void Follow();

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    bool anchored_ = false;
    Vector3 origin_;
    Vector2 cameraOrigin_;
};

}  // namespace Engine
