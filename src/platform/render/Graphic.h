#pragma once
// Graphic: what UI elements that draw share, so that fades and tints work on images and labels alike.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class Graphic : public Component {
  public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

  protected:
    Color color_ = Color::White();
};

}  // namespace Engine
