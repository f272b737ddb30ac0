/*
 * Decides whether an object may run during a pause by looking for an UnpausedGroup on its game
 * object or an ancestor.
 */
#include "platform/core/UnpausedGroup.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Engine {

bool InUnpausedGroup(const Object* obj) {
    const GameObject* go = dynamic_cast<const GameObject*>(obj);
    if (!go)
        if (const auto* c = dynamic_cast<const Component*>(obj)) go = &c->gameObject();
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (t->gameObject().GetComponent<UnpausedGroup>()) return true;
    return false;
}

bool RunsNow(const Object* obj) {
    // With no World there is no pause, so everything runs.
    return !World::HasCurrent() || !World::Current().Paused() || InUnpausedGroup(obj);
}

}  // namespace Engine
