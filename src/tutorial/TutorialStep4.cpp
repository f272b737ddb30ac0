/*
 * Runs a step through a list of symbols. Init picks the expected symbol and subscribes; ArrowCheck
 * then advances nowStep and correctArrow together, or finishes after the last one.
 */
#include "tutorial/TutorialStep4.h"

#include "tutorial/Tutorial.h"

namespace Game {

void TutorialStep4::Reflect(Engine::FieldVisitor& v) {
    v.Field("tutorialArrow", tutorialArrow);
    v.Field("tutorialHand", tutorialHand);
}

void TutorialStep4::Init(Tutorial& driver) {
    TutorialStep::Init(driver);
    // Checked before subscribing, so an empty list throws here and leaves no listener behind.
    if (nowStep < 0 || static_cast<std::size_t>(nowStep) >= tutorialArrow.size())
        throw Engine::SceneFault("TutorialStep4 on '" + gameObject().name() + "' has no tutorialArrow[" +
                                 std::to_string(nowStep) + "] (it needs at least one symbol)");
    correctArrow = tutorialArrow[static_cast<std::size_t>(nowStep)];
    driver.SetEvent(*this, &TutorialStep4::ArrowCheck);
}

void TutorialStep4::ArrowCheck(const std::string& symbol) {
    if (symbol != correctArrow || !gameObject().activeSelf()) return;
    // With two symbols, nowStep 0 gives 1 >= 2 and goes on; nowStep 1 gives 2 >= 2 and finishes.
    if (static_cast<std::size_t>(nowStep) + 1 >= tutorialArrow.size()) {
        OnFinishStep();
        return;
    }
    ++nowStep;
    correctArrow = tutorialArrow[static_cast<std::size_t>(nowStep)];
    NextStep();
}

Engine::GameObject& TutorialStep4::Hand(std::size_t i) {
    if (i >= tutorialHand.size())
        throw Engine::SceneFault("TutorialStep4 on '" + gameObject().name() + "' has no tutorialHand[" +
                                 std::to_string(i) + "] (it needs two hand hints)");
    return *tutorialHand[i];
}

// Not reached with a single symbol, so such a step needs no hands.
void TutorialStep4::NextStep() {
    Hand(0).SetActive(false);
    Hand(1).SetActive(true);
}

void TutorialStep4::OnFinishStep() {
    tutorial->NextStep();
    tutorial->RemoveEvent(*this, &TutorialStep4::ArrowCheck);
}

}  // namespace Game
