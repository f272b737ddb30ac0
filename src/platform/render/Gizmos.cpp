/*
 * Collects debug lines in one shared buffer while enabled, and turns each into a thin solid
 * rectangle for the draw list. Appending does not empty the buffer, so lines are drawn again until
 * Clear is called or gizmos are switched off.
 */
#include "platform/render/Gizmos.h"

#include <cmath>

#include "platform/render/DrawList.h"

namespace Engine {

namespace {
bool g_enabled = false;
std::vector<GizmoLine>& Buffer() {
    static std::vector<GizmoLine> lines;
    return lines;
}
}  // namespace

bool Gizmos::Enabled() {
    return g_enabled;
}

void Gizmos::SetEnabled(bool enabled) {
    g_enabled = enabled;
    if (!enabled) Clear();
}

void Gizmos::DrawLine(Vector3 from, Vector3 to, Color color) {
    if (g_enabled) Buffer().push_back({from.XY(), to.XY(), color});
}

const std::vector<GizmoLine>& Gizmos::Lines() {
    return Buffer();
}

void Gizmos::Clear() {
    Buffer().clear();
}

void AppendGizmoDrawItems(const Affine2D& view, std::vector<DrawItem>& items) {
    constexpr float kWidth = 3;  // reference pixels, whatever the zoom
    for (const GizmoLine& l : Buffer()) {
        const Vector2 a = view.Apply(l.from), b = view.Apply(l.to);
        const Vector2 d = b - a;
        const float length = d.Magnitude();
        // A line without length has no direction to draw along; the negated test skips NaN as
        // well.
        if (!(length > 0)) continue;
        DrawItem item;
        item.kind = DrawItem::Kind::Solid;
        // The rectangle starts at a and is turned towards b. From (100, 100) to (100, 150) it is
        // 50 long, rotated 90 degrees, with 1.5 pixels on either side.
        item.toScreen = Affine2D::Trs(a, std::atan2(d.y, d.x) * Mathf::Rad2Deg, {1, 1});
        item.rect = item.visible = Rect{0, -kWidth / 2, length, kWidth};
        item.color = l.color;
        items.push_back(item);
    }
}

}  // namespace Engine
