#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

class StackedLabel;
}  // namespace Game
namespace Engine {
class Camera;
}  // namespace Engine
namespace Game {

// Keeps a HUD label over a point of the world, so that a floating number moved in world units
// (a damage number) is drawn where it is; a StackedLabel on the same object lifts it to its lane.
class WorldLabel : public Engine::Component {
    AR_COMPONENT(WorldLabel)
  public:
    Engine::Ref<Engine::Transform> anchor;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("anchor", anchor); }

    // Puts the label over its point (and lifts it) now, whether or not anything moved.
    void Place();
    // The lane lift applied after every placing, from now on.
    void SetStack(StackedLabel& stack);

  protected:
    void Start() override { LateUpdate(); }
    void LateUpdate() override;

  private:
    void PlaceIn(const Engine::Camera& cam, float lift);
    float Lift() const;

    Engine::Ref<StackedLabel> stack_;
    // What the last placing was made from. Most numbers hang still for most of their life, and
    // placing them again is a walk up the canvas for the same result.
    const Engine::Camera* camSeen_ = nullptr;
    std::uint64_t viewVersion_ = 0;
    const Engine::Transform* anchorSeen_ = nullptr;
    std::uint64_t anchorVersion_ = 0;
    bool anchorAbove_ = false;  // the point is the label itself or above it in the tree
    // Raised by every change of the label's own world pose since the last placing; read as a flag, it
    // spares working out the pose of a label that moved, only to place it again.
    Engine::PoseWatch moved_;
    float lift_ = 0;
};

}  // namespace Game
