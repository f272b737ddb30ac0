#pragma once
// Physics2D: the queries game code asks of the current world's physics. Results point at live
// colliders; use them before anything is destroyed.
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/SmallPool.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;
class Transform;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;       // world units
    Vector2 normal;      // of the surface that was hit
    float distance = 0;  // from the ray's origin, world units
    float fraction = 0;  // of the ray's length
    Rigidbody2D* rigidbody() const;
    Transform& transform() const;  // the collider's object
};

class Physics2D {
  public:
    // Every collider the ray meets within `distance`, trigger areas included, nearest first. A ray
    // that starts inside a collider does not hit that one. No hits for a zero direction or distance.
    static std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance);
    // Every collider that overlaps the circle, trigger areas included.
    static PooledVector<Collider2D*> OverlapCircleAll(Vector2 point, float radius);
    static Vector2 ClosestPoint(Vector2 position, const Collider2D& collider);

    // World units per second squared.
    static Vector2 gravity();
    static void SetGravity(Vector2 g);
};

}  // namespace Engine
