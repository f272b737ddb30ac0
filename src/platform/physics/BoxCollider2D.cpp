/*
 * Gives a box's four corners to the physics and tells whether a remembered shape still equals
 * them.
 */
#include "platform/physics/BoxCollider2D.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void BoxCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v.Field("size", size);
    // Written as a negation so that NaN fails too.
    if (v.IsReading() && !(size.x > 0 && size.y > 0))
        throw SceneFault("BoxCollider2D.size must be above 0 on both axes");
}

void BoxCollider2D::Shape(LocalShape& s) const {
    const Vector2 h = size / 2;
    s.circle = false;
    s.center = {};
    s.radius = 0;
    // Counter-clockwise from the lower left; ShapeIs must keep this order. Size {2, 1} at offset
    // {1, 0} starts at {0, -0.5}.
    s.points.assign({offset + Vector2{-h.x, -h.y}, offset + Vector2{h.x, -h.y}, offset + Vector2{h.x, h.y},
                     offset + Vector2{-h.x, h.y}});
}

bool BoxCollider2D::ShapeIs(const KeptShape& k) const {
    const Vector2 h = size / 2;
    return !k.overflow && !k.circle && k.count == 4 && k.points[0] == offset + Vector2{-h.x, -h.y} &&
           k.points[1] == offset + Vector2{h.x, -h.y} && k.points[2] == offset + Vector2{h.x, h.y} &&
           k.points[3] == offset + Vector2{-h.x, h.y} && k.center == Vector2{} && k.radius == 0;
}

}  // namespace Engine
