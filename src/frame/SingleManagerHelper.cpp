/*
 * Keeps one event in a function-local static, so it exists whenever first asked for; the process
 * reset clears that event in place, and references to it stay valid.
 */
#include "frame/SingleManagerHelper.h"

#include "platform/core/StaticReset.h"

namespace Game {

Engine::Event<>& SingleManagerHelper::UnloadScene() {
    static Engine::Event<> unloadScene;
    return unloadScene;
}

namespace {
const Engine::StaticReset resetUnloadScene{Engine::ResetScope::Process,
                                           [] { SingleManagerHelper::UnloadScene().Clear(); }};
}  // namespace

}  // namespace Game
