#pragma once
// Collider2D: the shape of an object for Box2D. On an object (or below one) with a Rigidbody2D it is a
// fixture of that body; without one it is static and follows its transform. A trigger collider is a
// sensor: it reports enter and exit but does not push.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/anim/ClipSwitchable.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SmallPool.h"
#include "platform/core/Transform.h"

class b2Body;
class b2Fixture;

namespace Engine {

class PhysicsWorld;
class Rigidbody2D;

class Collider2D : public Component, public ClipSwitchable {
  public:
    ~Collider2D() override;
    void Reflect(FieldVisitor& v) override;

    bool isTrigger = false;
    Vector2 offset{0, 0};  // in the object's local space
    static_assert(sizeof(Vector2) == sizeof(std::uint64_t));
    float friction = 0.4f;
    float bounciness = 0;

    // The body this collider is a fixture of; null when it is static on its own.
    Rigidbody2D* attachedRigidbody() const { return attached_; }
    // The point of the collider nearest to `position` (world units); `position` itself when it lies
    // inside. A collider that is not simulated answers `position`.
    Vector2 ClosestPoint(Vector2 position) const;
    bool IsSimulated() const { return fixture_ != nullptr; }

    // The shape in the object's local space, world units, offset applied.
    struct LocalShape {
        bool circle = false;
        std::vector<Vector2> points;  // polygon corners
        Vector2 center;               // circle
        float radius = 0;
    };
    // Fills `s` (whose point list is reused from call to call).
    virtual void Shape(LocalShape& s) const = 0;
    // A shape as the physics remembers it: the corners kept in place, so that the look before each
    // step reads the collider alone. A shape of more corners than fit is never the same as any.
    struct KeptShape {
        static constexpr std::size_t kMaxPoints = 8;
        bool circle = false;
        bool overflow = false;
        std::uint8_t count = 0;
        std::array<Vector2, kMaxPoints> points{};
        Vector2 center;
        float radius = 0;
        void Keep(const LocalShape& s);
        // Every value the same (compared with ==).
        bool Is(const LocalShape& s) const;
    };
    // Whether Shape would fill in exactly what `k` keeps, without filling anything.
    virtual bool ShapeIs(const KeptShape& k) const = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    // Names the one field beside `offset` that Shape is made of, so that the look before each step
    // compares its bytes instead of making the shape. A shape made of more (a polygon's corner list)
    // names none and is compared through ShapeIs.
    template <class T>
    void ShapeFieldIs(const T& field) {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        shapeField_ = &field;
        shapeFieldWide_ = sizeof(T) == 8;
    }

  private:
    friend class PhysicsWorld;
    // Read for every collider before each step, so kept together next to the fields above.
    // What the last look at the shape saw: while the transform's world version, the body and these
    // fields stay the same, the key would come out the same, so the step does not compute it again.
    // A version of 0 is never current.
    // The watch is raised when the transform moves; while it is down, the world version is
    // keyedVersion_ (and posedVersion_ for ownBody_), so only the fields compared here can have changed.
    PoseWatch watch_;
    Rigidbody2D* attached_ = nullptr;
    const Rigidbody2D* keyedBody_ = nullptr;
    bool keyedTrigger_ = false;
    // The bits of `offset` and of the shape field when keyedShape_ was kept; keyedFieldsKept_ only
    // when ShapeIs(keyedShape_) held then, so that the same bits now mean ShapeIs would hold again.
    // (Before keyedShape_, which the look reads only when they differ: fewer cache lines a collider.)
    bool shapeFieldWide_ = false;  // 8 bytes, else 4
    bool keyedFieldsKept_ = false;
    float keyedFriction_ = 0, keyedBounciness_ = 0;
    const void* shapeField_ = nullptr;
    std::uint64_t keyedOffsetBits_ = 0, keyedFieldBits_ = 0;
    std::uint64_t OffsetBits() const {
        std::uint64_t v;
        std::memcpy(&v, &offset, sizeof v);
        return v;
    }
    std::uint64_t FieldBits() const {
        if (shapeFieldWide_) {
            std::uint64_t v;
            std::memcpy(&v, shapeField_, sizeof v);
            return v;
        }
        std::uint32_t v;
        std::memcpy(&v, shapeField_, sizeof v);
        return v;
    }
    bool FieldsAsKept() const {
        return keyedFieldsKept_ && OffsetBits() == keyedOffsetBits_ && FieldBits() == keyedFieldBits_;
    }
    void KeepFields();
    KeptShape keyedShape_;
    std::uint64_t keyedVersion_ = 0;
    std::uint64_t posedVersion_ = 0;  // the transform's world version last given to ownBody_

    PhysicsWorld* physics_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;     // the static body of a collider without a Rigidbody2D
    PooledVector<float> shapeKey_;  // what the fixture was built from
    bool reportedBadShape_ = false;
};

}  // namespace Engine
