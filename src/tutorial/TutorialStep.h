#pragma once
// TutorialStep: one step of the first-launch tutorial. The driver (Tutorial) initialises the step it
// shows; the step listens to the driver's arrowEvent, waits for what it teaches and hands over.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Game {

class Tutorial;

class TutorialStep : public Engine::Component {
  public:
    // Scene references to a step of any kind bind by this name.
    static constexpr const char* kTypeName = "TutorialStep";

    // Stores the driver; the derived steps also subscribe to its arrowEvent.
    virtual void Init(Tutorial& tutorial);
    // Hands over to the next step and unsubscribes.
    virtual void OnFinishStep() = 0;
    // Reacts to a correct symbol.
    virtual void NextStep() = 0;

  protected:
    Engine::Ref<Tutorial> tutorial{"TutorialStep.tutorial"};
};

}  // namespace Game
