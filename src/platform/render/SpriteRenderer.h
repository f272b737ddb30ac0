#pragma once
// SpriteRenderer: an SVG drawn in the world, sized in world units and tinted.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/SpriteAsset.h"

namespace Engine {

class FieldVisitor;

class SpriteRenderer : public Component {
    AR_COMPONENT(SpriteRenderer)
  public:
    static constexpr float kPixelsPerUnit = 100;

    void Reflect(FieldVisitor& v) override;

    // The drawn size in world units: `size`, or the SVG's own size at 100 px per unit for the parts
    // of `size` left at 0 (keeping the SVG's aspect when only one is given).
    Vector2 DrawnSize() const;
    // The drawn rectangle in the object's local space (world units), placed by the pivot.
    Rect LocalRect() const;

    Asset<SpriteAsset> sprite;
    Color color = Color::White();
    Vector2 size{0, 0};
    bool flipX = false;
    int sortingOrder = 0;
    Vector2 pivot{0.5f, 0.5f};
};

}  // namespace Engine
