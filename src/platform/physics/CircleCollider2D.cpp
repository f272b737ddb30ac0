#include "platform/physics/CircleCollider2D.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void CircleCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v.Field("radius", radius);
    if (v.IsReading() && !(radius > 0)) throw SceneFault("CircleCollider2D.radius must be above 0");
}

void CircleCollider2D::Shape(LocalShape& s) const {
    s.circle = true;
    s.points.clear();
    s.center = offset;
    s.radius = radius;
}

bool CircleCollider2D::ShapeIs(const LocalShape& s) const {
    return s.circle && s.points.empty() && s.center == offset && s.radius == radius;
}

}  // namespace Engine
