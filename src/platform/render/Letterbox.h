#pragma once
// Letterbox: how the canvas sits in a window or image: 1080 units high and as wide as the screen's
// shape from 16:9 up (CanvasSize::WidthFor), so wider screens fill edge to edge; narrower ones fit the
// 1920 width, centred with bars above and below. Window and image pixels count from the
// top left (y down); reference pixels from the bottom left (y up).
#include "platform/core/Math.h"

namespace Engine {

struct Letterbox {
    float scale = 1;
    float width = 1920;  // canvas units across
    Vector2 offset;      // top-left corner of the reference screen in window pixels

    static Letterbox Fit(int width, int height);

    Vector2 WindowToReference(Vector2 window) const;
    Vector2 ReferenceToWindow(Vector2 reference) const;
    // The reference-to-window map as an affine (it flips y).
    Affine2D ReferenceToWindowMatrix() const;
};

}  // namespace Engine
