/*
 * Holds the speed, the bounds and the direction flag of an object that moves vertically in fixed
 * steps and turns once past a bound.
 */
#pragma once
#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// Bobs between two world heights, starting downwards.
class UPDownMove : public Engine::Component {
    AR_COMPONENT(UPDownMove)
  public:
    float Speed = 0;
    float UpPos = 0;
    float DownPos = 0;

    void Reflect(Engine::FieldVisitor& v) override;
    bool MovingUp() const { return up; }

  protected:
    void FixedUpdate() override;

  private:
    bool up = false;
};

}  // namespace Game
