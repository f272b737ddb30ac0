#pragma once
// TutorialSingleStep: what TutorialStep1, 2 and 3 share: a step that teaches one symbol and ends on
// the first time it is entered while the step is shown.
#include <string>

#include "platform/data/FieldVisitor.h"
#include "tutorial/TutorialStep.h"

namespace Game {

class TutorialSingleStep : public TutorialStep {
  public:
    std::string tutorialArrow;

    void Reflect(Engine::FieldVisitor& v) override;
    void Init(Tutorial& tutorial) override;
    void OnFinishStep() override;
    void NextStep() override;

  private:
    void ArrowCheck(const std::string& symbol);
};

}  // namespace Game
