#pragma once
// ParticleSystems: advances every enabled ParticleSystem of a World once per frame, after LateUpdate,
// and hands out their seeds in creation order so that runs repeat. The host creates it beside the
// World and adds it with World::AddSystem.
#include <cstdint>
#include <vector>

#include "platform/core/World.h"

namespace Engine {

class ParticleSystem;

class ParticleSystems final : public System {
  public:
    explicit ParticleSystems(World& world);
    ~ParticleSystems() override;
    ParticleSystems(const ParticleSystems&) = delete;
    ParticleSystems& operator=(const ParticleSystems&) = delete;

    static ParticleSystems* Of(const World& world);

    void AfterLateUpdate() override;

    void Add(ParticleSystem& p);
    void Remove(ParticleSystem& p);
    std::uint32_t NextSeed() { return 0x9E3779B9u * ++seeds_; }
    const std::vector<ParticleSystem*>& All() const { return systems_; }

  private:
    World& world_;
    std::vector<ParticleSystem*> systems_;
    std::uint32_t seeds_ = 0;
};

}  // namespace Engine
