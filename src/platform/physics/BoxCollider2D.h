#pragma once
#include "platform/physics/Collider2D.h"

namespace Engine {

// A rectangle of `size` world units around `offset`.
class BoxCollider2D : public Collider2D {
    AR_COMPONENT(BoxCollider2D)
  public:
    BoxCollider2D() { ShapeFieldIs(size); }
    void Reflect(FieldVisitor& v) override;
    void Shape(LocalShape& s) const override;
    bool ShapeIs(const KeptShape& k) const override;

    Vector2 size{1, 1};
};

}  // namespace Engine
