#pragma once
#include "tutorial/TutorialSingleStep.h"

namespace Game {

// A step that teaches one symbol.
class TutorialStep3 : public TutorialSingleStep {
    AR_COMPONENT(TutorialStep3)
};

}  // namespace Game
