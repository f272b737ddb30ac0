/*
 * Keeps a Box2D world in step with the engine's transforms and components, and turns its contacts
 * into enter and exit calls. Each step runs in a fixed order: Sync pushes game changes into Box2D,
 * b2.Step simulates and queues contact events, CopyBack writes poses to the transforms, and
 * Dispatch delivers the events. The `touching` map is the record of which pairs have been told
 * they met. Fixtures are often destroyed and rebuilt, so Box2D's own end events are muted during
 * that work and the `rebuilt` set tells Dispatch which pairs to check again. Queries call Sync
 * first, so they see moves made since the last step.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/render/Gizmos.h"

namespace Engine {

namespace {

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Shapes within this of each other are the same shape: a body's pose round trip through the
// transform leaves float noise that must not rebuild fixtures every step.
bool SameKey(const PooledVector<float>& a, const PooledVector<float>& b) {
    // The tolerance is absolute up to a size of 1 and relative above it: 0.0001 for a value of
    // 0.5, but 0.005 for a value of 50. A different length means another kind of shape or another
    // number of corners.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f * std::max({1.0f, std::fabs(a[i]), std::fabs(b[i])})) return false;
    return true;
}

// Twice the signed area of the triangle o, a, b: positive when the turn is counter-clockwise, zero
// when the three lie on one line.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull (counter-clockwise) of the points after welding near ones, as Box2D will see it.
// Box2D asserts on degenerate polygons, so they are caught here.
std::vector<b2Vec2> Hull(std::vector<b2Vec2> pts) {
    constexpr float kWeld = 0.01f;  // metres; coarser than Box2D's own weld
    std::vector<b2Vec2> welded;
    for (const b2Vec2& p : pts)
        if (std::none_of(welded.begin(), welded.end(),
                         [&](const b2Vec2& q) { return b2DistanceSquared(p, q) < kWeld * kWeld; }))
            welded.push_back(p);
    // The scan below needs the points ordered by x and then y, so that it can build the lower edge
    // from left to right and the upper edge back again.
    std::sort(welded.begin(), welded.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (welded.size() < 3) return {};
    std::vector<b2Vec2> hull(2 * welded.size());
    std::size_t k = 0;
    for (const b2Vec2& p : welded) {
        // Drops the last kept point while it makes a clockwise or straight turn. For the unit
        // square the order is (0,0), (0,1), (1,0), (1,1); (0,1) is dropped when (1,0) arrives,
        // because the cross product is -1, and the lower chain ends as (0,0), (1,0), (1,1).
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 1e-7f)
            --k;
        hull[k++] = p;
    }
    // Walks back from the last point but one. The limit t keeps the finished lower chain from
    // being popped.
    for (std::size_t i = welded.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], welded[i]) <= 1e-7f)
            --k;
        hull[k++] = welded[i];
    }
    // The way back ends on the starting point, so the last entry repeats the first and is cut.
    // Points on one line leave only two entries here, which BuildFixture rejects.
    hull.resize(k - 1);
    return hull;
}

// The shoelace sum. It is positive for the counter-clockwise order Hull returns, so the caller can
// compare it with a small positive limit.
float Area(const std::vector<b2Vec2>& hull) {
    float a = 0;
    for (std::size_t i = 0; i < hull.size(); ++i)
        a += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    return a / 2;
}

// A scene fault stops the game; any other exception from one handler is logged and dispatch goes on.
template <class F>
void Guarded(Component& c, F&& f) {
    // What is caught is only what derives from std::exception; anything else thrown passes through
    // to the caller.
    try {
        f();
    } catch (const SceneFault&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string(c.TypeName()) + " on '" + c.gameObject().name() + "': " + e.what());
    }
}

// The pose of a transform with its scale left at 1, since a Box2D body has position and angle
// only. The object's scale therefore has to go into the fixture's coordinates, which ShapeKey
// does.
Affine2D Frame(const Transform& t) {
    const Vector2 p = t.position().XY();
    return Affine2D::Trs(p, t.TurnOf(t.eulerZ()), {1, 1});
}

// The very same bits (a zero of the other sign is another value).
bool SameBits(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

// ---- the component side ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}

PhysicsWorld::~PhysicsWorld() {
    // Whatever is still registered outlives its Box2D objects, which go with the b2World.
    for (Rigidbody2D* rb : impl_->bodies) {
        rb->physics_ = nullptr;
        rb->body_ = nullptr;
        rb->watch_.Stop();
    }
    for (Collider2D* c : impl_->colliders) {
        c->watch_.Stop();
        // With physics_ null, the collider's later OnDisable and destructor skip Remove and do not
        // reach into a world that is gone.
        c->physics_ = nullptr;
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
    }
}

// Throws SceneFault instead of returning null, so callers can use the result at once.
PhysicsWorld& PhysicsWorld::Current() {
    PhysicsWorld* p = World::Current().Find<PhysicsWorld>();
    if (!p) throw SceneFault("this engine World runs no physics (the host adds an Engine::PhysicsWorld)");
    return *p;
}

Vector2 PhysicsWorld::gravity() const {
    return FromB2(impl_->b2.GetGravity());
}
void PhysicsWorld::SetGravity(Vector2 g) {
    impl_->b2.SetGravity(ToB2(g));
}
// Includes the static bodies that Attach makes for colliders without a Rigidbody2D, so this can
// exceed the number of Rigidbody2D components.
std::size_t PhysicsWorld::BodyCount() const {
    return static_cast<std::size_t>(impl_->b2.GetBodyCount());
}
// Counts pairs whose enter has been dispatched and whose exit has not, so it changes in Dispatch
// and not while Box2D is stepping. A solid and a trigger contact of the same two colliders count
// separately.
std::size_t PhysicsWorld::ContactPairCount() const {
    return impl_->touching.size();
}

void PhysicsWorld::Add(Rigidbody2D& rb) {
    // A second Add is ignored, even when it comes from another world; the component must be
    // removed from its first world before it can join a new one.
    if (rb.physics_) return;
    rb.physics_ = this;
    rb.watch_.Start(rb.transform());
    rb.watch_.stale = true;
    impl_->bodies.push_back(&rb);
    impl_->CreateBody(rb);
}

void PhysicsWorld::Remove(Rigidbody2D& rb) {
    if (rb.physics_ != this) return;
    auto& v = impl_->bodies;
    v.erase(std::remove(v.begin(), v.end(), &rb), v.end());
    // Runs while the colliders still point at this body. They are moved to the next body up the
    // tree, or to a static body of their own.
    impl_->DestroyBody(rb, true);
    rb.watch_.Stop();
    rb.physics_ = nullptr;
}

void PhysicsWorld::Add(Collider2D& c) {
    if (c.physics_) return;
    c.physics_ = this;
    c.watch_.Start(c.transform());
    c.watch_.stale = true;
    impl_->colliders.push_back(&c);
    impl_->Attach(c);
}

void PhysicsWorld::Remove(Collider2D& c) {
    if (c.physics_ != this) return;
    auto& v = impl_->colliders;
    v.erase(std::remove(v.begin(), v.end(), &c), v.end());
    // Detach mutes Box2D's end events, so QueueRemovalExits has to make the exits from the
    // `touching` map. They wait in the queue until a Dispatch takes them.
    impl_->Detach(c);
    impl_->QueueRemovalExits(c);
    c.watch_.Stop();
    c.physics_ = nullptr;
}

// ---- bodies and fixtures -------------------------------------------------------------------------

Rigidbody2D* PhysicsWorld::Impl::NearestBody(const Collider2D& c) const {
    // Starts at the collider's own object and climbs, so the closest body wins. The test of body_
    // matters during creation and removal: a Rigidbody2D whose Box2D body is not there yet, or is
    // already gone, is passed over.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().Components())  // walked in place: bodies are made often
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->body_) return rb;
    return nullptr;
}

void PhysicsWorld::Impl::CreateBody(Rigidbody2D& rb) {
    const Transform& t = rb.transform();
    Vector2 p = t.position().XY();
    float angle = t.eulerZ();
    // The replacement pose reaches Box2D only; the transform keeps its broken values, and SyncBody
    // tries again once the transform changes.
    if (!Finite(p) || !std::isfinite(angle)) {
        Log::Error("Rigidbody2D on '" + rb.gameObject().name() +
                   "': its position is not a number; placed at 0, 0");
        p = {0, 0};
        angle = 0;
    }
    b2BodyDef d;
    d.type = rb.bodyType == RigidbodyType2D::Dynamic     ? b2_dynamicBody
             : rb.bodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                         : b2_staticBody;
    d.position = ToB2(p);
    d.angle = angle * Mathf::Deg2Rad;
    d.linearDamping = rb.drag;
    d.angularDamping = rb.angularDrag;
    d.gravityScale = rb.gravityScale;
    d.fixedRotation = rb.freezeRotation;
    d.allowSleep = rb.sleepMode != RigidbodySleepMode2D::NeverSleep;
    d.awake = rb.sleepMode != RigidbodySleepMode2D::StartAsleep;
    // The body carries a plain pointer to its component, so the component must destroy the body
    // before it goes away.
    d.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
    rb.body_ = b2.CreateBody(&d);
    // Recording the starting pose as synced keeps the next SyncBody from taking it for a move by
    // the game, which would teleport the body and wake one that was meant to start asleep.
    rb.syncedPosition_ = p;
    rb.syncedAngle_ = angle;
    rb.syncedVersion_ = t.WorldVersion();
    // Version 0 matches no current transform, so the first CopyBack that finds the body awake and
    // not static writes its pose.
    rb.copiedVersion_ = 0;
    rb.appliedType_ = rb.bodyType;
    rb.appliedFreeze_ = rb.freezeRotation;
    // Colliders below it that were static, or on a body further up, now belong to it. Only those on
    // its object or below can: the walk up the tree is cheap, the look for a body on the way is not.
    const Transform* under = &t;
    for (Collider2D* c : colliders)
        if (c->attached_ != &rb && c->transform().IsChildOf(under) && NearestBody(*c) == &rb) {
            // Detach must come first: it needs the old attached_ to remove the fixture from the
            // right body and correct that body's mass. Attach then finds `rb`, because body_ was
            // set above.
            Detach(*c);
            Attach(*c);
            rebuilt.insert(c->InstanceId());
        }
    // Needed even after the Attach calls, since a body with no colliders has not had its mass set
    // yet.
    ApplyMass(rb);
}

void PhysicsWorld::Impl::DestroyBody(Rigidbody2D& rb, bool rehome) {
    if (!rb.body_) return;
    // The colliders are gathered first and attached again only after body_ is null, otherwise
    // NearestBody would return the body being destroyed.
    PooledVector<Collider2D*> moved;
    for (Collider2D* c : colliders)
        if (c->attached_ == &rb) {
            // The fixtures go with the body.
            c->fixture_ = nullptr;
            c->attached_ = nullptr;
            c->shapeKey_.clear();
            c->keyedVersion_ = 0;
            c->watch_.stale = true;
            moved.push_back(c);
        }
    // Box2D reports an end for each touching contact of a dying body. Those would become exits for
    // colliders that may still overlap through their next fixture, so they are muted and Dispatch
    // decides from `rebuilt`.
    ++suppressEnds;
    b2.DestroyBody(rb.body_);
    --suppressEnds;
    rb.body_ = nullptr;
    // Without rehome the colliders are left with no fixture and no body.
    if (!rehome) return;
    for (Collider2D* c : moved) {
        rebuilt.insert(c->InstanceId());
        Attach(*c);
    }
}

void PhysicsWorld::Impl::Attach(Collider2D& c) {
    Rigidbody2D* rb = NearestBody(c);
    // Set before ShapeKey runs, because the key's frame of reference is chosen by attached_.
    c.attached_ = rb;
    b2Body* body = rb ? rb->body_ : nullptr;
    if (!body) {
        const Transform& t = c.transform();
        b2BodyDef d;
        d.type = b2_staticBody;
        const Vector2 p = t.position().XY();
        // A pose that is not finite leaves the definition at its default, the origin with no turn,
        // rather than handing Box2D values it asserts on.
        if (Finite(p) && std::isfinite(t.eulerZ())) {
            d.position = ToB2(p);
            d.angle = t.eulerZ() * Mathf::Deg2Rad;
        }
        c.ownBody_ = b2.CreateBody(&d);
        body = c.ownBody_;
        c.posedVersion_ = 0;
    }
    c.Shape(shapeScratch);
    ShapeKey(c, shapeScratch, c.shapeKey_);
    // Forces the next SyncCollider to do a full comparison. It will normally find the same key,
    // keep the fixture and only then record the inputs, after which the collider counts as
    // unchanged.
    c.keyedVersion_ = 0;
    c.watch_.stale = true;
    BuildFixture(c, *body, c.shapeKey_);
    if (rb) ApplyMass(*rb);
}

void PhysicsWorld::Impl::Detach(Collider2D& c) {
    ++suppressEnds;
    // A static body of its own takes the fixture with it when destroyed. On a shared body just
    // this collider's fixture is removed and the others stay.
    if (c.ownBody_) {
        b2.DestroyBody(c.ownBody_);
        c.ownBody_ = nullptr;
    } else if (c.fixture_ && c.attached_ && c.attached_->body_) {
        c.attached_->body_->DestroyFixture(c.fixture_);
    }
    --suppressEnds;
    c.fixture_ = nullptr;
    Rigidbody2D* rb = c.attached_;
    c.attached_ = nullptr;
    c.shapeKey_.clear();
    c.keyedVersion_ = 0;
    c.watch_.stale = true;
    // The remaining fixtures have another centre and inertia, so the body's mass data is spread
    // over them anew.
    if (rb && rb->body_) ApplyMass(*rb);
}

void PhysicsWorld::Impl::ShapeKey(const Collider2D& c, const Collider2D::LocalShape& s,
                                  PooledVector<float>& key) const {
    // Key coordinates are relative to the body that holds the fixture. For a body at (10,0) and a
    // child collider at (12,1) with scale 2 and no turns, the local corner (0.5,0.5) is at (13,2)
    // in the world and (3,2) in the key. When body and child move together the key stays the same
    // and the fixture is kept.
    const Transform& frameOf = c.attached_ ? c.attached_->transform() : c.transform();
    const Affine2D m = Frame(frameOf).Inverse() * c.transform().LocalToWorld();
    // Written in place: the key keeps its storage from step to step.
    key.resize(s.circle ? 7 : 4 + 2 * s.points.size());
    float* k = key.data();
    k[0] = s.circle ? 1.0f : 0.0f;
    k[1] = c.isTrigger ? 1.0f : 0.0f;
    k[2] = c.friction;
    k[3] = c.bounciness;
    k += 4;
    if (s.circle) {
        const Vector2 center = m.Apply(s.center);
        // Box2D has no ellipses, so the longer of the two scaled axes sets the radius: scale (2,3)
        // turns a radius of 0.5 into 1.5.
        const float scale = std::max(m.ApplyVector({1, 0}).Magnitude(), m.ApplyVector({0, 1}).Magnitude());
        k[0] = center.x;
        k[1] = center.y;
        k[2] = s.radius * scale;
    } else {
        for (Vector2 p : s.points) {
            const Vector2 q = m.Apply(p);
            *k++ = q.x;
            *k++ = q.y;
        }
    }
}

// Expects c.fixture_ to have been removed already, as it simply overwrites the pointer. On a shape
// Box2D cannot take, the collider stays registered with a null fixture_.
void PhysicsWorld::Impl::BuildFixture(Collider2D& c, b2Body& body, const PooledVector<float>& key) {
    b2FixtureDef fd;
    fd.isSensor = c.isTrigger;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.density = 1;  // ApplyMass scales the body to its mass
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    const bool finite = std::all_of(key.begin(), key.end(), [](float f) { return std::isfinite(f); });
    b2CircleShape circle;
    b2PolygonShape polygon;
    bool ok = finite;
    if (ok && key[0] == 1.0f) {
        circle.m_p = ToB2({key[4], key[5]});
        circle.m_radius = PhysicsUnits::ToMetres(key[6]);
        ok = circle.m_radius > 0.001f;
        fd.shape = &circle;
    } else if (ok) {
        std::vector<b2Vec2> pts;
        for (std::size_t i = 4; i + 1 < key.size(); i += 2)
            pts.push_back(ToB2({key[i], key[i + 1]}));
        const std::vector<b2Vec2> hull = Hull(std::move(pts));
        // b2PolygonShape::Set asserts on too few or too many corners, so the count and the area
        // are checked before it is called.
        ok = hull.size() >= 3 && hull.size() <= b2_maxPolygonVertices && Area(hull) > 1e-6f;
        if (ok) polygon.Set(hull.data(), static_cast<int32>(hull.size()));
        fd.shape = &polygon;
    }
    if (!ok) {
        // Reported once per run of bad shapes; the next good shape clears the flag, so a later bad
        // one is logged again.
        if (!c.reportedBadShape_)
            Log::Error(std::string(c.TypeName()) + " on '" + c.gameObject().name() +
                       "': its shape has no area at this size and scale; it takes no part in physics");
        c.reportedBadShape_ = true;
        c.fixture_ = nullptr;
        return;
    }
    c.reportedBadShape_ = false;
    // CreateFixture copies the shape, which is why the circle and polygon can live on the stack
    // here.
    c.fixture_ = body.CreateFixture(&fd);
}

void PhysicsWorld::Impl::ApplyMass(Rigidbody2D& rb) {
    // Recorded before the early return, so that a static or kinematic body does not come back here
    // each step over a changed mass.
    rb.appliedMass_ = rb.mass;
    b2Body* b = rb.body_;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // ResetMassData works out mass, centre and inertia from the fixtures at density 1. A 2 by 1
    // box gets a mass of 2; with rb.mass 6 the inertia is multiplied by 3 while the centre stays
    // where it is.
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    // The floor keeps a zero or negative mass from reaching Box2D, which would replace it with 1
    // kg.
    const float m = std::max(rb.mass, 1e-4f);
    if (md.mass > 0) {
        md.I *= m / md.mass;
    } else {
        md.center.SetZero();
        md.I = 0;
    }
    md.mass = m;
    b->SetMassData(&md);
}

// ---- each step -----------------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncBody(Rigidbody2D& rb) {
    b2Body* b = rb.body_;
    if (rb.bodyType != rb.appliedType_) {
        ++suppressEnds;  // Box2D drops the body's contacts; those that still hold come back next step
        b->SetType(rb.bodyType == RigidbodyType2D::Dynamic     ? b2_dynamicBody
                   : rb.bodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                               : b2_staticBody);
        --suppressEnds;
        rb.appliedType_ = rb.bodyType;
        // The muted ends may include overlaps that do not return, for example between two bodies
        // that are now both static, so these colliders are marked for the check in Dispatch.
        for (Collider2D* c : colliders)
            if (c->attached_ == &rb) rebuilt.insert(c->InstanceId());
        ApplyMass(rb);
    }
    if (rb.freezeRotation != rb.appliedFreeze_) {
        // SetFixedRotation makes Box2D recompute the mass from the fixtures, which would undo the
        // scaling, so ApplyMass has to follow it.
        b->SetFixedRotation(rb.freezeRotation);
        rb.appliedFreeze_ = rb.freezeRotation;
        ApplyMass(rb);
    }
    if (rb.mass != rb.appliedMass_) ApplyMass(rb);
    b->SetGravityScale(rb.gravityScale);
    b->SetLinearDamping(rb.drag);
    b->SetAngularDamping(rb.angularDrag);
    // Disallowing sleep also wakes a body that is asleep.
    b->SetSleepingAllowed(rb.sleepMode != RigidbodySleepMode2D::NeverSleep);

    if (!rb.watch_.stale) return;  // the world version is still syncedVersion_
    // Lowered before the version is read. The version is then stored even if the pose turns out
    // equal or broken, so the same state is not looked at twice.
    rb.watch_.stale = false;
    const Transform& t = *rb.watch_.watched();
    const std::uint64_t version = t.WorldVersion();
    if (version == rb.syncedVersion_) return;  // not moved since the pose below was last compared
    rb.syncedVersion_ = version;
    const Vector2 p = t.position().XY();
    const float angle = t.eulerZ();
    // The version can advance without this pose changing, and a needless SetTransform would also
    // wake the body.
    if (p == rb.syncedPosition_ && angle == rb.syncedAngle_) return;
    if (!Finite(p) || !std::isfinite(angle)) return;  // a broken pose would abort inside Box2D
    b->SetTransform(ToB2(p), angle * Mathf::Deg2Rad);
    b->SetAwake(true);  // moved by the game: it must fall off an edge it was carried past
    rb.syncedPosition_ = p;
    rb.syncedAngle_ = angle;
}

void PhysicsWorld::Impl::SyncCollider(Collider2D& c) {
    const Transform& t = *c.watch_.watched();
    // The body a collider belongs on is its own transform's or an ancestor's, so this version moves
    // with every pose the key depends on.
    c.watch_.stale = false;
    const std::uint64_t version = t.WorldVersion();
    // Applies to colliders without a Rigidbody2D: their static body follows the transform. The
    // version is stored even for a pose that is not finite, which leaves the body at its last good
    // place until the transform changes again.
    if (c.ownBody_ && version != c.posedVersion_) {
        c.posedVersion_ = version;
        const Vector2 p = t.position().XY();
        const float angle = t.eulerZ();
        if (Finite(p) && std::isfinite(angle)) {
            const b2Vec2 at = ToB2(p);
            const float radians = angle * Mathf::Deg2Rad;
            if (c.ownBody_->GetPosition() != at || c.ownBody_->GetAngle() != radians)
                c.ownBody_->SetTransform(at, radians);
        }
    }
    Collider2D::LocalShape& s = shapeScratch;
    c.Shape(s);
    // First and cheaper test: with the same inputs as last time the key cannot differ, so it is
    // not computed.
    if (version == c.keyedVersion_ && c.attached_ == c.keyedBody_ && c.isTrigger == c.keyedTrigger_ &&
        c.friction == c.keyedFriction_ && c.bounciness == c.keyedBounciness_ && c.keyedShape_.Is(s))
        return;
    PooledVector<float>& key = keyScratch;
    ShapeKey(c, s, key);
    const auto remember = [&] {
        c.keyedVersion_ = version;
        c.keyedBody_ = c.attached_;
        c.keyedTrigger_ = c.isTrigger;
        c.keyedFriction_ = c.friction;
        c.keyedBounciness_ = c.bounciness;
        if (c.FieldsAsKept()) return;  // the shape kept is the one made from these very bits
        c.keyedShape_.Keep(s);
        c.KeepFields();
    };
    // Within tolerance the fixture is kept and only the inputs are remembered. shapeKey_ stays the
    // one the fixture was built from, so slow drift adds up against it and causes a rebuild once
    // it passes the limit.
    if (SameKey(key, c.shapeKey_)) {
        remember();
        return;
    }
    b2Body* body = c.ownBody_ ? c.ownBody_ : (c.attached_ ? c.attached_->body_ : nullptr);
    if (!body) {
        c.watch_.stale = true;  // keyedVersion_ stays behind: look again next time
        return;
    }
    // Done before BuildFixture, so a shape that fails to build is remembered too and is not tried
    // again until something changes.
    remember();
    if (c.fixture_) {
        // The old fixture may be touching something the new one still touches. Muting the end and
        // noting the collider in `rebuilt` avoids an exit followed by an enter for an unbroken
        // overlap.
        ++suppressEnds;
        body->DestroyFixture(c.fixture_);
        --suppressEnds;
        c.fixture_ = nullptr;
    }
    c.shapeKey_ = key;
    BuildFixture(c, *body, c.shapeKey_);
    rebuilt.insert(c.InstanceId());
    if (c.attached_) ApplyMass(*c.attached_);
}

bool PhysicsWorld::Impl::Unchanged(const Collider2D& c) {
    // What SyncCollider compares when the world version is the keyed one, in the same way; the shape
    // fields' bytes as they were kept answer for the shape without making it.
    return !c.watch_.stale && c.attached_ == c.keyedBody_ && c.isTrigger == c.keyedTrigger_ &&
           c.friction == c.keyedFriction_ && c.bounciness == c.keyedBounciness_ &&
           (c.FieldsAsKept() || c.ShapeIs(c.keyedShape_));
}

void PhysicsWorld::Sync() {
    for (Rigidbody2D* rb : impl_->bodies)
        if (rb->body_) impl_->SyncBody(*rb);
    // A collider that neither moved nor changed would come out the same: no key to compute.
    for (Collider2D* c : impl_->colliders)
        if (!Impl::Unchanged(*c)) impl_->SyncCollider(*c);
}

void PhysicsWorld::Impl::CopyBack() {
    for (Rigidbody2D* rb : bodies) {
        b2Body* b = rb->body_;
        // Static bodies are not moved by the simulation and sleeping ones have stopped, so neither
        // has a new pose to write.
        if (!b || b->GetType() == b2_staticBody || !b->IsAwake()) continue;
        Transform& t = *rb->watch_.watched();
        // Box2D left it where it was last copied, and nothing moved the transform (or its parents)
        // since: the same write-back would compute the same local pose the transform already holds. A
        // kinematic body at rest is most of these.
        const b2Vec2& at = b->GetPosition();
        const float turn = b->GetAngle();
        if (rb->copiedVersion_ == t.WorldVersion() && SameBits(at.x, rb->copiedX_) &&
            SameBits(at.y, rb->copiedY_) && SameBits(turn, rb->copiedAngle_) &&
            rb->copiedFreeze_ == rb->freezeRotation)
            continue;
        const Vector2 p = FromB2(at);
        // Box2D knows nothing of depth, so the transform's own z is written back unchanged.
        t.SetPosition({p.x, p.y, t.position().z});
        // With frozen rotation the transform's angle is left to the game.
        if (!rb->freezeRotation) {
            // The body's angle is in world terms and the transform takes a local one: a body at 90
            // degrees under a parent at 30 is written as 60.
            const float parent = t.parent() ? t.parent()->eulerZ() : 0.0f;
            t.SetLocalEulerZ(b->GetAngle() * Mathf::Rad2Deg - parent);
        }
        // Read back what the transform now says, so that only a move by the game differs next time.
        rb->syncedPosition_ = t.position().XY();
        rb->syncedAngle_ = t.eulerZ();
        // The writes above raised the watch. Lowering it and storing the new version keeps the
        // next SyncBody from treating the simulation's own result as a move by the game.
        rb->watch_.stale = false;
        rb->syncedVersion_ = t.WorldVersion();
        rb->copiedX_ = at.x;
        rb->copiedY_ = at.y;
        rb->copiedAngle_ = turn;
        rb->copiedFreeze_ = rb->freezeRotation;
        rb->copiedVersion_ = rb->syncedVersion_;
    }
}

void PhysicsWorld::Step(float seconds) {
    // Handlers run last, outside b2.Step, because Box2D forbids creating or destroying bodies and
    // fixtures while it is stepping. By then the transforms already hold the new poses.
    Sync();
    impl_->b2.Step(seconds, velocityIterations, positionIterations);
    impl_->CopyBack();
    impl_->Dispatch();
}

void PhysicsWorld::FixedStep() {
    Step(Time::fixedDeltaTime());
}

// ---- contacts ------------------------------------------------------------------------------------

namespace {
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
}  // namespace

// Called by Box2D in the middle of a step, so it only records. Everything needed later is copied
// now, as the contact may be gone by the time the event is delivered.
void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    ContactEvent e;
    e.begin = true;
    e.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    e.a = a;
    e.b = b;
    // The ids are kept beside the references because Dispatch must still find the pair in
    // `touching` after a collider has been destroyed.
    e.idA = a->InstanceId();
    e.idB = b->InstanceId();
    // Sensor contacts have no contact points, and trigger handlers receive the other collider
    // alone.
    if (!e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const int n = contact->GetManifold()->pointCount;
        for (int i = 0; i < n; ++i)
            e.points.push_back(
                {FromB2(wm.points[i]), {wm.normal.x, wm.normal.y}, PhysicsUnits::ToUnits(wm.separations[i])});
        e.velocityA = FromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocity());
        e.velocityB = FromB2(contact->GetFixtureB()->GetBody()->GetLinearVelocity());
    }
    queue.push_back(std::move(e));
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    // Above zero while this code itself destroys or changes bodies and fixtures. It is a counter,
    // not a flag, so muted sections can nest.
    if (suppressEnds > 0) return;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    ContactEvent e;
    e.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    e.a = a;
    e.b = b;
    e.idA = a->InstanceId();
    e.idB = b->InstanceId();
    queue.push_back(std::move(e));
}

void PhysicsWorld::Impl::QueueRemovalExits(Collider2D& c) {
    const std::uint64_t id = c.InstanceId();
    // The pairs stay in `touching`; Dispatch erases them when it handles the exit, so a second
    // exit for the same pair finds nothing and is dropped. The ids come from the sorted key, so
    // idA need not belong to touch.a, which does no harm because KeyOf sorts them again.
    for (const auto& [key, touch] : touching) {
        if (std::get<0>(key) != id && std::get<1>(key) != id) continue;
        ContactEvent e;
        e.trigger = std::get<2>(key);
        e.a = touch.a;
        e.b = touch.b;
        e.idA = std::get<0>(key);
        e.idB = std::get<1>(key);
        queue.push_back(std::move(e));
    }
}

bool PhysicsWorld::Impl::StillTouching(const Collider2D& a, const Collider2D& b, bool trigger) const {
    if (!a.fixture_ || !b.fixture_) return false;
    // Lists the contacts of the whole body, which may hold several fixtures, so both fixtures are
    // compared, in either order. A contact also exists while only the bounding boxes overlap,
    // hence IsTouching.
    for (const b2ContactEdge* ce = a.fixture_->GetBody()->GetContactList(); ce; ce = ce->next) {
        const b2Contact* k = ce->contact;
        const bool pair = (k->GetFixtureA() == a.fixture_ && k->GetFixtureB() == b.fixture_) ||
                          (k->GetFixtureA() == b.fixture_ && k->GetFixtureB() == a.fixture_);
        if (pair && k->IsTouching() &&
            (k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor()) == trigger)
            return true;
    }
    return false;
}

namespace {
// Sorting makes the key independent of the order Box2D reports: ids (9,4) and (4,9) both give
// (4,9). The trigger flag is part of the key, so a collider switched from solid to trigger ends
// the old pair and begins a new one.
PhysicsWorld::Impl::PairKey KeyOf(std::uint64_t a, std::uint64_t b, bool trigger) {
    return {std::min(a, b), std::max(a, b), trigger};
}
}  // namespace

void PhysicsWorld::Impl::Dispatch() {
    // Handlers may disable colliders, which queues their exits: those are delivered in a later round.
    for (int round = 0; round < 16 && !queue.empty(); ++round) {
        std::vector<ContactEvent>& events = dispatching;
        events.clear();
        // The events are swapped out, so handlers can add to `queue` without disturbing the loop
        // over this round.
        events.swap(queue);
        for (const ContactEvent& e : events) {
            const PairKey key = KeyOf(e.idA, e.idB, e.trigger);
            Collider2D* a = e.a.Get();
            Collider2D* b = e.b.Get();
            if (e.begin) {
                // Already touching: a fixture rebuilt over the same overlap.
                if (touching.count(key) || !a || !b) continue;
                // Entered before Deliver, so that if a handler disables one of the two,
                // QueueRemovalExits finds the pair and its exit follows.
                touching[key] = {e.a, e.b};
            } else {
                const auto it = touching.find(key);
                // No entry means no enter was delivered or the exit has already been, so exits
                // stay paired with enters.
                if (it == touching.end()) continue;
                touching.erase(it);
                if (!a || !b) continue;  // a side was destroyed outright: nobody to name as the other
            }
            Deliver(e, *a, *b);
        }
    }
    // A rebuilt or re-homed fixture gets no end from Box2D for an overlap it no longer has.
    if (!rebuilt.empty()) {
        // Exits are collected first and delivered after the walk, since a handler could change
        // `touching` under the iterator.
        std::vector<ContactEvent> exits;
        for (auto it = touching.begin(); it != touching.end();) {
            const auto& [idA, idB, trigger] = it->first;
            if (!rebuilt.count(idA) && !rebuilt.count(idB)) {
                ++it;
                continue;
            }
            Collider2D* a = it->second.a.Get();
            Collider2D* b = it->second.b.Get();
            // The flag must match as well: an overlap that continues as the other kind still ends
            // this entry.
            if (a && b && StillTouching(*a, *b, trigger)) {
                ++it;
                continue;
            }
            if (a && b) {
                ContactEvent e;
                e.trigger = trigger;
                e.a = a;
                e.b = b;
                exits.push_back(std::move(e));
            }
            it = touching.erase(it);
        }
        // Cleared before delivery, so colliders that handlers cause to be rebuilt are kept for the
        // next Dispatch.
        rebuilt.clear();
        for (const ContactEvent& e : exits)
            if (Collider2D* a = e.a.Get(); a && e.b.Get()) Deliver(e, *a, *e.b.Get());
    }
}

void PhysicsWorld::Impl::Deliver(const ContactEvent& e, Collider2D& a, Collider2D& b) {
    // Held as references that can turn null, because the first side's handlers may destroy either
    // collider before the second side is told.
    const Ref<Collider2D> refA = &a, refB = &b;
    const auto side = [&](const Ref<Collider2D>& self, const Ref<Collider2D>& other, bool selfIsA) {
        Collider2D* me = self.Get();
        if (!me || !other) return;
        Collision2D col;
        if (!e.trigger) {
            col.collider = other.Get();
            col.otherCollider = me;
            col.rigidbody = other->attachedRigidbody();
            col.otherRigidbody = me->attachedRigidbody();
            // Each point is copied, so turning the normal for one side leaves the event intact for
            // the other. With a moving at (3,0), b at rest and a Box2D normal of (1,0), a is given
            // normal (-1,0) and relative velocity (-3,0), while b is given (1,0) and (3,0).
            for (ContactPoint2D p : e.points) {
                if (selfIsA) p.normal = -p.normal;  // Box2D's normal points from a to b
                col.contacts.push_back(p);
            }
            col.relativeVelocity = selfIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        }
        // The collider's own object hears it, and the object of its body when that is another one.
        std::array<Ref<GameObject>, 2> targets{&me->gameObject()};
        if (Rigidbody2D* rb = me->attachedRigidbody(); rb && &rb->gameObject() != &me->gameObject())
            targets[1] = &rb->gameObject();
        // A handler may set off another delivery, so each nesting depth has its own list and the
        // inner one does not clear the one being walked outside.
        if (listenerLists.size() <= deliveryDepth) listenerLists.resize(deliveryDepth + 1);
        ++deliveryDepth;
        // Restores the depth on every way out, including a SceneFault that Guarded lets through.
        struct Leave {
            std::size_t& depth;
            ~Leave() { --depth; }
        } leave{deliveryDepth};
        for (const Ref<GameObject>& go : targets) {
            if (!go) continue;
            std::vector<Ref<Component>>& listeners = listenerLists[deliveryDepth - 1];
            listeners.clear();
            // Copied up front, because handlers may add or remove components while the object is
            // being told.
            for (const auto& c : go->Components())
                listeners.emplace_back(c.get());
            for (const Ref<Component>& l : listeners) {
                Component* c = l.Get();
                // Checked again before each call, since an earlier handler may have disabled this
                // component or destroyed the other collider.
                if (!c || !other || c->IsDestroyRequested() || !c->awoken_ || !c->IsActiveAndEnabled())
                    continue;
                Guarded(*c, [&] {
                    if (e.trigger && e.begin)
                        c->OnTriggerEnter2D(other.Get());
                    else if (e.trigger)
                        c->OnTriggerExit2D(other.Get());
                    else if (e.begin)
                        c->OnCollisionEnter2D(col);
                    else
                        c->OnCollisionExit2D(col);
                });
            }
        }
    };
    side(refA, refB, true);
    side(refB, refA, false);
}

// ---- queries -------------------------------------------------------------------------------------

namespace {

struct RayCollector final : b2RayCastCallback {
    float length = 0;
    std::vector<RaycastHit2D> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        // The fraction runs from 0 to 1 along the ray, so 0.25 on a ray of length 8 is a distance
        // of 2.
        if (Collider2D* c = ColliderOf(f))
            hits.push_back({c, FromB2(point), {normal.x, normal.y}, fraction * length, fraction});
        return 1.0f;  // keep going: every hit, not the nearest
    }
};

struct AabbCollector final : b2QueryCallback {
    PooledVector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        // Returning true tells Box2D to go on with the query.
        return true;
    }
};

}  // namespace

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vector2 origin, Vector2 direction, float distance) {
    const float len = direction.Magnitude();
    // Written as negated comparisons so that a NaN length or distance is turned away as well.
    if (!(len > 0) || !(distance > 0) || !Finite(origin) || !std::isfinite(len)) return {};
    distance = std::min(distance, 1e6f);  // "infinite" rays still need an end point
    Sync();
    RayCollector cb;
    cb.length = distance;
    // Dividing by the length makes `distance` count in world units whatever the size of
    // `direction`: (3,4) with distance 10 ends at the origin plus (6,8).
    impl_->b2.RayCast(&cb, ToB2(origin), ToB2(origin + direction / len * distance));
    // Box2D reports fixtures in the order of its tree, not by distance, hence the sort.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return cb.hits;
}

PooledVector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vector2 point, float radius) {
    if (!(radius >= 0) || !Finite(point) || !std::isfinite(radius)) return {};
    Sync();
    b2CircleShape circle;
    circle.m_p = ToB2(point);
    circle.m_radius = PhysicsUnits::ToMetres(radius);
    AabbCollector cb;
    b2AABB box;
    box.lowerBound = circle.m_p - b2Vec2(circle.m_radius, circle.m_radius);
    box.upperBound = circle.m_p + b2Vec2(circle.m_radius, circle.m_radius);
    // Finds candidates only: the query compares bounding boxes, which Box2D also keeps slightly
    // enlarged. b2TestOverlap below makes the exact decision.
    impl_->b2.QueryAABB(&cb, box);
    b2Transform identity;
    identity.SetIdentity();
    PooledVector<Collider2D*> out;
    for (b2Fixture* f : cb.found) {
        Collider2D* c = ColliderOf(f);
        if (!c || std::find(out.begin(), out.end(), c) != out.end()) continue;
        if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
            out.push_back(c);
    }
    return out;
}

// ---- debug drawing -------------------------------------------------------------------------------

void PhysicsWorld::AfterLateUpdate() {
    if (!Gizmos::Enabled()) return;
    // The outline comes from the fixture and not from the component, so it shows what Box2D really
    // holds, and colliders without a fixture are not drawn.
    for (const Collider2D* c : impl_->colliders) {
        const b2Fixture* f = c->fixture_;
        if (!f) continue;
        const b2Transform& xf = f->GetBody()->GetTransform();
        const Color color = c->isTrigger ? Color{1.0f, 0.82f, 0.4f, 1} : Color{0.18f, 0.77f, 0.71f, 1};
        std::vector<Vector2> outline;
        if (f->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
            for (int i = 0; i < poly->m_count; ++i)
                outline.push_back(FromB2(b2Mul(xf, poly->m_vertices[i])));
        } else if (f->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
            const b2Vec2 center = b2Mul(xf, circle->m_p);
            // Sixteen points, 22.5 degrees apart; point 4 lies at 90 degrees, straight above the
            // centre.
            for (int i = 0; i < 16; ++i) {
                const float a = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 16.0f;
                outline.push_back(FromB2(center + circle->m_radius * b2Vec2(std::cos(a), std::sin(a))));
            }
        }
        // The remainder joins the last point to the first and closes the outline.
        for (std::size_t i = 0; i < outline.size(); ++i)
            Gizmos::DrawLine(outline[i], outline[(i + 1) % outline.size()], color);
    }
}

}  // namespace Engine
