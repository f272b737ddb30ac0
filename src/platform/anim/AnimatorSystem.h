#pragma once
// AnimatorSystem: advances every enabled Animator of a World once per frame, after LateUpdate. The
// host adds it to the World (World::Add); animators find it with World::Find.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace Engine {

class Animator;

class AnimatorSystem final : public System {
  public:
    AnimatorSystem() = default;
    ~AnimatorSystem() override;
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    void AfterLateUpdate() override;

    void Add(Animator& a);
    void Remove(Animator& a);

  private:
    std::vector<Animator*> animators_;
    std::vector<Ref<Animator>> liveSpare_;  // AfterLateUpdate's copy
};

}  // namespace Engine
