/*
 * Registers the standard services on a World in one call; the order of the calls matters and must
 * survive any insertion.
 */
#include "platform/backend/WorldServices.h"

#include "platform/core/World.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/RefNamer.h"
#include "platform/input/Input.h"
#include "platform/task/TaskScheduler.h"
#include "platform/tween/TweenManager.h"

namespace Engine {

void AddWorldServices(World& world) {
    world.Add<Input>();
    world.Add<AssetDatabase>();
    world.Add<RefNaming>();
    world.Add<TweenManager>();
    world.Add<TaskScheduler>();
}

}  // namespace Engine
