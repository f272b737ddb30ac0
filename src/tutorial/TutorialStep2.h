#pragma once
#include "tutorial/TutorialSingleStep.h"

namespace Game {

// A step that teaches one symbol.
class TutorialStep2 : public TutorialSingleStep {
    AR_COMPONENT(TutorialStep2)
};

}  // namespace Game
