/*
 * Start launches Boot without waiting for it; inside Boot the order matters, as the transition
 * opens only once scene 1 has loaded.
 */
#include "frame/Init.h"

#include "frame/TransitionUI.h"
#include "platform/core/World.h"
#include "platform/task/Awaitables.h"

namespace Game {

void Init::Start() {
    Boot().Forget();
}

Engine::Task<> Init::Boot() {
    auto& world = Engine::World::Current();
    co_await Engine::WaitForOperation(world.LoadSceneAsync(1, Engine::LoadSceneMode::Additive));
    co_await TransitionUI::instance->OpenAni();
}

}  // namespace Game
