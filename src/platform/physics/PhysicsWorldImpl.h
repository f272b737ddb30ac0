#pragma once
// The inside of PhysicsWorld, shared by the physics .cpp files only: it names Box2D types, so no
// header that game code includes may include it.
#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsUnits.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace Engine {

inline b2Vec2 ToB2(Vector2 units) {
    const Vector2 m = PhysicsUnits::ToMetres(units);
    return {m.x, m.y};
}
inline Vector2 FromB2(const b2Vec2& metres) {
    return PhysicsUnits::ToUnits(Vector2{metres.x, metres.y});
}

struct PhysicsWorld::Impl : b2ContactListener {
    // One contact change as Box2D reported it, dispatched after the step.
    struct ContactEvent {
        bool begin = false;
        bool trigger = false;
        Ref<Collider2D> a, b;
        std::uint64_t idA = 0, idB = 0;
        PooledVector<ContactPoint2D> points;  // normals point from a to b
        Vector2 velocityA, velocityB;
    };
    // A touching pair of colliders (ordered ids) and whether it is a trigger contact.
    using PairKey = std::tuple<std::uint64_t, std::uint64_t, bool>;
    struct Touch {
        Ref<Collider2D> a, b;
    };

    explicit Impl(World& w) : world(w), b2(b2Vec2(0.0f, -9.81f)) { b2.SetContactListener(this); }
    ~Impl() override { b2.SetContactListener(nullptr); }

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    Rigidbody2D* NearestBody(const Collider2D& c) const;
    void CreateBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb, bool rehome);
    void Attach(Collider2D& c);
    void Detach(Collider2D& c);
    void BuildFixture(Collider2D& c, b2Body& body, const PooledVector<float>& key);
    // The collider's shape `s` in the frame of the body it belongs on, written into `key` (reused: a
    // step allocates nothing).
    void ShapeKey(const Collider2D& c, const Collider2D::LocalShape& s, PooledVector<float>& key) const;
    PooledVector<float> keyScratch;
    mutable Collider2D::LocalShape shapeScratch;
    void ApplyMass(Rigidbody2D& rb);
    void SyncBody(Rigidbody2D& rb);
    void SyncCollider(Collider2D& c);
    static bool Unchanged(const Collider2D& c);
    void CopyBack();
    void Dispatch();
    void Deliver(const ContactEvent& e, Collider2D& a, Collider2D& b);
    bool StillTouching(const Collider2D& a, const Collider2D& b, bool trigger) const;
    void QueueRemovalExits(Collider2D& c);

    World& world;
    b2World b2;
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    std::vector<ContactEvent> queue;
    std::vector<ContactEvent> dispatching;  // the round being delivered (kept for its storage)
    // The listeners of the object being told, one list per nesting of deliveries (kept for reuse).
    std::deque<std::vector<Ref<Component>>> listenerLists;  // a deque: growing keeps the lists in place
    std::size_t deliveryDepth = 0;
    std::map<PairKey, Touch, std::less<PairKey>, PoolAllocator<std::pair<const PairKey, Touch>>> touching;
    std::set<std::uint64_t, std::less<>, PoolAllocator<std::uint64_t>>
        rebuilt;           // colliders whose fixture changed since the last dispatch
    int suppressEnds = 0;  // our own fixture changes end contacts that still hold
};

}  // namespace Engine
