#pragma once
// ParticleSystems: advances every enabled ParticleSystem of a World once per frame, after LateUpdate
// (an idle one, neither emitting nor showing particles, is left alone until it plays or emits again),
// and hands out their seeds in creation order so that runs repeat, and hands their particles to the
// world pass of the draw list. The host adds it to the World (World::Add); effects find it with
// World::Find.
#include <cstdint>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/DrawList.h"

namespace Engine {

class ParticleSystem;

class ParticleSystems final : public System, public WorldDrawSource {
  public:
    ParticleSystems() = default;
    ~ParticleSystems() override;
    ParticleSystems(const ParticleSystems&) = delete;
    ParticleSystems& operator=(const ParticleSystems&) = delete;

    void AfterLateUpdate() override;
    // One sprite item per live particle of every playing or fading system.
    void AppendDrawItems(const Affine2D& view, std::vector<DrawItem>& items) const override;

    void Add(ParticleSystem& p);
    void Remove(ParticleSystem& p);
    // A system that may have something to do again (it plays, or particles were emitted): advanced
    // every frame until it is found idle. Most effects of a battle sit idle until destroyed.
    void Wake(ParticleSystem& p);
    std::uint32_t NextSeed() { return 0x9E3779B9u * ++seeds_; }
    const std::vector<ParticleSystem*>& All() const { return systems_; }

  private:
    std::vector<ParticleSystem*> systems_;
    std::vector<ParticleSystem*> awake_;  // those that moved or emitted when last advanced, and the woken
    std::vector<ParticleSystem*> spare_;  // AfterLateUpdate's copy
    std::uint32_t seeds_ = 0;
};

}  // namespace Engine
