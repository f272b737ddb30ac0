#pragma once

namespace Engine {
class ComponentRegistry;
// Rigidbody2D and the colliders, for scene files.
void RegisterPhysicsComponents(ComponentRegistry& r);
}  // namespace Engine
