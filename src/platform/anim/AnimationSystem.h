#pragma once
// AnimationSystem: advances every active Animation (clip player) once per frame, after LateUpdate, by
// the frame's scaled time. The game host adds one to its World; tests that use clip players add their own.
#include "platform/core/World.h"

namespace Engine {

class AnimationSystem : public System {
  public:
    void AfterLateUpdate() override;
};

}  // namespace Engine
