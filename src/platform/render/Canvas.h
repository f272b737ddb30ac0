#pragma once
// Canvas: the root of a UI tree. Its RectTransform always covers the 1920x1080 reference screen, so
// its elements' world positions are canvas units (origin bottom left, y up).
#include "platform/core/Component.h"

namespace Engine {

class FieldVisitor;

class Canvas : public Component {
    AR_COMPONENT(Canvas)
  public:
    void Reflect(FieldVisitor& v) override;

    // Makes the object's RectTransform the full reference screen (centre pivot at 960, 540, no
    // rotation or scale). Runs on Awake and again before every draw and hit test.
    void FitReferenceScreen();
    // A canvas inside another canvas draws as part of the outer one.
    bool IsRootCanvas() const;

    int sortingOrder = 0;

  protected:
    void Awake() override { FitReferenceScreen(); }
};

}  // namespace Engine
