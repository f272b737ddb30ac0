#pragma once
// GravitySource: what particles fall by. The World's physics is one; without one they fall by
// 9.81 m/s^2 downwards.
#include "platform/core/Math.h"

namespace Engine {

class GravitySource {
  public:
    virtual ~GravitySource() = default;
    virtual Vector2 gravity() const = 0;
};

}  // namespace Engine
