#pragma once
// AnimatorSystem: advances every enabled Animator of a World once per frame, after LateUpdate. The
// host creates it beside the World and adds it with World::AddSystem.
#include <vector>

#include "platform/core/World.h"

namespace Engine {

class Animator;

class AnimatorSystem final : public System {
  public:
    explicit AnimatorSystem(World& world);
    ~AnimatorSystem() override;
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    static AnimatorSystem* Of(const World& world);

    void AfterLateUpdate() override;

    void Add(Animator& a);
    void Remove(Animator& a);

  private:
    World& world_;
    std::vector<Animator*> animators_;
};

}  // namespace Engine
