/*
 * Logs a line once the shared step has handed over.
 */
#include "tutorial/TutorialStep1.h"

#include "platform/core/Log.h"

namespace Game {

void TutorialStep1::NextStep() {
    TutorialSingleStep::NextStep();
    Engine::Log::Info("test");
}

}  // namespace Game
