#pragma once
#include "platform/core/Component.h"
#include "platform/task/Task.h"

namespace Game {

// Boot: loads the stage scene next to the boot scene, then opens the screen transition on it.
class Init : public Engine::Component {
    AR_COMPONENT(Init)
  protected:
    void Start() override;

  private:
    Engine::Task<> Boot();
};

}  // namespace Game
