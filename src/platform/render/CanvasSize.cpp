#include "platform/render/CanvasSize.h"

#include <algorithm>

#include "platform/core/StaticReset.h"
#include "platform/render/Camera.h"

namespace Engine::CanvasSize {

namespace {
float g_width = Camera::kReferenceWidth;
const StaticReset resetWidth{ResetScope::Process, [] { g_width = Camera::kReferenceWidth; }};
}  // namespace

float WidthFor(int width, int height) {
    if (width <= 0 || height <= 0) return Camera::kReferenceWidth;
    const float wide = Camera::kReferenceHeight * static_cast<float>(width) / static_cast<float>(height);
    // Whole units, so that a canvas and the images drawn at its edges meet exactly.
    return std::max(Camera::kReferenceWidth, std::round(wide));
}

float Width() {
    return g_width;
}

float Height() {
    return Camera::kReferenceHeight;
}

void SetScreen(int width, int height) {
    g_width = WidthFor(width, height);
}

float SafeInset() {
    return g_width > Camera::kReferenceWidth + 0.5f ? kSafeMargin : 0.0f;
}

}  // namespace Engine::CanvasSize
