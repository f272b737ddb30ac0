#pragma once
// PhysicsWorld: the one Box2D world of an engine World, run as a System. Each fixed step, after
// FixedUpdate: moved transforms go into Box2D, Box2D steps, bodies are copied back, and the contacts
// queued during the step are dispatched to the components of both objects (trigger enter/exit,
// collision enter/exit, once each per pair of colliders).
//
// The host adds it to the World (World::Add), which frees it after the scenes. Colliders and bodies
// find it with World::Find; particles fall by its gravity (a GravitySource).
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/fx/GravitySource.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;
struct RaycastHit2D;

class PhysicsWorld final : public System, public GravitySource {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of the current World; SceneFault when it runs none.
    static PhysicsWorld& Current();

    void FixedStep() override;
    void AfterLateUpdate() override;  // collider outlines while gizmos are drawn

    Vector2 gravity() const override;
    void SetGravity(Vector2 g);
    int velocityIterations = 8;
    int positionIterations = 3;

    // Brings Box2D up to date with the scene: moved transforms, changed shapes and settings. Runs
    // before every step and every query.
    void Sync();
    // The parts of FixedStep, for benchmarks: Sync, Box2D's step, copy back, dispatch.
    void Step(float seconds);

    std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance);
    PooledVector<Collider2D*> OverlapCircleAll(Vector2 point, float radius);

    std::size_t BodyCount() const;
    std::size_t ContactPairCount() const;  // pairs of colliders touching now

    // Component side.
    void Add(Rigidbody2D& body);
    void Remove(Rigidbody2D& body);
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
