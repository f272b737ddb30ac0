#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// One parallax layer: its pieces and its own share of the scroll.
struct backgroundClass {
    std::vector<Engine::Ref<Engine::GameObject>> obj;
    float MoveSpeed = 0;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("obj", obj);
        v.Field("MoveSpeed", MoveSpeed);
    }
};

// Drifts the background layers left with the timed run's speed. The layers are not wrapped: each
// must be long enough for a play.
class BackgroundsManager : public Engine::Component {
    AR_COMPONENT(BackgroundsManager)
  public:
    float Allspeed = 0;
    std::vector<backgroundClass> backgroundClasses;

    void Reflect(Engine::FieldVisitor& v) override;

  protected:
    void Update() override;
};

}  // namespace Game
