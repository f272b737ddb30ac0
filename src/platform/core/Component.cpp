/*
 * Turns a component on or off, telling it through OnEnable or OnDisable when awake in an active
 * tree, then has the behaviour list re-collect its object.
 */
#include "platform/core/Component.h"

#include "platform/core/BehaviourList.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Engine {

Component::~Component() {
    // Needed even when no longer listed: a running pass may still hold this pointer in its taken
    // list.
    if (listWorld_) listWorld_->behaviourList_.Forget(*this);
}

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // One not attached yet, or on a tree under construction, is listed nowhere.
    GameObject::EnablingChanged(!enabled && owner_ && !owner_->IsConstructing());
    if (!owner_ || !awoken_ || !owner_->activeInHierarchy()) return;
    const auto life = LifeRecord();
    if (enabled && !enableCalled_) {
        DeliverEnable();
    } else if (!enabled && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
    // The callback may have destroyed this component, so owner_ is read only if the record taken
    // beforehand still has its object.
    if (life->object) BehaviourList::Changed(*owner_, false);
}

}  // namespace Engine
