#pragma once
#include "stage/TrackSpawner.h"

namespace Game {

// Skill pick-ups on the lanes: slower than the obstacles, and switched on as they are made.
class SkillManager : public TrackSpawner {
    AR_COMPONENT(SkillManager)
  public:
    std::vector<Engine::Prefab<Engine::GameObject>> SkillItem;

    SkillManager() : TrackSpawner(0.3f, true, "SkillItem") {}
    void Reflect(Engine::FieldVisitor& v) override { ReflectTrack(v, SkillItem); }

  protected:
    const std::vector<Engine::Prefab<Engine::GameObject>>& Templates() const override { return SkillItem; }
};

}  // namespace Game
