#pragma once
// CanvasSize: the size of the screen in canvas units. The height is always the reference 1080; the
// width matches the screen's shape from 16:9 up (a 19.5:9 phone gets a 2340-unit canvas, so nothing
// is pillarboxed), and stays 1920 on narrower screens, which are letterboxed top and bottom instead.
#include "platform/core/Math.h"

namespace Engine::CanvasSize {

// The canvas width for a screen of width x height pixels.
float WidthFor(int width, int height);
// The current screen's canvas: set by the renderer from its output at every frame, and by the host
// (--screen) before the first.
float Width();
float Height();
void SetScreen(int width, int height);

// Keeps UI clear of the rounded corners and notches of wide phone screens: the inset on the left and
// right of a canvas wider than 16:9 (0 on 16:9 and narrower screens, where the HUD's own margins do).
constexpr float kSafeMargin = 48;
float SafeInset();

}  // namespace Engine::CanvasSize
