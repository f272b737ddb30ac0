#pragma once
// UnpausedGroup: marks an object tree that keeps running while the World is paused (a pause menu and
// its countdown). Everything else freezes: no per-frame steps, no physics, scaled time stands still,
// its tasks and unscaled tweens wait, and its buttons take no presses.
#include "platform/core/Component.h"

namespace Engine {

class UnpausedGroup : public Component {
    AR_COMPONENT(UnpausedGroup)
};

// Whether `obj` (a game object, or a component on one) lies in an UnpausedGroup's tree.
bool InUnpausedGroup(const Object* obj);
// Whether `obj` may run this frame: the World is not paused, or it is in an UnpausedGroup.
bool RunsNow(const Object* obj);

}  // namespace Engine
