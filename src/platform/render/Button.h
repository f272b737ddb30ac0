#pragma once
// Button: a UI element that runs its onClick list when a press that began on it is released on it.
// While held (or not interactable) it tints the Image on its object; the Image's own colour is left
// alone, so fades and game tints keep working.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/EventList.h"

namespace Engine {

class FieldVisitor;

class Button : public Component {
    AR_COMPONENT(Button)
  public:
    void Reflect(FieldVisitor& v) override;

    EventList::ListenerId AddListener(std::function<void()> listener) {
        return onClick.AddListener(std::move(listener));
    }
    // Runs onClick if the button is active, enabled and interactable; returns whether it ran.
    bool Click();

    // Held by at least one pointer.
    bool IsPressed() const { return pressCount_ > 0; }
    // The multiplier for the Image's colour this frame.
    Color Tint() const;

    EventList onClick;
    bool interactable = true;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // UI event system side.
    void AddPress() { ++pressCount_; }
    void RemovePress() {
        if (pressCount_ > 0) --pressCount_;
    }

  protected:
    void OnDisable() override { pressCount_ = 0; }

  private:
    int pressCount_ = 0;
};

}  // namespace Engine
