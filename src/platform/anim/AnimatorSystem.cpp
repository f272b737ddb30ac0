#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Time.h"

namespace Engine {

AnimatorSystem::~AnimatorSystem() {
    for (Animator* a : animators_)
        a->system_ = nullptr;
}

void AnimatorSystem::Add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimatorSystem::Remove(Animator& a) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end());
}

void AnimatorSystem::AfterLateUpdate() {
    // Clip events may enable, disable or destroy animators while this runs.
    // The list is copied into a buffer kept from frame to frame (a nested call takes a fresh one).
    std::vector<Ref<Animator>> live = std::move(liveSpare_);
    live.assign(animators_.begin(), animators_.end());
    const float dt = Time::deltaTime();
    for (const Ref<Animator>& a : live)
        if (Animator* p = a.Get(); p && !p->IsDestroyRequested() && p->IsActiveAndEnabled()) p->Advance(dt);
    live.clear();
    liveSpare_ = std::move(live);
}

}  // namespace Engine
