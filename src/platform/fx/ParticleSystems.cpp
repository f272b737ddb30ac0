#include "platform/fx/ParticleSystems.h"

#include <algorithm>
#include <map>

#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"

namespace Engine {

namespace {
std::map<const World*, ParticleSystems*>& Registry() {
    static std::map<const World*, ParticleSystems*> systems;
    return systems;
}
}  // namespace

ParticleSystems::ParticleSystems(World& world) : world_(world) {
    Registry()[&world] = this;
}

ParticleSystems::~ParticleSystems() {
    auto& reg = Registry();
    if (auto it = reg.find(&world_); it != reg.end() && it->second == this) reg.erase(it);
    for (ParticleSystem* p : systems_)
        p->system_ = nullptr;
}

ParticleSystems* ParticleSystems::Of(const World& world) {
    auto& reg = Registry();
    auto it = reg.find(&world);
    return it == reg.end() ? nullptr : it->second;
}

void ParticleSystems::Add(ParticleSystem& p) {
    if (std::find(systems_.begin(), systems_.end(), &p) == systems_.end()) systems_.push_back(&p);
}

void ParticleSystems::Remove(ParticleSystem& p) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &p), systems_.end());
}

void ParticleSystems::AfterLateUpdate() {
    const float dt = Time::deltaTime();
    for (ParticleSystem* p : std::vector<ParticleSystem*>(systems_))
        p->Simulate(dt);
}

}  // namespace Engine
