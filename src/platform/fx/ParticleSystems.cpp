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
    for (ParticleSystem* p : std::vector<ParticleSystem*>(systems_))
        p->Simulate(dt);
}

}  // namespace Engine
