#pragma once
// What a solid contact tells the components of both objects. Seen from the receiving side:
// `otherCollider` is its own collider, `collider` the one it touched.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;

struct ContactPoint2D {
    Vector2 point;   // world units
    Vector2 normal;  // points from the other collider towards this one
    float separation = 0;
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // this side's collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body, if any
    Rigidbody2D* otherRigidbody = nullptr;
    PooledVector<ContactPoint2D> contacts;  // empty on exit
    Vector2 relativeVelocity;               // the other body's velocity minus this one's, as they met

    GameObject& gameObject() const;  // the other collider's object
    Transform& transform() const { return gameObject().transform(); }
};

}  // namespace Engine
