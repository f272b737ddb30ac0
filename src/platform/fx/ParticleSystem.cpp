/*
 * Simulates one particle effect from birth to death and works out how each particle looks at its
 * age. Play, Stop and Emit set flags or add particles, while Advance does the work of a frame: it
 * moves and ages the particles, drops the expired ones, then emits bursts and the steady rate for
 * the time passed. Enabling must come first, as it finds the World's ParticleSystems, joins it and
 * seeds the random numbers. ColorOf, SizeOf and WorldPosition change nothing and derive their
 * results from a particle's stored state and the effect's settings.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/fx/GravitySource.h"
#include "platform/fx/ParticleSystems.h"
#include "platform/fx/ZeroOffset.h"

namespace Engine {

void ParticleSystem::Burst::Reflect(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("count", count);
}

void ParticleSystem::ColorKey::Reflect(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("color", color);
}

// OnDisable clears `system_`, so this removes the effect only if it is still registered.
ParticleSystem::~ParticleSystem() {
    if (system_) system_->Remove(*this);
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    v.Field("playOnAwake", playOnAwake);
    v.Field("looping", looping);
    v.Field("duration", duration);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startColor", startColor);
    v.Field("gravityModifier", gravityModifier);
    v.Field("drag", drag);
    v.Field("rateOverTime", rateOverTime);
    v.Field("bursts", bursts);
    v.Field("angle", angle);
    v.Field("spread", spread);
    v.Field("radius", radius);
    v.Field("colorOverLifetime", colorOverLifetime);
    v.Field("sizeOverLifetime", sizeOverLifetime);
    v.Field("simulationSpace", simulationSpace);
    v.Field("blend", blend);
    v.Field("sprite", sprite);
    v.Field("sortingOrder", sortingOrder);
    v.Field("maxParticles", maxParticles);
    v.Field("seed", seed);
    // The checks run only when values are being read in. Later code relies on them: Advance
    // divides by `duration`, and ColorOf and SizeOf divide by a particle's lifetime.
    if (!v.IsReading()) return;
    const auto fail = [](const std::string& what) { throw SceneFault("ParticleSystem." + what); };
    // Written as a negation so that NaN fails too.
    if (!(duration > 0)) fail("duration must be above 0");
    if (!(startLifetime.x > 0) || startLifetime.y < startLifetime.x)
        fail("startLifetime must be [min, max] with 0 < min <= max");
    if (startSpeed.y < startSpeed.x || startSize.x < 0 || startSize.y < startSize.x)
        fail("startSpeed and startSize must be [min, max] with min <= max (sizes not negative)");
    if (rateOverTime < 0 || drag < 0 || radius < 0) fail("rateOverTime, drag and radius cannot be negative");
    if (maxParticles < 0 || maxParticles > 100000) fail("maxParticles must be 0 to 100000");
    // EmitBursts compares against times within one cycle, so a burst later than `duration` would
    // never fire.
    for (const Burst& b : bursts)
        if (b.time < 0 || b.time > duration || b.count < 0)
            fail("bursts need a time within the duration and a count of 0 or more");
    // ColorOf takes the first key at or after the particle's age, which needs ascending times.
    // Equal times are allowed and give a sudden change of colour.
    for (std::size_t i = 0; i < colorOverLifetime.size(); ++i)
        if (colorOverLifetime[i].time < 0 || colorOverLifetime[i].time > 1 ||
            (i > 0 && colorOverLifetime[i].time < colorOverLifetime[i - 1].time))
            fail("colorOverLifetime keys need times from 0 to 1 in order");
}

ParticleSystem* ParticleSystem::Spawn(const Prefab<ParticleSystem>& effect, Vector3 position,
                                      Transform* parent) {
    ParticleSystem* p = Instantiate(effect, parent);
    // Play emits nothing by itself; the first burst waits for Advance, so it starts from the
    // position set here.
    p->transform().SetPosition(position);
    return p;
}

void ParticleSystem::OnEnable() {
    system_ = World::Current().Find<ParticleSystems>();
    if (!system_)
        throw SceneFault("ParticleSystem on '" + gameObject().name() +
                         "': this World runs no ParticleSystems");
    system_->Add(*this);
    // Seeded on the first enable only: switching the effect off and on continues its random
    // sequence, and NextSeed is not asked again.
    if (!seeded_) {
        random_.seed(seed != 0 ? static_cast<std::uint32_t>(seed) : system_->NextSeed());
        seeded_ = true;
    }
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    if (system_) system_->Remove(*this);
    system_ = nullptr;
    // Like a hidden object, an effect switched off shows nothing when it comes back.
    playing_ = emitting_ = false;
    particles_.clear();
}

void ParticleSystem::Play() {
    // A one-shot that is fading still counts as playing, so Play does nothing until its last
    // particle is gone. After Stop it restarts at once, beside the particles still alive.
    if (playing_) return;
    playing_ = emitting_ = true;
    if (system_) system_->Wake(*this);
    cycleStarted_ = false;
    systemTime_ = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Stop() {
    playing_ = emitting_ = false;
}

// A range with no width returns its minimum without drawing a number, so giving a range some width
// shifts every later draw of the same seed.
float ParticleSystem::Range(Vector2 minMax) {
    if (minMax.y <= minMax.x) return minMax.x;
    return random_.Uniform(minMax.x, minMax.y);
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const Transform& t = transform();
    const bool world = simulationSpace == SimulationSpace::World;
    // In World space the object's rotation is fixed into the direction at birth. In Local space it
    // is left out here, because WorldPosition applies the whole transform later.
    const float base = angle + (world ? t.eulerZ() : 0.0f);
    // Room for the whole burst at once (it would otherwise grow the list a step at a time); a steady
    // emission still grows it by doubling.
    const std::size_t room =
        particles_.size() + static_cast<std::size_t>(std::max(0, std::min(count, maxParticles)));
    // Reserving only `room` would reallocate on each small emission. With 8 particles in a
    // capacity of 8, emitting one reserves 16, not 9.
    if (particles_.capacity() < room) particles_.reserve(std::max(room, 2 * particles_.capacity()));
    const Vector2 origin = world ? t.position().XY() : Vector2{};
    // Particles beyond `maxParticles` are dropped, not postponed.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        // The draw is centred on the base angle: 90 with a spread of 30 gives 75 to 105 degrees.
        // The order of the draws in this loop decides what a given seed looks like.
        const float dir = (base + (random_.Uniform(0.0f, 1.0f) - 0.5f) * spread) * Mathf::Deg2Rad;
        // The square root spreads particles evenly over the disc: a quarter of the draws fall
        // within half the radius, which holds a quarter of the area.
        const float r = radius * std::sqrt(random_.Uniform(0.0f, 1.0f)),
                    around = random_.Uniform(0.0f, 1.0f) * 2 * std::numbers::pi_v<float>;
        const Vector2 offset =
            r != 0 ? Vector2{r * std::cos(around), r * std::sin(around)} : ZeroOffset(r, around);
        p.position = world ? origin + offset : offset;
        p.velocity = Vector2{std::cos(dir), std::sin(dir)} * Range(startSpeed);
        p.lifetime = Range(startLifetime);
        p.size = Range(startSize);
        particles_.push_back(p);
    }
    // Emit also works on an effect that is not playing, whose new particles still have to be
    // advanced.
    if (system_ && !particles_.empty()) system_->Wake(*this);
}

// The window excludes `from` unless `includeFrom` is set, so a burst exactly on the boundary of
// two frames fires once.
void ParticleSystem::EmitBursts(float from, float to, bool includeFrom) {
    for (const Burst& b : bursts)
        if ((includeFrom ? b.time >= from : b.time > from) && b.time <= to) Emit(b.count);
}

Vector2 ParticleSystem::Gravity() {
    if (const GravitySource* g = World::Current().FindAs<GravitySource>()) return g->gravity();
    return {0, -9.81f};
}

void ParticleSystem::Simulate(float deltaTime) {
    Advance(deltaTime, Gravity());
}

void ParticleSystem::Advance(float deltaTime, Vector2 gravity) {
    if (!(deltaTime > 0)) return;
    if (!emitting_ && particles_.empty()) {  // idle: nothing moves and nothing comes
        playing_ = false;
        return;
    }
    const Vector2 pull = gravity * gravityModifier * deltaTime;
    // Dividing keeps the factor between 0 and 1 for any drag of 0 or more, so a long frame cannot
    // reverse the velocity. Drag 2 over 0.5 s halves it.
    const float keep = 1.0f / (1.0f + drag * deltaTime);
    // One pass moves the particles and closes the gaps of those that ran out, in their order.
    Particle* kept = particles_.data();
#if defined(__SSE2__)
    // Position and velocity side by side in one register: the very operations of the plain loop
    // below, per lane, two lanes at a time (the upper lanes of the moved position are dropped).
    static_assert(offsetof(Particle, position) == 0 && offsetof(Particle, velocity) == 2 * sizeof(float));
    const __m128 pull4 = _mm_setr_ps(pull.x, pull.y, pull.x, pull.y);
    const __m128 keep4 = _mm_set1_ps(keep), step4 = _mm_set1_ps(deltaTime);
    // `kept` never runs ahead of `p`, so compacting in place overwrites no particle that is still
    // to be read.
    for (const Particle& p : particles_) {
        const float age = p.age + deltaTime;
        if (age >= p.lifetime) continue;
        const __m128 at = _mm_loadu_ps(&p.position.x);  // x, y, vx, vy
        // movehl brings vx, vy into the lower lanes; the velocity is updated first and the
        // position then moves by the new one.
        const __m128 velocity = _mm_mul_ps(_mm_add_ps(_mm_movehl_ps(at, at), pull4), keep4);
        const __m128 moved = _mm_add_ps(at, _mm_mul_ps(velocity, step4));
        const float lifetime = p.lifetime, size = p.size;  // read before the store may cover them
        _mm_storeu_ps(&kept->position.x, _mm_movelh_ps(moved, velocity));
        kept->age = age;
        kept->lifetime = lifetime;
        kept->size = size;
        ++kept;
    }
#else
    for (const Particle& p : particles_) {
        // Worked on in registers and stored once: writing the fields and then copying the whole
        // particle would read back what was just written, piece by piece.
        Particle q = p;
        q.age += deltaTime;
        q.velocity = (q.velocity + pull) * keep;
        q.position += q.velocity * deltaTime;
        if (!(q.age >= q.lifetime)) *kept++ = q;
    }
#endif
    particles_.resize(static_cast<std::size_t>(kept - particles_.data()));

    // Emission follows the move, so new particles are first shown at age 0 where they were born.
    if (emitting_) {
        const float from = systemTime_, to = systemTime_ + deltaTime;
        // Bursts, cycle by cycle: a looping system repeats them every `duration`.
        const float end = looping ? to : std::min(to, duration);
        const double lastCycle = looping ? std::floor(end / duration) : 0.0;
        // With duration 1, a looping step from 0.9 to 1.2 visits two cycles: bursts after 0.9 up
        // to 1 in the first, then 0 to 0.2 in the second.
        for (double cycle = std::floor(from / duration); cycle <= lastCycle; cycle += 1) {
            const float start = static_cast<float>(cycle * duration);
            const float a = std::max(from, start) - start, b = std::min(end, start + duration) - start;
            // A step ending exactly on a cycle's start fires its time 0 burst; the next step
            // begins there, finds `start` equal to `from` and does not repeat it.
            const bool firstOfCycle = start > from || !cycleStarted_;
            EmitBursts(a, b, firstOfCycle);
        }
        cycleStarted_ = true;
        // A one-shot earns particles only up to its end: with duration 1, a step from 0.9 to 1.2
        // counts 0.1 s.
        const float rateTime = looping ? deltaTime : std::max(0.0f, std::min(to, duration) - from);
        // The fraction carries over: at rate 10 and steps of 0.016 s each adds 0.16, so the
        // seventh reaches 1.12, emits one and keeps 0.12.
        emitCarry_ += rateOverTime * rateTime;
        const int n = static_cast<int>(std::floor(emitCarry_));
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        systemTime_ = to;
        if (!looping && systemTime_ >= duration) emitting_ = false;
    }
    // A one-shot past its duration stays playing until its last particle has died.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

Vector2 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position
                                                     : transform().LocalToWorld().Apply(p.position);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Color over = Color::White();
    const auto& keys = colorOverLifetime;
    if (!keys.empty()) {
        if (t <= keys.front().time) {
            over = keys.front().color;
        } else if (t >= keys.back().time) {
            over = keys.back().color;
        } else {
            // Here `t` lies strictly between the first and last key, so a segment is always found.
            // Keys at 0 and 0.5 with `t` 0.25 blend half and half.
            for (std::size_t i = 1; i < keys.size(); ++i)
                if (t <= keys[i].time) {
                    const float span = keys[i].time - keys[i - 1].time;
                    over = Color::Lerp(keys[i - 1].color, keys[i].color,
                                       span > 0 ? (t - keys[i - 1].time) / span : 1);
                    break;
                }
        }
    }
    return {startColor.r * over.r, startColor.g * over.g, startColor.b * over.b, startColor.a * over.a};
}

float ParticleSystem::SizeOf(const Particle& p) const {
    if (sizeOverLifetime.empty()) return p.size;
    // A curve that dips below 0 gives size 0 rather than a negative one.
    return p.size * std::max(0.0f, sizeOverLifetime.Evaluate(std::clamp(p.age / p.lifetime, 0.0f, 1.0f)));
}

}  // namespace Engine
