/*
 * Describes a circle to the physics and compares it with a remembered one.
 */
#include "platform/physics/CircleCollider2D.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void CircleCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v.Field("radius", radius);
    // NaN fails this test as well.
    if (v.IsReading() && !(radius > 0)) throw SceneFault("CircleCollider2D.radius must be above 0");
}

void CircleCollider2D::Shape(LocalShape& s) const {
    s.circle = true;
    s.points.clear();
    s.center = offset;
    s.radius = radius;
}

// Has to mirror Shape, which leaves no points and puts the offset in the centre.
bool CircleCollider2D::ShapeIs(const KeptShape& k) const {
    return !k.overflow && k.circle && k.count == 0 && k.center == offset && k.radius == radius;
}

}  // namespace Engine
