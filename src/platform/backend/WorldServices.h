#pragma once
// The services every running World has, added in this order: input, assets, the naming pass of Ref
// fields, tweens, tasks. Tweens come before tasks so that each frame a tween that ends resumes the
// task awaiting it at the same frame point, and the tasks' frames go before the tweens they await.
namespace Engine {

class World;

void AddWorldServices(World& world);

}  // namespace Engine
