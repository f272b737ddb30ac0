#pragma once
// Rigidbody2D: puts its object under Box2D's control. The body follows the transform when game code
// moves it (synced before each step) and writes its pose back after each step. Colliders on the
// object and on its children (down to the next body) become the body's fixtures.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"

class b2Body;

namespace Engine {

class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// Force: added over the next physics step (accumulates until then). Impulse: a change of momentum now.
enum class ForceMode2D { Force, Impulse };
// A body that must notice trigger areas while resting should never sleep: Box2D does not wake a
// sleeping body for a sensor.
enum class RigidbodySleepMode2D { NeverSleep, StartAwake, StartAsleep };

class Rigidbody2D : public Component {
    AR_COMPONENT(Rigidbody2D)
  public:
    ~Rigidbody2D() override;
    void Reflect(FieldVisitor& v) override;

    // Settings; a change made at run time applies before the next step or query.
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;  // kg, whatever the colliders' areas
    float gravityScale = 1;
    float drag = 0;  // linear damping
    float angularDrag = 0.05f;
    bool freezeRotation = false;
    RigidbodySleepMode2D sleepMode = RigidbodySleepMode2D::StartAwake;

    bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }
    void SetKinematic(bool kinematic) {
        bodyType = kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic;
    }

    // World units per second.
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // At the centre of mass, in world units (kg*unit/s^2 for Force, kg*unit/s for Impulse).
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);

    // The body's pose as of the last step or sync, world units and degrees.
    Vector2 position() const;
    float rotation() const;
    bool IsAwake() const;
    void WakeUp();
    // Whether Box2D has a body for it (enabled and on an active object in a world with physics).
    bool IsSimulated() const { return body_ != nullptr; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* physics_ = nullptr;
    b2Body* body_ = nullptr;
    // What was last written to or read from Box2D, to notice the game moving the transform.
    Vector2 syncedPosition_;
    float syncedAngle_ = 0;
    std::uint64_t syncedVersion_ = 0;  // the transform's world version when they were taken (0: never)
    PoseWatch watch_;                  // down while the transform's world version is syncedVersion_
    // The pose the last write-back read from Box2D (metres, radians) and the transform's world version
    // after it (0: none yet). While Box2D's pose keeps these bits and the version stays, a write-back
    // would set what the transform has, so it is left out.
    float copiedX_ = 0, copiedY_ = 0, copiedAngle_ = 0;
    bool copiedFreeze_ = false;
    std::uint64_t copiedVersion_ = 0;
    // Settings as last given to Box2D.
    RigidbodyType2D appliedType_ = RigidbodyType2D::Dynamic;
    bool appliedFreeze_ = false;
    float appliedMass_ = 0;
};

}  // namespace Engine

AR_ENUM_NAMES(Engine::RigidbodyType2D, "Dynamic", "Kinematic", "Static");
AR_ENUM_NAMES(Engine::RigidbodySleepMode2D, "NeverSleep", "StartAwake", "StartAsleep");
