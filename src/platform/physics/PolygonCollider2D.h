#pragma once
#include <vector>

#include "platform/physics/Collider2D.h"

namespace Engine {

// A convex polygon of 3 to 8 corners in the object's local space (Box2D's limit), in either winding.
class PolygonCollider2D : public Collider2D {
    AR_COMPONENT(PolygonCollider2D)
  public:
    static constexpr std::size_t kMaxPoints = 8;

    void Reflect(FieldVisitor& v) override;
    void Shape(LocalShape& s) const override;
    bool ShapeIs(const KeptShape& k) const override;

    std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace Engine
