#include "frame/SingleManagerHelper.h"

namespace Game {

Engine::Event<>& SingleManagerHelper::UnloadScene() {
    static Engine::Event<> unloadScene;
    return unloadScene;
}

}  // namespace Game
