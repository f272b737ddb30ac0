#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// Keeps a HUD label over a point of the world, so that a floating number moved in world units
// (a damage number) is drawn where it is.
class WorldLabel : public Engine::Component {
    AR_COMPONENT(WorldLabel)
  public:
    Engine::Ref<Engine::Transform> anchor;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("anchor", anchor); }

  protected:
    void Start() override { LateUpdate(); }
    void LateUpdate() override;
};

}  // namespace Game
