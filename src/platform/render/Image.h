#pragma once
// Image: a UI element showing an SVG (or a flat rectangle of its colour when it has none), optionally
// filled only in part, as bars and timers are.
#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/SpriteAsset.h"
#include "platform/render/Graphic.h"

namespace Engine {

class Image : public Graphic {
    AR_COMPONENT(Image)
  public:
    enum class FillMethod { Horizontal, Vertical };
    // Where the filled part starts: Left and Bottom are the low end, Right and Top the high end.
    enum class FillOrigin { Left, Right, Bottom, Top };

    void Reflect(FieldVisitor& v) override;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // The part of the rect the sprite covers (preserveAspect fits the SVG's aspect inside it), and of
    // that the filled part; both in the object's local space.
    Rect DrawnRect() const;
    Rect FilledRect() const;

    Asset<SpriteAsset> sprite;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool raycastTarget = true;
    bool preserveAspect = false;

  private:
    float fillAmount_ = 1;
};

}  // namespace Engine

AR_ENUM_NAMES(Engine::Image::FillMethod, "Horizontal", "Vertical");
AR_ENUM_NAMES(Engine::Image::FillOrigin, "Left", "Right", "Bottom", "Top");
