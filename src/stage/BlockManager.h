#pragma once
#include "stage/TrackSpawner.h"

namespace Game {

// Obstacles on the lanes, moving at the full scroll speed.
class BlockManager : public TrackSpawner {
    AR_COMPONENT(BlockManager)
  public:
    std::vector<Engine::Prefab<Engine::GameObject>> BlockItem;

    BlockManager() : TrackSpawner(1.0f, false, "BlockItem") {}
    void Reflect(Engine::FieldVisitor& v) override { ReflectTrack(v, BlockItem); }

  protected:
    const std::vector<Engine::Prefab<Engine::GameObject>>& Templates() const override { return BlockItem; }
};

}  // namespace Game
