#include "tutorial/TutorialSingleStep.h"

#include "platform/core/GameObject.h"
#include "tutorial/Tutorial.h"

namespace Game {

void TutorialSingleStep::Reflect(Engine::FieldVisitor& v) {
    v.Field("tutorialArrow", tutorialArrow);
}

void TutorialSingleStep::Init(Tutorial& driver) {
    TutorialStep::Init(driver);
    driver.SetEvent(*this, &TutorialSingleStep::ArrowCheck);
}

void TutorialSingleStep::ArrowCheck(const std::string& symbol) {
    if (symbol == tutorialArrow && gameObject().activeSelf()) NextStep();
}

void TutorialSingleStep::NextStep() {
    OnFinishStep();
}

void TutorialSingleStep::OnFinishStep() {
    // The next step subscribes inside this raise; the raise goes on with the listeners it began with,
    // so the symbol that finished this step never reaches the next one.
    tutorial->NextStep();
    tutorial->RemoveEvent(*this, &TutorialSingleStep::ArrowCheck);
}

}  // namespace Game
