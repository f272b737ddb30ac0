#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// Keeps a HUD label over a point of the world, so that a floating number moved in world units
// (a damage number) is drawn where it is.
class WorldLabel : public Engine::Component {
    AR_COMPONENT(WorldLabel)
  public:
    Engine::Ref<Engine::Transform> anchor;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("anchor", anchor); }

    // Puts the label over its point now, whether or not anything moved.
    void Place();
    // This frame's LateUpdate found the anchor, the camera's view and the label where they were and
    // left the label as it stood (a StackedLabel then leaves its lift in place too).
    bool LeftInPlace() const;
    // The label was moved on purpose after Place (a lift): that pose is the one to keep.
    void Settle();

  protected:
    void Start() override { LateUpdate(); }
    void LateUpdate() override;

  private:
    void PlaceIn(const Engine::Affine2D& view);
    // What the last placing was made from. Most numbers hang still for most of their life, and
    // placing them again is a walk up the canvas for the same result.
    Engine::Affine2D view_{0, 0, 0, 0, 0, 0};
    const Engine::Transform* anchorSeen_ = nullptr;
    std::uint64_t anchorVersion_ = 0;
    bool anchorAbove_ = false;  // the point is the label itself or above it in the tree
    std::uint64_t ownVersion_ = 0;
    std::int64_t leftInFrame_ = -1;
};

}  // namespace Game
