#pragma once
// UiEventSystem: routes pointer presses to on-screen buttons. A press on a button is captured (the
// game's polled mouse and touch queries do not see it) and the button clicks when that pointer is
// released over it. Images with raycastTarget and buttons block what lies under them, so a dialog
// shields the buttons behind it.
#include <map>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/render/Button.h"

namespace Engine {

class UiEventSystem : public System {
  public:
    void AfterInput() override;

    // The button a press at `point` (canvas units) would go to: the topmost hit element's button (on
    // the element or an ancestor) if it is active and interactable; null otherwise.
    static Button* ButtonAt(Vector2 point);
    // Presses and releases the named active button at once; false when there is no such button.
    static bool Click(const std::string& objectName);
    static bool Click(Button& button);

  private:
    std::map<int, Ref<Button>> presses_;  // by pointer
};

}  // namespace Engine
