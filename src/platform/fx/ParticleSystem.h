#pragma once
// ParticleSystem: a small sprite particle effect. Bursts and a steady rate emit particles with a
// random lifetime, speed and size in a cone; gravity and drag move them; colour and size change over
// their life. Drawn in the world among the sprites by sortingOrder, blended by alpha or additively.
// It advances after LateUpdate on scaled time (ParticleSystems).
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/data/SpriteAsset.h"
#include "platform/fx/ParticleRandom.h"

namespace Engine {

class ParticleSystems;

class ParticleSystem : public Component {
    AR_COMPONENT(ParticleSystem)
  public:
    enum class SimulationSpace { Local, World };
    enum class Blend { Alpha, Additive };
    struct Burst {
        float time = 0;  // seconds into each cycle of `duration`
        int count = 10;
        void Reflect(FieldVisitor& v);
    };
    struct ColorKey {
        float time = 0;  // share of the particle's life, 0 to 1
        Color color;
        void Reflect(FieldVisitor& v);
    };
    struct Particle {
        Vector2 position;  // world units, in the simulation space
        Vector2 velocity;
        float age = 0, lifetime = 1, size = 0.2f;
    };

    ~ParticleSystem() override;
    void Reflect(FieldVisitor& v) override;

    // A copy of `effect` placed at `position` (world), under `parent` or at the scene root. It plays
    // when the template plays on awake; otherwise call Play.
    static ParticleSystem* Spawn(const Prefab<ParticleSystem>& effect, Vector3 position,
                                 Transform* parent = nullptr);

    // Starts emitting from the start of a cycle; a system that plays already goes on unchanged.
    void Play();
    // Stops emitting; the particles alive live out their time.
    void Stop();
    void Clear() { particles_.clear(); }
    // Emitting, or a one-shot whose cycle ended but whose particles still live.
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return emitting_; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Emits `count` particles now.
    void Emit(int count);
    // Advances by `deltaTime` seconds: moves and ages the particles, then emits.
    void Simulate(float deltaTime);

    const PooledVector<Particle>& Particles() const { return particles_; }
    Vector2 WorldPosition(const Particle& p) const;
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    bool playOnAwake = true;
    bool looping = true;
    float duration = 1;
    Vector2 startLifetime{1, 1};  // min, max seconds
    Vector2 startSpeed{1, 1};     // min, max world units per second
    Vector2 startSize{0.2f, 0.2f};
    Color startColor = Color::White();
    float gravityModifier = 0;  // times the physics gravity
    float drag = 0;             // speed lost per second, as a factor
    float rateOverTime = 10;    // particles per second while emitting
    PooledVector<Burst> bursts;
    float angle = 90;   // emission direction in degrees in the object's space (90 = up)
    float spread = 30;  // full width of the cone, degrees
    float radius = 0;   // particles start within this disc
    PooledVector<ColorKey> colorOverLifetime;  // multiplies startColor; empty: constant
    AnimationCurve sizeOverLifetime;           // multiplies the size; empty: constant
    SimulationSpace simulationSpace = SimulationSpace::World;
    Blend blend = Blend::Alpha;
    Asset<SpriteAsset> sprite;
    int sortingOrder = 0;
    int maxParticles = 500;
    int seed = 0;  // 0: a seed the World hands out in creation order

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class ParticleSystems;
    void EmitBursts(float from, float to, bool includeFrom);
    // What the particles fall by: the World's gravity source, or 9.81 m/s^2 down without one.
    static Vector2 Gravity();
    // Simulate, with the gravity looked up once for all the systems of a frame.
    void Advance(float deltaTime, Vector2 gravity);
    float Range(Vector2 minMax);

    bool IsIdle() const { return !emitting_ && particles_.empty(); }
    // ParticleSystems asks for a system's memory a few systems ahead: first the fields a frame reads,
    // then, once they are there, the particles.
    void PrefetchFields() const {
        const char* const from = reinterpret_cast<const char*>(this);
        const char* const to = reinterpret_cast<const char*>(&random_);
        for (const char* at = from; at < to; at += 64)
            __builtin_prefetch(at);
    }
    void PrefetchParticles() const { __builtin_prefetch(particles_.data()); }

    ParticleSystems* system_ = nullptr;
    bool awake_ = false;  // in the system's list of those advanced every frame
    PooledVector<Particle> particles_;
    bool seeded_ = false;
    bool playing_ = false, emitting_ = false;
    bool cycleStarted_ = false;  // the burst at time 0 of this play has been considered
    float systemTime_ = 0;       // seconds since Play
    float emitCarry_ = 0;        // a fraction of a particle owed by the rate
    // Last, as it is large (2.5 KB) and read only to emit: what every frame reads lies together before it.
    ParticleRandom random_;
};

}  // namespace Engine

AR_ENUM_NAMES(Engine::ParticleSystem::SimulationSpace, "Local", "World");
AR_ENUM_NAMES(Engine::ParticleSystem::Blend, "Alpha", "Additive");
