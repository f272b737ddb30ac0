#pragma once
// Registers the render and UI components with the scene registry.
namespace Engine {

class ComponentRegistry;

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace Engine
