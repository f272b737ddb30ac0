#pragma once
// Gizmos: debug lines drawn over the world when debug drawing is on (--debug-draw). Code adds lines
// during the frame; the renderer draws them after the world sprites and before the UI, and they are
// gone after the frame's render.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct DrawItem;

struct GizmoLine {
    Vector2 from, to;  // world units
    Color color;
};

class Gizmos {
  public:
    static bool Enabled();
    static void SetEnabled(bool enabled);
    // Ignored while debug drawing is off, so callers need not check.
    static void DrawLine(Vector3 from, Vector3 to, Color color = Color{1, 1, 1, 1});
    static const std::vector<GizmoLine>& Lines();
    static void Clear();
};

// The lines as flat items over the world, `view` mapping world units to reference pixels.
void AppendGizmoDrawItems(const Affine2D& view, std::vector<DrawItem>& items);

}  // namespace Engine
