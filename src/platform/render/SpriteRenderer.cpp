/*
 * Loads and saves a sprite's drawing fields, and works out its world size and its rectangle around
 * the pivot.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/data/FieldVisitor.h"

namespace Engine {

void SpriteRenderer::Reflect(FieldVisitor& v) {
    v.Field("sprite", sprite);
    v.Field("color", color);
    v.Field("size", size);
    v.Field("flipX", flipX);
    v.Field("sortingOrder", sortingOrder);
    v.Field("pivot", pivot);
    if (v.IsReading() && (size.x < 0 || size.y < 0))
        throw SceneFault("SpriteRenderer.size cannot be negative (0 means the SVG's own size)");
}

Vector2 SpriteRenderer::DrawnSize() const {
    const SpriteAsset* s = sprite.Get();
    // Without a sprite this is zero, and the checks below then give 0 for a missing side instead
    // of dividing by zero. A 200 x 100 sprite with size (3, 0) is drawn 3 x 1.5.
    const Vector2 own = s ? Vector2{s->width / kPixelsPerUnit, s->height / kPixelsPerUnit} : Vector2{0, 0};
    if (size.x > 0 && size.y > 0) return size;
    if (size.x > 0) return {size.x, own.x > 0 ? size.x * own.y / own.x : 0};
    if (size.y > 0) return {own.y > 0 ? size.y * own.x / own.y : 0, size.y};
    return own;
}

Rect SpriteRenderer::LocalRect() const {
    const Vector2 s = DrawnSize();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

}  // namespace Engine
