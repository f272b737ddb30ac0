/*
 * Registers a collider with the current PhysicsWorld when it is enabled and answers nearest-point
 * questions from its Box2D fixture. Disabling and destruction both lead to Remove, which clears
 * physics_, so whichever comes second does nothing. KeptShape and KeepFields hold the inputs of
 * the last shape, which the world compares before each step to tell whether the fixture still
 * fits.
 */
#include "platform/physics/Collider2D.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>

#include "platform/data/FieldVisitor.h"
#include "platform/physics/PhysicsUnits.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

Collider2D::~Collider2D() {
    if (physics_) physics_->Remove(*this);
}

void Collider2D::Reflect(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger);
    v.Field("offset", offset);
    v.Field("friction", friction);
    v.Field("bounciness", bounciness);
    if (v.IsReading() && (friction < 0 || bounciness < 0))
        throw SceneFault(std::string(TypeName()) + " friction and bounciness cannot be negative");
}

void Collider2D::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Collider2D::OnDisable() {
    if (physics_) physics_->Remove(*this);
}

void Collider2D::KeepFields() {
    // Call this after keyedShape_ is up to date, since the bits stand for that shape. Without a
    // named field FieldBits would read through null, so nothing is kept.
    keyedFieldsKept_ = shapeField_ && ShapeIs(keyedShape_);
    if (!keyedFieldsKept_) return;
    keyedOffsetBits_ = OffsetBits();
    keyedFieldBits_ = FieldBits();
}

void Collider2D::KeptShape::Keep(const LocalShape& s) {
    circle = s.circle;
    overflow = s.points.size() > kMaxPoints;
    // Nine corners give overflow and a count of 0, so copy_n stays within the eight slots.
    count = overflow ? 0 : static_cast<std::uint8_t>(s.points.size());
    std::copy_n(s.points.begin(), count, points.begin());
    center = s.center;
    radius = s.radius;
}

bool Collider2D::KeptShape::Is(const LocalShape& s) const {
    return !overflow && circle == s.circle && count == s.points.size() &&
           std::equal(s.points.begin(), s.points.end(), points.begin()) && center == s.center &&
           radius == s.radius;
}

Vector2 Collider2D::ClosestPoint(Vector2 position) const {
    if (!physics_) return position;
    physics_->Sync();  // the answer is about where things are now
    if (!fixture_) return position;
    const b2Shape* shape = fixture_->GetShape();
    b2DistanceInput in;
    in.proxyA.Set(shape, 0);
    const Vector2 m = PhysicsUnits::ToMetres(position);
    const b2Vec2 point(m.x, m.y);
    // The proxy keeps a pointer to `point`, which must outlive b2Distance. The point is already in
    // world space, hence the identity transform.
    in.proxyB.Set(&point, 1, 0.0f);
    in.transformA = fixture_->GetBody()->GetTransform();
    in.transformB.SetIdentity();
    // A circle is its centre plus radius; a polygon's thin skin is left out so the point lies on it.
    in.useRadii = shape->GetType() == b2Shape::e_circle;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    if (out.distance <= 1e-6f) return position;  // inside
    return PhysicsUnits::ToUnits(Vector2{out.pointA.x, out.pointA.y});
}

}  // namespace Engine
