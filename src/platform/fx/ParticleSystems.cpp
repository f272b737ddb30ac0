#include "platform/fx/ParticleSystems.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"

namespace Engine {

ParticleSystems::~ParticleSystems() {
    for (ParticleSystem* p : systems_)
        p->system_ = nullptr;
}

void ParticleSystems::Add(ParticleSystem& p) {
    if (std::find(systems_.begin(), systems_.end(), &p) == systems_.end()) systems_.push_back(&p);
}

void ParticleSystems::Remove(ParticleSystem& p) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &p), systems_.end());
}

void ParticleSystems::AfterLateUpdate() {
    const float dt = Time::deltaTime();
    // A copy (a system may start or end another), in a buffer kept from frame to frame.
    std::vector<ParticleSystem*> all = std::move(spare_);
    all.assign(systems_.begin(), systems_.end());
    for (ParticleSystem* p : all)
        p->Simulate(dt);
    all.clear();
    spare_ = std::move(all);
}

}  // namespace Engine
