#pragma once
#include "platform/core/Component.h"

namespace Game {

// Fixes the frame pacing once at start: vertical sync off, 60 frames per second.
class GameInit : public Engine::Component {
    AR_COMPONENT(GameInit)
  protected:
    void Start() override;
};

}  // namespace Game
