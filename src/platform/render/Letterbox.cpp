/*
 * Fits the canvas into a window with one uniform scale and maps points both ways, flipping y.
 */
#include "platform/render/Letterbox.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/CanvasSize.h"

namespace Engine {

namespace {
constexpr float kH = Camera::kReferenceHeight;
}  // namespace

Letterbox Letterbox::Fit(int width, int height) {
    Letterbox box;
    // An empty window keeps the default scale of 1, so WindowToReference never divides by zero
    // here.
    if (width <= 0 || height <= 0) return box;
    const float kW = CanvasSize::WidthFor(width, height);
    box.width = kW;
    // The smaller ratio wins: 1440x1080 with a 1920 canvas gives 0.75, leaving bars of 135 above
    // and below.
    box.scale = std::min(static_cast<float>(width) / kW, static_cast<float>(height) / kH);
    box.offset = {(static_cast<float>(width) - kW * box.scale) / 2,
                  (static_cast<float>(height) - kH * box.scale) / 2};
    return box;
}

Vector2 Letterbox::WindowToReference(Vector2 window) const {
    return {(window.x - offset.x) / scale, kH - (window.y - offset.y) / scale};
}

Vector2 Letterbox::ReferenceToWindow(Vector2 reference) const {
    return {offset.x + reference.x * scale, offset.y + (kH - reference.y) * scale};
}

Affine2D Letterbox::ReferenceToWindowMatrix() const {
    return {scale, 0, 0, -scale, offset.x, offset.y + kH * scale};
}

}  // namespace Engine
