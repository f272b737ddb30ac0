#pragma once
// SingleManagerHelper: the process-wide scene-unload event next to the singleton services. Listeners
// may subscribe to it; nothing in the game raises it yet.
#include "platform/event/Event.h"

namespace Game {

class SingleManagerHelper {
  public:
    SingleManagerHelper() = delete;

    // Created empty on first use and never replaced.
    static Engine::Event<>& UnloadScene();
};

}  // namespace Game
