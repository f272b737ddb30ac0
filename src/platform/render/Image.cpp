/*
 * Reads an image's settings from scene data and works out the local-space rectangles it covers.
 * DrawnRect fits the sprite's aspect into the object's rect, and FilledRect cuts that result down
 * by the fill amount.
 */
#include "platform/render/Image.h"

#include "platform/core/Transform.h"

namespace Engine {

void Image::Reflect(FieldVisitor& v) {
    v.Field("sprite", sprite);
    v.Field("color", color_);
    v.Field("fillAmount", fillAmount_);
    v.Field("fillMethod", fillMethod);
    v.Field("fillOrigin", fillOrigin);
    v.Field("raycastTarget", raycastTarget);
    v.Field("preserveAspect", preserveAspect);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (v.IsReading() && !(fillAmount_ >= 0 && fillAmount_ <= 1))
        throw SceneFault("Image.fillAmount must be within 0..1, not " + std::to_string(fillAmount_));
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = Mathf::Clamp01(amount);
}

Rect Image::DrawnRect() const {
    const Rect r = transform().LocalRect();
    const SpriteAsset* s = sprite.Get();
    if (!preserveAspect || !s || s->width <= 0 || s->height <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float aspect = s->width / s->height;
    // A 200x100 rect with a square sprite has ratio 2 against 1, so the width becomes 100 and x
    // moves in by 50.
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        return {r.x + (r.width - w) / 2, r.y, w, r.height};
    }
    const float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

Rect Image::FilledRect() const {
    Rect r = DrawnRect();
    const float f = fillAmount_;
    const bool fromHigh = fillOrigin == FillOrigin::Right || fillOrigin == FillOrigin::Top;
    if (fillMethod == FillMethod::Horizontal) {
        // Filling 0.25 from the right of a 200 wide rect moves x by 150 and leaves width 50.
        if (fromHigh) r.x += r.width * (1 - f);
        r.width *= f;
    } else {
        if (fromHigh) r.y += r.height * (1 - f);
        r.height *= f;
    }
    return r;
}

}  // namespace Engine
