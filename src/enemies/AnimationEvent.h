#pragma once
#include "platform/core/Component.h"
#include "platform/data/EventList.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// Relays the events placed on animation clips to listeners bound in the scene.
class AnimationEvent : public Engine::Component {
    AR_COMPONENT(AnimationEvent)
  public:
    Engine::EventList OnAtk1;
    Engine::EventList OnAtk2;

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("OnAtk1", OnAtk1);
        v.Field("OnAtk2", OnAtk2);
    }
    void AnimationEventOnAtk1() { OnAtk1.Invoke(); }
    void AnimationEventOnAtk2() { OnAtk2.Invoke(); }
};

}  // namespace Game
