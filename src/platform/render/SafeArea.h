#pragma once
// SafeArea: stretches its RectTransform over the parent's rect minus the safe inset on the left and
// right (CanvasSize::SafeInset), so the anchored HUD parts under it sit at the real screen edges but
// clear of rounded corners and notches. Laid out again before every draw and hit test.
#include "platform/core/Component.h"

namespace Engine {

class SafeArea : public Component {
    AR_COMPONENT(SafeArea)
  public:
    void Fit();
    // Lays out every live safe area (the renderer and the UI event system call it with the canvases).
    static void FitAll();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Engine
