#pragma once
// Canvas: the root of a UI tree. Its RectTransform always covers the screen in canvas units (1080 high,
// 1920 or more wide: CanvasSize), so its elements' world positions are canvas units (origin bottom
// left, y up) and anchored parts follow the real screen edges.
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
