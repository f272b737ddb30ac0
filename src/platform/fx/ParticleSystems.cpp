#include "platform/fx/ParticleSystems.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"

namespace Engine {

namespace {
constexpr std::size_t kFieldsAhead = 4;
constexpr std::size_t kParticlesAhead = 2;
}  // namespace

ParticleSystems::~ParticleSystems() {
    for (ParticleSystem* p : systems_) {
        p->system_ = nullptr;
        p->awake_ = false;
    }
}

void ParticleSystems::Add(ParticleSystem& p) {
    if (std::find(systems_.begin(), systems_.end(), &p) == systems_.end()) systems_.push_back(&p);
    Wake(p);
}

void ParticleSystems::Remove(ParticleSystem& p) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &p), systems_.end());
    if (p.awake_) awake_.erase(std::remove(awake_.begin(), awake_.end(), &p), awake_.end());
    p.awake_ = false;
}

void ParticleSystems::Wake(ParticleSystem& p) {
    if (p.awake_) return;
    p.awake_ = true;
    awake_.push_back(&p);
}

void ParticleSystems::AfterLateUpdate() {
    const float dt = Time::deltaTime();
    // A copy (a system may start or end another), in a buffer kept from frame to frame. Each system
    // moves only its own particles, so the order they are advanced in changes nothing.
    std::vector<ParticleSystem*> all = std::move(spare_);
    all.assign(awake_.begin(), awake_.end());
    if (!all.empty()) {
        const Vector2 gravity = ParticleSystem::Gravity();
        // The systems live apart in memory: their fields are asked for a few systems ahead, their
        // particles once the fields are there. Advancing runs no code of the game, so all are alive.
        const std::size_t count = all.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kFieldsAhead < count) all[i + kFieldsAhead]->PrefetchFields();
            if (i + kParticlesAhead < count) all[i + kParticlesAhead]->PrefetchParticles();
            all[i]->Advance(dt, gravity);
        }
    }
    all.clear();
    spare_ = std::move(all);
    // An idle system has just been told it no longer plays; it sleeps until Play or Emit wakes it.
    if (dt > 0)
        std::erase_if(awake_, [](ParticleSystem* p) {
            if (!p->IsIdle()) return false;
            p->awake_ = false;
            return true;
        });
}

}  // namespace Engine
