/*
 * Forwards the static query calls to the physics of the current world and resolves what a hit or a
 * collision refers to. PhysicsWorld::Current throws a SceneFault when the world has no physics,
 * and so do the calls here that go through it.
 */
#include "platform/physics/Physics2D.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

Rigidbody2D* RaycastHit2D::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
// Needs a hit with a collider; only rigidbody() accepts an empty one.
Transform& RaycastHit2D::transform() const {
    return collider->transform();
}
GameObject& Collision2D::gameObject() const {
    return collider->gameObject();
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance) {
    return PhysicsWorld::Current().RaycastAll(origin, direction, distance);
}

PooledVector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 point, float radius) {
    return PhysicsWorld::Current().OverlapCircleAll(point, radius);
}

Vector2 Physics2D::ClosestPoint(Vector2 position, const Collider2D& collider) {
    return collider.ClosestPoint(position);
}

Vector2 Physics2D::gravity() {
    return PhysicsWorld::Current().gravity();
}
void Physics2D::SetGravity(Vector2 g) {
    PhysicsWorld::Current().SetGravity(g);
}

}  // namespace Engine
