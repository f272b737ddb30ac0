#pragma once
// Tutorial: the driver of the first-launch tutorial. While its object is shown it reads swipes,
// the mouse and the keys W, A, S, D by the battle's rules (with no phase condition) and raises each
// direction symbol on arrowEvent, to which the shown step listens. The tutorial's on-screen buttons
// call But_Left, But_Right, But_UP and But_Down. After the last step it marks the tutorial as done in
// the preferences, sets the stage phase to Run and hides itself.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/PadDirection.h"
#include "frame/SwipeInput.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"
#include "platform/event/Event.h"
#include "tutorial/SwipeCheck.h"
#include "tutorial/TutorialStep.h"

namespace Game {

class Tutorial : public Engine::Component {
    AR_COMPONENT(Tutorial)
  public:
    std::vector<Engine::Ref<TutorialStep>> steps;
    std::int32_t nowStep = 0;
    Engine::Vector2 StarPos;
    Engine::Vector2 EndPos;
    Engine::Event<std::string> arrowEvent;
    // Shows under the step how each entry was read; optional, and it never changes what steps accept.
    Engine::Ref<SwipeCheck> swipeCheck;

    void Reflect(Engine::FieldVisitor& v) override;

    // A listener is the target's operation; removing it again needs only the same pair.
    template <class T>
    void SetEvent(T& target, void (T::*operation)(const std::string&)) {
        arrowEvent.Add(target, operation);
    }
    template <class T>
    void RemoveEvent(T& target, void (T::*operation)(const std::string&)) {
        arrowEvent.Remove(target, operation);
    }

    void NextStep();
    void But_Left();
    void But_Right();
    void But_UP();
    void But_Down();
    // One pass of input reading: touch, then mouse, then keys.
    void CheckPlayerHandMove();

  protected:
    void Start() override;
    void Update() override;

  private:
    PadDirection pad_;
    void Raise(const char* symbol);
    void Swiped();
    void MobileInput();
    void MoustInput();
    void PCInput();
};

}  // namespace Game
