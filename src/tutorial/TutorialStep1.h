#pragma once
#include "tutorial/TutorialSingleStep.h"

namespace Game {

// The first step: one symbol; it also notes its end in the log.
class TutorialStep1 : public TutorialSingleStep {
    AR_COMPONENT(TutorialStep1)
  public:
    void NextStep() override;
};

}  // namespace Game
