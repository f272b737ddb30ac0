/*
 * Passes reads and writes through to the Box2D body while one exists, converting between world
 * units and metres and between degrees and radians. OnEnable hands the component to the current
 * physics world, which as a friend can reach the private body pointer. Without a body, velocities
 * read as zero, writes are dropped, and the pose comes from the transform.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "platform/physics/PhysicsUnits.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

Rigidbody2D::~Rigidbody2D() {
    if (physics_) physics_->Remove(*this);
}

void Rigidbody2D::Reflect(FieldVisitor& v) {
    v.Field("bodyType", bodyType);
    v.Field("mass", mass);
    v.Field("gravityScale", gravityScale);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("freezeRotation", freezeRotation);
    v.Field("sleepMode", sleepMode);
    // The negated comparison also rejects NaN, which a test for mass <= 0 would let through.
    if (v.IsReading() && !(mass > 0)) throw SceneFault("Rigidbody2D.mass must be above 0");
    if (v.IsReading() && (drag < 0 || angularDrag < 0))
        throw SceneFault("Rigidbody2D drag cannot be negative");
}

void Rigidbody2D::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Rigidbody2D::OnDisable() {
    if (physics_) physics_->Remove(*this);
}

Vector2 Rigidbody2D::velocity() const {
    if (!body_) return {0, 0};
    const b2Vec2 v = body_->GetLinearVelocity();
    return PhysicsUnits::ToUnits(Vector2{v.x, v.y});
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!body_) return;
    const Vector2 m = PhysicsUnits::ToMetres(v);
    body_->SetLinearVelocity({m.x, m.y});
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * Mathf::Rad2Deg : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (body_) body_->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!body_) return;
    // One conversion serves both modes, because a force and an impulse each contain a single
    // length and differ only in time. The true passed below wakes a sleeping body, which would
    // otherwise ignore the push.
    const Vector2 n = PhysicsUnits::ForceToNewtons(force);
    if (mode == ForceMode2D::Force)
        body_->ApplyForceToCenter({n.x, n.y}, true);  // Box2D keeps it until the next step, then clears it
    else
        body_->ApplyLinearImpulseToCenter({n.x, n.y}, true);
}

Vector2 Rigidbody2D::position() const {
    if (!body_) return transform().position().XY();
    const b2Vec2 p = body_->GetPosition();
    return PhysicsUnits::ToUnits(Vector2{p.x, p.y});
}

float Rigidbody2D::rotation() const {
    return body_ ? body_->GetAngle() * Mathf::Rad2Deg : transform().eulerZ();
}

bool Rigidbody2D::IsAwake() const {
    return body_ && body_->IsAwake();
}

void Rigidbody2D::WakeUp() {
    if (body_) body_->SetAwake(true);
}

}  // namespace Engine
