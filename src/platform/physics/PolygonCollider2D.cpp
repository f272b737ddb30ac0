/*
 * Validates a polygon's corners when they are read and supplies them, shifted by the collider's
 * offset, as a local shape. ShapeIs tests whether a kept shape still equals what Shape would
 * write, so the two must change together.
 */
#include "platform/physics/PolygonCollider2D.h"
#include "platform/data/FieldVisitor.h"

#include <cmath>

namespace Engine {

namespace {
// Convex with a real area, in either winding: every turn goes the same way.
bool IsConvex(const std::vector<Vector2>& p) {
    int sign = 0;
    float area = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        // Cross product of the edges a-b and b-c, positive for a left turn. The default square's
        // first corner gives 1*1 - 0*0 = 1. The area sum is twice the signed area, 2 for that
        // square, hence the fabs for clockwise input.
        const float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        area += a.x * b.y - b.x * a.y;
        if (std::fabs(turn) < 1e-9f) return false;  // repeated or collinear corners
        const int s = turn > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return std::fabs(area) > 1e-6f;
}
}  // namespace

void PolygonCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v.Field("points", points);
    // Writing skips the checks, and corners that code assigns later do not pass through them
    // either.
    if (!v.IsReading()) return;
    if (points.size() < 3 || points.size() > kMaxPoints)
        throw SceneFault("PolygonCollider2D.points needs 3 to 8 corners, got " +
                         std::to_string(points.size()));
    if (!IsConvex(points))
        throw SceneFault(
            "PolygonCollider2D.points must form a convex polygon with an area, corners in order");
}

void PolygonCollider2D::Shape(LocalShape& s) const {
    s.circle = false;
    s.center = {};
    s.radius = 0;
    s.points.clear();
    for (Vector2 p : points)
        s.points.push_back(offset + p);
}

bool PolygonCollider2D::ShapeIs(const KeptShape& k) const {
    if (k.overflow || k.circle || k.count != points.size() || !(k.center == Vector2{}) || !(k.radius == 0))
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!(k.points[i] == offset + points[i])) return false;
    return true;
}

}  // namespace Engine
