#pragma once
#include "platform/physics/Collider2D.h"

namespace Engine {

// A circle of `radius` world units around `offset`; the object's larger scale axis scales it.
class CircleCollider2D : public Collider2D {
    AR_COMPONENT(CircleCollider2D)
  public:
    CircleCollider2D() { ShapeFieldIs(radius); }
    void Reflect(FieldVisitor& v) override;
    void Shape(LocalShape& s) const override;
    bool ShapeIs(const KeptShape& k) const override;

    float radius = 0.5f;
};

}  // namespace Engine
