#include "platform/anim/AnimatorSystem.h"

#include <algorithm>
#include <map>

#include "platform/anim/Animator.h"
#include "platform/core/Time.h"

namespace Engine {

namespace {
std::map<const World*, AnimatorSystem*>& Registry() {
    static std::map<const World*, AnimatorSystem*> systems;
    return systems;
}
}  // namespace

AnimatorSystem::AnimatorSystem(World& world) : world_(world) {
    Registry()[&world] = this;
}

AnimatorSystem::~AnimatorSystem() {
    auto& reg = Registry();
    if (auto it = reg.find(&world_); it != reg.end() && it->second == this) reg.erase(it);
    for (Animator* a : animators_)
        a->system_ = nullptr;
}

AnimatorSystem* AnimatorSystem::Of(const World& world) {
    auto& reg = Registry();
    auto it = reg.find(&world);
    return it == reg.end() ? nullptr : it->second;
}

void AnimatorSystem::Add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimatorSystem::Remove(Animator& a) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end());
}

void AnimatorSystem::AfterLateUpdate() {
    // Clip events may enable, disable or destroy animators while this runs.
    std::vector<Ref<Animator>> live(animators_.begin(), animators_.end());
    const float dt = Time::deltaTime();
    for (const Ref<Animator>& a : live)
        if (Animator* p = a.Get(); p && !p->IsDestroyRequested() && p->IsActiveAndEnabled()) p->Advance(dt);
}

}  // namespace Engine
