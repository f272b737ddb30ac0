#pragma once
// Letterbox: how the 1920x1080 reference screen sits in a window or image of another size: scaled
// uniformly to fit, centred, with bars on the two spare sides. Window and image pixels count from the
// top left (y down); reference pixels from the bottom left (y up).
#include "platform/core/Math.h"

namespace Engine {

struct Letterbox {
    float scale = 1;
    Vector2 offset;  // top-left corner of the reference screen in window pixels

    static Letterbox Fit(int width, int height);

    Vector2 WindowToReference(Vector2 window) const;
    Vector2 ReferenceToWindow(Vector2 reference) const;
    // The reference-to-window map as an affine (it flips y).
    Affine2D ReferenceToWindowMatrix() const;
};

}  // namespace Engine
