#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Image.h"

namespace Game {

// Fills up as the current enemy's next timed attack comes near.
class EnemyAtk_Bar : public Engine::Component {
    AR_COMPONENT(EnemyAtk_Bar)
  public:
    Engine::Ref<Engine::Image> Bar;
    float lasttime = 0;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("Bar", Bar); }

  protected:
    void Update() override;
};

}  // namespace Game
