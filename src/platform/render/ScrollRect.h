#pragma once
// ScrollRect: a viewport that shows a part of a taller content object and clips what lies outside
// its rect. The content scrolls vertically by the mouse wheel over the viewport, by dragging with
// the mouse or a finger, and keeps gliding after a flick, slowing down on real time (a slowed game
// clock never slows the list). The content is held within its range: its top at the viewport's top
// at most, its bottom at the viewport's bottom at least.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace Engine {

class FieldVisitor;
class Transform;

class ScrollRect : public Component {
    AR_COMPONENT(ScrollRect)
  public:
    void Reflect(FieldVisitor& v) override;

    Ref<Transform> content;
    // Reference pixels per wheel line.
    float scrollSensitivity = 120;
    // Share of the fling speed left after one second.
    float decelerationRate = 0.135f;

    // How far the content is scrolled down from its top, in reference pixels (0 at the top).
    float Offset() const { return offset_; }
    void SetOffset(float offset);
    float MaxOffset() const;
    float Velocity() const { return velocity_; }
    bool Dragging() const { return dragPointer_.has_value(); }
    // The viewport on the reference screen (what the draw pass clips to).
    Rect ScreenRect() const;

  protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    void Apply();

    float offset_ = 0;
    float velocity_ = 0;  // pixels per second, positive scrolls down the list
    std::optional<int> dragPointer_;
    float lastPointerY_ = 0;
};

}  // namespace Engine
