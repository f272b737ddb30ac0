/*
 * Turns vertical sync off and requests 60 frames per second at start.
 */
#include "frame/GameInit.h"

#include "platform/core/Time.h"

namespace Game {

void GameInit::Start() {
    Engine::Application::SetVSyncCount(0);
    Engine::Application::SetTargetFrameRate(60);
}

}  // namespace Game
