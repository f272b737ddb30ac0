#include "platform/physics/BoxCollider2D.h"
#include "platform/data/FieldVisitor.h"

namespace Engine {

void BoxCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v.Field("size", size);
    if (v.IsReading() && !(size.x > 0 && size.y > 0))
        throw SceneFault("BoxCollider2D.size must be above 0 on both axes");
}

Collider2D::LocalShape BoxCollider2D::Shape() const {
    const Vector2 h = size / 2;
    LocalShape s;
    s.points = {offset + Vector2{-h.x, -h.y}, offset + Vector2{h.x, -h.y}, offset + Vector2{h.x, h.y},
                offset + Vector2{-h.x, h.y}};
    return s;
}

}  // namespace Engine
