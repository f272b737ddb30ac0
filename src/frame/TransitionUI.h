#pragma once
#include "frame/SingleManager.h"
#include "platform/task/Task.h"

namespace Game {

// The full-screen transition cover of the boot scene; it survives reloads of the stage.
class TransitionUI : public SingleManager<TransitionUI> {
    AR_COMPONENT(TransitionUI)
public:
    Engine::Task<> OpenAni();
    Engine::Task<> CloseAni();
};

}  // namespace Game
