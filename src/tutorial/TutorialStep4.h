#pragma once
// TutorialStep4: a short sequence of symbols, entered one after the other; after the first correct
// one the first hand hint gives way to the second. A wrong symbol in between changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"
#include "tutorial/TutorialStep.h"

namespace Game {

class TutorialStep4 : public TutorialStep {
    AR_COMPONENT(TutorialStep4)
  public:
    std::vector<std::string> tutorialArrow;
    std::vector<Engine::Ref<Engine::GameObject>> tutorialHand;
    std::string correctArrow;
    std::int32_t nowStep = 0;

    void Reflect(Engine::FieldVisitor& v) override;
    void Init(Tutorial& tutorial) override;
    void OnFinishStep() override;
    void NextStep() override;

  private:
    void ArrowCheck(const std::string& symbol);
    Engine::GameObject& Hand(std::size_t i);
};

}  // namespace Game
