#pragma once
// VerticalLayoutGroup: stacks the active children of its object from the top down, each as tall as
// its own rect and as wide as the group, and makes the group as tall as the stack (so a ScrollRect
// over it knows how far it scrolls). Runs after LateUpdate's other work, before drawing.
#include "platform/core/Component.h"

namespace Engine {

class FieldVisitor;

class VerticalLayoutGroup : public Component {
    AR_COMPONENT(VerticalLayoutGroup)
  public:
    void Reflect(FieldVisitor& v) override;

    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    // Grow the group's own height to fit the children (anchored at its top).
    bool fitHeight = true;

    // Places the children now.
    void Arrange();

  protected:
    void LateUpdate() override { Arrange(); }
};

}  // namespace Engine
